// Entry layout (version 4), text lines ended by '\n':
//   "lanternix-http-cache 4"
//   the merge record: "m" and 9 fields of " " + 16 hex digits (path hash,
//     device, inode, size, modification time in ns, maximum, total and unread
//     counts, check), a fixed width so that it can be rewritten in place; all
//     zero: no record
//   the address, the ETag, the Last-Modified value, the Content-Type value
//     (none of them can hold a line break: they come from a request line and
//     header lines)
//   the body length in decimal, the body's checksum (8 hex digits)
//   the body bytes
//   "end " + the checksum of the lines from the address to the body's checksum
// A short, cut or altered entry fails one of the checks and counts as absent,
// as does an entry of an earlier version (before 3 they used BLAKE2b digests;
// 3 kept no counts): the checks guard against damage, not against an attacker,
// who could write the user's cache folder anyway, so a CRC-32 does and costs
// far less. Entry names stay a BLAKE2b digest of the address, so that no two
// addresses meet.
#include "fetch/http_cache.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace lanternix::fetch {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFormatLine = "lanternix-http-cache 4\n";
// The path hash, the stamp's four values, the maximum, the two counts, and a hash of the line.
constexpr std::size_t kMergeFields = 9;
constexpr std::size_t kMergeLineSize = 1 + kMergeFields * 17 + 1;  // with its '\n'
constexpr std::size_t kNameHex = 32;
constexpr std::size_t kChecksumHex = 8;
constexpr std::string_view kEndMarker = "end ";
// The header lines of an entry are read alone (for the merge record): this
// much first, which holds them unless the address or a validator is long, and
// then up to the larger size.
constexpr std::size_t kHeaderFirstReadSize = 1024;
constexpr std::size_t kHeaderReadSize = 16 * 1024;

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The entry's file name: the address never appears in it.
std::string NameOf(std::string_view address) {
  SodiumReady();
  unsigned char digest[kNameHex / 2];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(address.data()), address.size(),
                     nullptr, 0);
  char hex[kNameHex + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex, kNameHex);
}

std::uint32_t Crc32(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<z_size_t>(data.size())));
}

std::string ChecksumHex(std::string_view data) {
  char hex[kChecksumHex + 1];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(Crc32(data)));
  return std::string(hex, kChecksumHex);
}

std::uint64_t Hash64(std::string_view data) {
  // Two CRCs of different starting values make a 64-bit value; it only tells
  // a merge line or a data-file path from another one.
  const auto bytes = reinterpret_cast<const Bytef*>(data.data());
  const auto size = static_cast<z_size_t>(data.size());
  return (static_cast<std::uint64_t>(crc32_z(0, bytes, size)) << 32) |
         static_cast<std::uint32_t>(crc32_z(0xFFFFFFFFu, bytes, size));
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool TakeLine(std::string_view& rest, std::string_view& line) {
  const auto end = rest.find('\n');
  if (end == std::string_view::npos) return false;
  line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

void AppendHex16(std::string& out, std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  out.push_back(' ');
  out.append(text, 16);
}

std::uint64_t AsField(std::int32_t value) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)); }
std::int32_t FromField(std::uint64_t field) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(field)); }

std::string MergeLine(const RecordedMerge* merge) {
  std::uint64_t fields[kMergeFields - 1] = {};
  if (merge) {
    const MergeRecord& record = merge->record;
    const model::DataFileStamp& s = record.stamp;
    const std::uint64_t values[] = {record.pathHash,
                                    s.device,
                                    s.inode,
                                    s.size,
                                    static_cast<std::uint64_t>(s.modifiedNs),
                                    AsField(record.maxItems),
                                    AsField(merge->counts.total),
                                    AsField(merge->counts.unread)};
    static_assert(std::size(values) == kMergeFields - 1);
    std::copy(std::begin(values), std::end(values), fields);
  }
  std::string line = "m";
  for (const std::uint64_t field : fields) AppendHex16(line, field);
  AppendHex16(line, merge ? Hash64(line) : 0);
  line.push_back('\n');
  return line;
}

std::optional<RecordedMerge> ParseMergeLine(std::string_view line) {
  if (line.size() + 1 != kMergeLineSize || line.front() != 'm') return std::nullopt;
  std::uint64_t fields[kMergeFields] = {};
  for (std::size_t i = 0; i < kMergeFields; ++i) {
    const std::string_view field = line.substr(1 + i * 17, 17);
    if (field.front() != ' ') return std::nullopt;
    const auto [end, error] = std::from_chars(field.data() + 1, field.data() + 17, fields[i], 16);
    if (error != std::errc() || end != field.data() + 17) return std::nullopt;
  }
  constexpr std::size_t kLast = kMergeFields - 1;
  if (fields[2] == 0 || fields[kLast] != Hash64(line.substr(0, 1 + kLast * 17))) return std::nullopt;
  RecordedMerge merge;
  MergeRecord& record = merge.record;
  record.pathHash = fields[0];
  record.stamp = {fields[1], fields[2], fields[3], static_cast<std::int64_t>(fields[4])};
  record.maxItems = FromField(fields[5]);
  merge.counts = {FromField(fields[6]), FromField(fields[7])};
  if (merge.counts.total < 0 || merge.counts.unread < 0 || merge.counts.unread > merge.counts.total)
    return std::nullopt;
  return merge;
}

// The parts of an entry's text, as far as they were found.
struct EntryParts {
  std::string_view mergeLine;
  std::string_view address, etag, lastModified, contentType, length, bodyDigest;
  std::string_view meta;  // from the address to the digest line, with its '\n'
  std::string_view rest;  // what follows the header lines
};

// Reads the header lines; false when the format or the line structure is wrong.
bool ParseHeader(std::string_view contents, EntryParts& parts) {
  if (!contents.starts_with(kFormatLine)) return false;
  std::string_view rest = contents.substr(kFormatLine.size());
  if (!TakeLine(rest, parts.mergeLine)) return false;
  const std::string_view metaStart = rest;
  for (std::string_view* line :
       {&parts.address, &parts.etag, &parts.lastModified, &parts.contentType, &parts.length, &parts.bodyDigest})
    if (!TakeLine(rest, *line)) return false;
  parts.meta = metaStart.substr(0, metaStart.size() - rest.size());
  parts.rest = rest;
  return parts.bodyDigest.size() == kChecksumHex;
}

// The body of a whole entry whose every check holds.
std::optional<std::string_view> CheckedBody(const EntryParts& parts) {
  std::size_t bodySize = 0;
  const auto [end, error] = std::from_chars(parts.length.data(), parts.length.data() + parts.length.size(), bodySize);
  if (error != std::errc() || end != parts.length.data() + parts.length.size()) return std::nullopt;
  const std::size_t trailerSize = kEndMarker.size() + kChecksumHex + 1;
  if (parts.rest.size() != bodySize + trailerSize) return std::nullopt;
  const std::string_view body = parts.rest.substr(0, bodySize);
  const std::string_view trailer = parts.rest.substr(bodySize);
  if (!trailer.starts_with(kEndMarker) || trailer.back() != '\n' ||
      trailer.substr(kEndMarker.size(), kChecksumHex) != ChecksumHex(parts.meta) ||
      parts.bodyDigest != ChecksumHex(body))
    return std::nullopt;
  return body;
}

// Reads the first size bytes of an entry; false when there are none.
bool ReadHead(int fd, std::size_t size, std::string& head) {
  head.resize(size);
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  if (got <= 0) return false;
  head.resize(static_cast<std::size_t>(got));
  return true;
}

// Reads and parses an entry's header lines, with a second, larger read when
// the first one ends within them.
bool ReadHeader(int fd, std::string& head, EntryParts& parts) {
  if (!ReadHead(fd, kHeaderFirstReadSize, head)) return false;
  if (ParseHeader(head, parts)) return true;
  return head.size() == kHeaderFirstReadSize && ReadHead(fd, kHeaderReadSize, head) && ParseHeader(head, parts);
}

void Touch(const fs::path& entry) { ::utimensat(AT_FDCWD, entry.c_str(), nullptr, 0); }

bool IsEntryName(const std::string& name) {
  return name.size() == kNameHex &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The bytes this process believes each cache folder holds, so that most stores
// do not list the folder; other programs' stores are seen at the next listing.
std::mutex g_totalsLock;
std::map<fs::path, std::uint64_t> g_totals;

}  // namespace

HttpCache::HttpCache() : HttpCache(platform::ToluCacheFolder() / "http") {}

HttpCache::HttpCache(fs::path folder, CacheBounds bounds) : folder_(std::move(folder)), bounds_(bounds) {}

fs::path HttpCache::EntryPath(std::string_view address) const { return folder_ / NameOf(address); }

std::optional<CachedAnswer> HttpCache::Lookup(std::string_view address, std::string* bodyChecksum,
                                              std::optional<RecordedMerge>* merge) const {
  const fs::path entry = EntryPath(address);
  std::string contents;
  if (!platform::ReadWholeFile(entry, contents)) return std::nullopt;
  EntryParts parts;
  if (!ParseHeader(contents, parts) || parts.address != address) return std::nullopt;
  const std::optional<std::string_view> body = CheckedBody(parts);
  if (!body || (parts.etag.empty() && parts.lastModified.empty())) return std::nullopt;
  Touch(entry);
  if (bodyChecksum) bodyChecksum->assign(parts.bodyDigest);
  if (merge) *merge = ParseMergeLine(parts.mergeLine);
  return CachedAnswer{std::string(parts.etag), std::string(parts.lastModified), std::string(*body),
                      std::string(parts.contentType)};
}

bool HttpCache::Store(std::string_view address, const AnswerView& answer, std::string* bodyChecksum) const {
  if ((answer.etag.empty() && answer.lastModified.empty()) || HasLineBreak(address) || HasLineBreak(answer.etag) ||
      HasLineBreak(answer.lastModified) || HasLineBreak(answer.contentType) ||
      answer.body.size() > bounds_.maxEntryBytes) {
    Forget(address);
    return false;
  }
  std::string meta;
  meta.append(address).append("\n");
  meta.append(answer.etag).append("\n");
  meta.append(answer.lastModified).append("\n");
  meta.append(answer.contentType).append("\n");
  meta.append(std::to_string(answer.body.size())).append("\n");
  const std::string checksum = ChecksumHex(answer.body);
  meta.append(checksum).append("\n");
  std::string contents;
  contents.reserve(answer.body.size() + meta.size() + 256);
  contents.append(kFormatLine).append(MergeLine(nullptr)).append(meta).append(answer.body);
  contents.append(kEndMarker).append(ChecksumHex(meta)).append("\n");
  const fs::path entry = EntryPath(address);
  // The folder is made when a store first finds it missing.
  if (!platform::ReplaceFileContents(entry, contents, nullptr, platform::Durability::Unflushed)) {
    std::error_code ec;
    if (!fs::create_directories(folder_, ec) ||
        !platform::ReplaceFileContents(entry, contents, nullptr, platform::Durability::Unflushed))
      return false;
  }
  CountAndPrune(contents.size());
  if (bodyChecksum) *bodyChecksum = checksum;
  return true;
}

void HttpCache::Forget(std::string_view address) const {
  std::error_code ignored;
  fs::remove(EntryPath(address), ignored);
}

bool HttpCache::RecordMerge(std::string_view address, std::string_view body, const RecordedMerge& merge,
                            std::string_view bodyChecksum) const {
  const int fd = ::open(EntryPath(address).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  std::string head;
  EntryParts parts;
  bool written = false;
  if (ReadHeader(fd, head, parts) && parts.address == address &&
      parts.bodyDigest == (bodyChecksum.empty() ? ChecksumHex(body) : std::string(bodyChecksum))) {
    const std::string line = MergeLine(&merge);
    written = ::pwrite(fd, line.data(), line.size(), static_cast<off_t>(kFormatLine.size())) ==
              static_cast<ssize_t>(line.size());
  }
  ::close(fd);
  return written;
}

void HttpCache::CountAndPrune(std::uint64_t addedBytes) const {
  std::lock_guard<std::mutex> hold(g_totalsLock);
  const auto known = g_totals.find(folder_);
  if (known != g_totals.end() && known->second + addedBytes <= bounds_.maxTotalBytes) {
    known->second += addedBytes;
    return;
  }
  // List the folder: its true total, and the entries by last use.
  struct Entry {
    fs::file_time_type used;
    std::uint64_t size;
    fs::path path;
  };
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  std::error_code ec;
  for (const fs::directory_entry& item : fs::directory_iterator(folder_, ec)) {
    if (!IsEntryName(item.path().filename().string()) || !item.is_regular_file(ec)) continue;
    const std::uint64_t size = item.file_size(ec);
    if (ec) continue;
    entries.push_back({item.last_write_time(ec), size, item.path()});
    total += size;
  }
  platform::RemoveStaleTemporaryFiles(folder_);
  if (total > bounds_.maxTotalBytes) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    // Down to seven eighths, so that the next stores do not list the folder again at once.
    const std::uint64_t target = bounds_.maxTotalBytes / 8 * 7;
    for (const Entry& entry : entries) {
      if (total <= target) break;
      if (fs::remove(entry.path, ec)) total -= entry.size;
    }
  }
  g_totals[folder_] = total;
}

std::optional<MergeRecord> MergeRecordOf(const fs::path& dataFile, std::int32_t maxItems) {
  const std::optional<model::DataFileStamp> stamp = model::StampOfDataFile(dataFile);
  if (!stamp) return std::nullopt;
  return MergeRecordFor(dataFile, *stamp, maxItems);
}

MergeRecord MergeRecordFor(const fs::path& dataFile, const model::DataFileStamp& stamp, std::int32_t maxItems) {
  return MergeRecord{Hash64(dataFile.string()), stamp, maxItems};
}

}  // namespace lanternix::fetch
