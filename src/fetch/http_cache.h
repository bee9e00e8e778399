// The per-user HTTP cache of feed downloads: for each address, the last 200
// answer that carried a validator (ETag or Last-Modified) with its body, so that
// the next request can be conditional and a 304 answer can hand the stored body
// back.
//
// Entries live in a folder of the user's cache (platform::ToluCacheFolder() by
// default), one file per address, named by a hash of the address (never the
// address itself); each entry also holds its address, so a damaged or foreign
// file is simply not found. Writes replace the whole file safely. Any thread may
// call; concurrent stores of one address leave one of them whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lanternix::fetch {

struct CachedAnswer {
  std::string etag;
  std::string lastModified;
  std::string body;
};

class HttpCache {
 public:
  HttpCache();  // in the user's cache folder
  explicit HttpCache(std::filesystem::path folder);

  std::optional<CachedAnswer> Lookup(std::string_view address) const;
  // Keeps the answer when it has a validator; otherwise forgets the address,
  // since a stored body could never be confirmed again. True when the answer is
  // kept (false also when the file could not be written).
  bool Store(std::string_view address, const CachedAnswer& answer) const;
  void Forget(std::string_view address) const;

  // The entry file of an address.
  std::filesystem::path EntryPath(std::string_view address) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace lanternix::fetch
