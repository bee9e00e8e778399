// The per-user HTTP cache of feed downloads: for each address, the last 200
// answer that carried a validator (ETag or Last-Modified) with its body, so that
// the next request can be conditional and a 304 answer can hand the stored body
// back. Beside it, the merge record: which state of the channel's data file
// holds the merge of that same body, and that file's item counts, so that a 304
// for an unchanged data file needs neither a parse nor a save, nor a read of
// the data file.
//
// The cache is not durable data: entries are written without a flush (a lost
// entry only costs a full download) and checked on read (format, address,
// lengths and CRC-32 checksums); a damaged entry counts as absent. It is bounded:
// no body above maxEntryBytes is kept, and when the folder passes maxTotalBytes
// the least recently used entries (by modification time, renewed by every hit)
// are removed first. One cache folder serves every copy of the program of the
// user, so nothing is ever removed because one channel list lacks it.
//
// Entries live in a folder of the user's cache (platform::ToluCacheFolder() by
// default), one file per address, named by a hash of the address (never the
// address itself). Any thread may call; concurrent stores of one address leave
// one of them whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/data_file.h"
#include "model/rss_doc.h"

namespace lanternix::fetch {

// The data file as it was left by the last merge of an entry's body.
struct MergeRecord {
  std::uint64_t pathHash = 0;  // of the data file's path
  model::DataFileStamp stamp;
  std::int32_t maxItems = 0;  // the maximum the merge saved with

  bool operator==(const MergeRecord&) const = default;
};

// A merge record with the item counts of the file it names.
struct RecordedMerge {
  MergeRecord record;
  model::ItemCounts counts;

  bool operator==(const RecordedMerge&) const = default;
};

struct CachedAnswer {
  std::string etag;
  std::string lastModified;
  std::string body;
  std::string contentType;  // the answer's Content-Type header, may be empty
};

// An answer to store, by reference: the fetcher stores the body it has just
// downloaded without copying it first.
struct AnswerView {
  std::string_view etag;
  std::string_view lastModified;
  std::string_view body;
  std::string_view contentType;
};

struct CacheBounds {
  std::uint64_t maxEntryBytes = 8ull * 1024 * 1024;
  std::uint64_t maxTotalBytes = 64ull * 1024 * 1024;
};

class HttpCache {
 public:
  HttpCache();  // in the user's cache folder
  explicit HttpCache(std::filesystem::path folder, CacheBounds bounds = {});

  // With bodyChecksum, also the entry's checksum of the body (for RecordMerge);
  // with merge, also its merge record (nothing when it has no valid one).
  std::optional<CachedAnswer> Lookup(std::string_view address, std::string* bodyChecksum = nullptr,
                                     std::optional<RecordedMerge>* merge = nullptr) const;
  // Keeps the answer when it has a validator and its body is within the bound;
  // otherwise forgets the address, since a stored body could never be confirmed
  // again. True when the answer is kept (false also when it could not be
  // written). A new entry has no merge record. With bodyChecksum, a kept
  // answer also gives the checksum its body was stored with.
  bool Store(std::string_view address, const AnswerView& answer, std::string* bodyChecksum = nullptr) const;
  bool Store(std::string_view address, const CachedAnswer& answer) const {
    return Store(address, AnswerView{answer.etag, answer.lastModified, answer.body, answer.contentType});
  }
  void Forget(std::string_view address) const;

  // Records that the data file now holds the merge of this body, when the entry
  // of the address still holds exactly that body (written in place, no flush).
  // bodyChecksum, when given, is the body's checksum from Store or Lookup, so
  // that the body is not read through again.
  bool RecordMerge(std::string_view address, std::string_view body, const RecordedMerge& merge,
                   std::string_view bodyChecksum = {}) const;

  // The entry file of an address.
  std::filesystem::path EntryPath(std::string_view address) const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  void CountAndPrune(std::uint64_t addedBytes) const;

  std::filesystem::path folder_;
  CacheBounds bounds_;
};

// The merge record of a data file in its present state.
std::optional<MergeRecord> MergeRecordOf(const std::filesystem::path& dataFile, std::int32_t maxItems);
// The merge record of a data file in the state that stamp names.
MergeRecord MergeRecordFor(const std::filesystem::path& dataFile, const model::DataFileStamp& stamp,
                           std::int32_t maxItems);

}  // namespace lanternix::fetch
