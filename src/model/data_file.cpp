#include "model/data_file.h"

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

void WriteItem(ArchiveWriter& out, const RssItem& item) {
  for (const std::string* text : {&item.author, &item.category, &item.description, &item.link,
                                  &item.comments, &item.pubDate, &item.subject, &item.title})
    out.WriteText(*text);
  out.WriteInt32(item.read);
  out.WriteInt32(item.linkHash);
}

bool ReadItem(ArchiveReader& in, RssItem& item) {
  for (std::string* text : {&item.author, &item.category, &item.description, &item.link,
                            &item.comments, &item.pubDate, &item.subject, &item.title})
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
  doc.items.resize(count);
  for (RssItem& item : doc.items)
    if (!ReadItem(in, item)) return false;
  return true;
}

bool IsFile(const std::filesystem::path& file) {
  std::error_code ec;
  return !file.empty() && std::filesystem::exists(file, ec) &&
         !std::filesystem::is_directory(file, ec);
}

}  // namespace

std::filesystem::path DataDirectory() {
  return std::filesystem::path(platform::ReaderDataFolder() + "Data/");
}

bool EnsureDataDirectory() {
  std::error_code ec;
  std::filesystem::create_directories(DataDirectory(), ec);
  return std::filesystem::is_directory(DataDirectory(), ec);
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
  std::size_t size = 64 + doc.address.size() + kPrefix;
  for (const std::string& value : doc.channel) size += value.size() + kPrefix;
  for (std::size_t i = first; i < doc.items.size(); ++i) {
    const RssItem& item = doc.items[i];
    size += 8 + 8 * kPrefix + item.author.size() + item.category.size() + item.description.size() +
            item.link.size() + item.comments.size() + item.pubDate.size() + item.subject.size() +
            item.title.size();
  }
  return size;
}

}  // namespace

std::string EncodeDataFile(const RssDoc& doc) {
  const std::size_t n = doc.items.size();
  const std::size_t m = doc.maxItems > 0 ? static_cast<std::size_t>(doc.maxItems) : 0;
  const std::size_t first = n > m ? n - m : 0;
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

std::string ReadDataFile(RssDoc& doc, std::mutex& dataFileLock) {
  return ReadDataFile(doc, DataFilePath(doc.address), dataFileLock);
}

std::string ReadDataFile(RssDoc& doc, const std::filesystem::path& file, std::mutex& dataFileLock) {
  std::string bytes;
  {
    std::lock_guard<std::mutex> hold(dataFileLock);
    if (!IsFile(file) || !platform::ReadWholeFile(file, bytes)) return {};
  }
  return DecodeDataFile(bytes, doc);
}

std::string WriteDataFile(const RssDoc& doc, std::mutex& dataFileLock) {
  if (doc.address.empty()) return std::string(kResultNoFileName);
  return WriteDataFile(doc, DataFilePath(doc.address), dataFileLock);
}

std::string WriteDataFile(const RssDoc& doc, const std::filesystem::path& file,
                          std::mutex& dataFileLock) {
  if (doc.address.empty()) return std::string(kResultNoFileName);
  if (file.empty()) return std::string(kResultSaveFailed);
  const std::string bytes = EncodeDataFile(doc);
  std::lock_guard<std::mutex> hold(dataFileLock);
  return platform::ReplaceFileContents(file, bytes) ? std::string()
                                                    : std::string(kResultSaveFailed);
}

bool DataFileExists(std::string_view address, std::mutex& dataFileLock) {
  const std::filesystem::path file = DataFilePath(address);
  std::lock_guard<std::mutex> hold(dataFileLock);
  return IsFile(file);
}

bool DeleteDataFile(std::string_view address, std::mutex& dataFileLock) {
  const std::filesystem::path file = DataFilePath(address);
  std::lock_guard<std::mutex> hold(dataFileLock);
  if (!IsFile(file)) return true;
  std::error_code ec;
  return std::filesystem::remove(file, ec);
}

bool RenameDataFile(std::string_view oldAddress, std::string_view newAddress,
                    std::mutex& dataFileLock) {
  const std::filesystem::path from = DataFilePath(oldAddress);
  const std::filesystem::path to = DataFilePath(newAddress);
  std::lock_guard<std::mutex> hold(dataFileLock);
  if (from == to || !IsFile(from)) return true;
  if (to.empty()) return false;
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return !ec;
}

}  // namespace lanternix::model
