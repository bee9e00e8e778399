/*
 * Encodes a channel document to bytes, decodes it again, and moves those bytes to and from disk.
 * The file name comes from the address through DataFilePath, and an empty path means the address
 * gives no usable name. Saves encode the whole document first and then replace the file, either
 * before returning or on a background thread that reports through a future. WriteLastUpdateInPlace
 * relies on the fixed offset at which EncodeDataFile puts the time, so the two must change
 * together.
 */
#include "model/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "model/archive_stream.h"
#include "model/data_file_key.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace lanternix::model {
namespace {

// The smallest item record: 8 empty texts and two 32-bit numbers.
constexpr std::size_t kMinItemRecordSize = 8 + 4 + 4;

// The order of the texts and numbers is the file format; ReadItem has to name the fields in the
// same order.
void WriteItem(ArchiveWriter& out, const RssItem& item) {
  for (const std::string* text : {&item.author, &item.category, &item.description, &item.link, &item.comments,
                                  &item.pubDate, &item.subject, &item.title})
    out.WriteText(*text);
  out.WriteInt32(item.read);
  out.WriteInt32(item.linkHash);
}

bool ReadItem(ArchiveReader& in, RssItem& item) {
  for (std::string* text : {&item.author, &item.category, &item.description, &item.link, &item.comments, &item.pubDate,
                            &item.subject, &item.title})
    if (!in.ReadText(*text)) return false;
  return in.ReadInt32(item.read) && in.ReadInt32(item.linkHash);
}

bool DecodeBody(ArchiveReader& in, RssDoc& doc) {
  if (!in.ReadText(doc.address)) return false;
  for (std::string& value : doc.channel)
    if (!in.ReadText(value)) return false;
  std::uint32_t count = 0;
  if (!in.ReadUInt32(count)) return false;
  // A count the rest of the file cannot hold is damage; refuse it before
  // allocating anything for it.
  if (count > in.remaining() / kMinItemRecordSize) return false;
  // With 160 bytes left and 16 as the smallest record, a count of 10 gets here and 11 was refused
  // above.
  doc.items.resize(count);
  for (RssItem& item : doc.items)
    if (!ReadItem(in, item)) return false;
  return true;
}

bool IsFile(const std::filesystem::path& file) {
  std::error_code ec;
  return !file.empty() && std::filesystem::exists(file, ec) && !std::filesystem::is_directory(file, ec);
}

}  // namespace

std::filesystem::path DataDirectory() { return std::filesystem::path(platform::ReaderDataFolder() + "Data/"); }

bool EnsureDataDirectory() {
  std::error_code ec;
  std::filesystem::create_directories(DataDirectory(), ec);
  // create_directories also returns false when the directory was already there, so the outcome is
  // judged by looking for it.
  return std::filesystem::is_directory(DataDirectory(), ec);
}

void RemoveStaleTemporaryFiles() {
  platform::RemoveStaleTemporaryFiles(std::filesystem::path(platform::ReaderDataFolder()));
  platform::RemoveStaleTemporaryFiles(DataDirectory());
}

std::filesystem::path DataFilePath(std::string_view address) {
  const std::string key = DataFileKey(address);
  if (key.empty()) return {};
  return DataDirectory() / key;
}

namespace {

// An upper bound of the encoded size, so that the buffer grows only once.
std::size_t EncodedSizeBound(const RssDoc& doc, std::size_t first) {
  constexpr std::size_t kPrefix = 7;
  // The 64 bytes cover the fixed parts: 30 for the header text with its length byte, 12 for the
  // time and 4 for the item count make 46.
  std::size_t size = 64 + doc.address.size() + kPrefix;
  for (const std::string& value : doc.channel) size += value.size() + kPrefix;
  for (std::size_t i = first; i < doc.items.size(); ++i) {
    const RssItem& item = doc.items[i];
    size += 8 + 8 * kPrefix + item.author.size() + item.category.size() + item.description.size() + item.link.size() +
            item.comments.size() + item.pubDate.size() + item.subject.size() + item.title.size();
  }
  return size;
}

// The first item a save keeps: the file holds the newest maxItems items.
std::size_t FirstSavedItem(const RssDoc& doc) {
  const std::size_t n = doc.items.size();
  // A maxItems of zero or less keeps nothing. With 120 items and a limit of 100 the first kept
  // index is 20; with 50 items it is 0.
  const std::size_t m = doc.maxItems > 0 ? static_cast<std::size_t>(doc.maxItems) : 0;
  return n > m ? n - m : 0;
}

}  // namespace

std::string EncodeDataFile(const RssDoc& doc) {
  const std::size_t n = doc.items.size();
  const std::size_t first = FirstSavedItem(doc);
  ArchiveWriter out;
  out.Reserve(EncodedSizeBound(doc, first));
  out.WriteText(kHeaderV11);
  out.WriteInt32(doc.lastUpdate.status);
  out.WriteDouble(doc.lastUpdate.days);
  out.WriteText(doc.address);
  for (const std::string& value : doc.channel) out.WriteText(value);
  out.WriteUInt32(static_cast<std::uint32_t>(n - first));
  for (std::size_t i = first; i < n; ++i) WriteItem(out, doc.items[i]);
  return out.Take();
}

void KeepSavedItems(RssDoc& doc) {
  doc.items.erase(doc.items.begin(), doc.items.begin() + static_cast<std::ptrdiff_t>(FirstSavedItem(doc)));
}

std::string DecodeDataFile(std::string_view bytes, RssDoc& doc) {
  ArchiveReader in(bytes);
  std::string header;
  if (!in.ReadText(header)) return std::string(kResultReadFailed);
  if (header == kHeaderV11) {
    if (!in.ReadInt32(doc.lastUpdate.status) || !in.ReadDouble(doc.lastUpdate.days))
      return std::string(kResultReadFailed);
    doc.version = "1.1";
  } else if (header == kHeaderV10) {
    doc.version = "1.0";
  } else {
    return std::string(kResultReadFailed);
  }
  return DecodeBody(in, doc) ? std::string() : std::string(kResultReadFailed);
}

std::string ReadDataFile(RssDoc& doc, DataFileLocks& locks) {
  // The path is worked out before decoding, which replaces doc.address with the address stored in
  // the file.
  return ReadDataFile(doc, DataFilePath(doc.address), locks);
}

std::string ReadDataFile(RssDoc& doc, const std::filesystem::path& file, DataFileLocks& locks) {
  std::string bytes;
  {
    // The lock covers only the read; decoding works on a private copy and need not hold up others.
    const DataFileLocks::Guard hold = locks.Lock(file.filename().string());
    if (!IsFile(file) || !platform::ReadWholeFile(file, bytes)) return {};
  }
  return DecodeDataFile(bytes, doc);
}

std::string WriteDataFile(const RssDoc& doc, DataFileLocks& locks, platform::Durability durability) {
  if (doc.address.empty()) return std::string(kResultNoFileName);
  return WriteDataFile(doc, DataFilePath(doc.address), locks, durability);
}

std::string WriteDataFile(const RssDoc& doc, const std::filesystem::path& file, DataFileLocks& locks,
                          platform::Durability durability) {
  if (doc.address.empty()) return std::string(kResultNoFileName);
  if (file.empty()) return std::string(kResultSaveFailed);
  const std::string bytes = EncodeDataFile(doc);
  const DataFileLocks::Guard hold = locks.Lock(file.filename().string());
  return platform::ReplaceFileContents(file, bytes, nullptr, durability) ? std::string()
                                                                         : std::string(kResultSaveFailed);
}

std::future<PlacedSave> SaveDataFileInBackground(const RssDoc& doc, DataFileLocks& locks, std::string& failure) {
  failure.clear();
  if (doc.address.empty()) {
    failure = kResultNoFileName;
    return {};
  }
  const std::filesystem::path file = DataFilePath(doc.address);
  if (file.empty()) {
    failure = kResultSaveFailed;
    return {};
  }
  const std::string name = file.filename().string();
  // Shared because the callback may be copied and a promise cannot be; the callback's copy also
  // keeps it alive after this function returns.
  auto outcome = std::make_shared<std::promise<PlacedSave>>();
  std::future<PlacedSave> placed = outcome->get_future();
  // Marked before the background work starts, since that may finish and call done at once; a later
  // mark would have nobody left to end it.
  locks.MarkSavePending(name);
  // The stamp is taken while the file is still marked: it is the stamp of this save.
  const auto done = [&locks, name, file, outcome](bool ok) {
    PlacedSave result{ok, ok ? StampOfDataFile(file) : std::nullopt};
    // The mark ends before the future is filled, so whoever wakes on the future does not find this
    // save still pending.
    locks.EndPendingSave(name);
    outcome->set_value(std::move(result));
  };
  if (!platform::ReplaceFileContentsInBackground(file, EncodeDataFile(doc), done)) {
    // No background save is left to end the mark, and a later Lock of this name would wait forever
    // if it stayed.
    locks.EndPendingSave(name);
    failure = kResultSaveFailed;
    return {};
  }
  return placed;
}

bool DataFileExists(std::string_view address) { return IsFile(DataFilePath(address)); }

bool DeleteDataFile(std::string_view address, DataFileLocks& locks) {
  const std::filesystem::path file = DataFilePath(address);
  // Lock waits for a save still running in the background, which could otherwise put the file back
  // after the delete.
  const DataFileLocks::Guard hold = locks.Lock(file.filename().string());
  if (!IsFile(file)) return true;
  std::error_code ec;
  return std::filesystem::remove(file, ec);
}

bool RenameDataFile(std::string_view oldAddress, std::string_view newAddress, DataFileLocks& locks) {
  const std::filesystem::path from = DataFilePath(oldAddress);
  const std::filesystem::path to = DataFilePath(newAddress);
  const DataFileLocks::PairGuard hold = locks.LockPair(from.filename().string(), to.filename().string());
  // Nothing to move counts as success, even when the new address has no key; that is a failure
  // only once there is a file to rename.
  if (from == to || !IsFile(from)) return true;
  if (to.empty()) return false;
  std::error_code ec;
  // An existing file under the new name is replaced. The contents stay as they are, including the
  // address stored inside.
  std::filesystem::rename(from, to, ec);
  return !ec;
}

namespace {

DataFileStamp StampOf(const struct stat& info) {
  return DataFileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                       static_cast<std::uint64_t>(info.st_size),
                       static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// Where the last-update time lies in a version 1.1 file: after the header text.
constexpr off_t kLastUpdateOffset = 1 + static_cast<off_t>(kHeaderV11.size());

// The first byte is the length of the header text, 29, and the text follows it. pread leaves the
// file position alone.
bool HasHeaderV11(int fd) {
  char header[1 + kHeaderV11.size()];
  if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
  return static_cast<unsigned char>(header[0]) == kHeaderV11.size() &&
         std::string_view(header + 1, kHeaderV11.size()) == kHeaderV11;
}

}  // namespace

std::optional<DataFileStamp> StampOfDataFile(const std::filesystem::path& file) {
  struct stat info {};
  // lstat looks at the link itself, so a symbolic link is not a regular file here; O_NOFOLLOW
  // below refuses one likewise.
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return StampOf(info);
}

std::optional<DataFileStamp> WriteLastUpdateInPlace(const std::filesystem::path& file, const UpdateTime& time) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::optional<DataFileStamp> stamp;
  struct stat info {};
  ArchiveWriter out;
  out.WriteInt32(time.status);
  out.WriteDouble(time.days);
  const std::string bytes = out.Take();
  // The write comes only after all tests before it pass. The file must hold at least 30 + 12 = 42
  // bytes, so the write never lengthens it, and a 1.0 file is turned away because its address
  // stands where the time would go. The second fstat picks up the state after the write.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size >= kLastUpdateOffset + static_cast<off_t>(bytes.size()) && HasHeaderV11(fd) &&
      ::pwrite(fd, bytes.data(), bytes.size(), kLastUpdateOffset) == static_cast<ssize_t>(bytes.size()) &&
      ::fstat(fd, &info) == 0)
    stamp = StampOf(info);
  ::close(fd);
  return stamp;
}

}  // namespace lanternix::model
