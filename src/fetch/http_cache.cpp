// Entry layout: a first line naming the format, then the address, the ETag and
// the Last-Modified value on a line each (none of them can hold a line break,
// since they come from a request line and header lines), the body length in
// decimal on a line, and the body bytes.
#include "fetch/http_cache.h"

#include <sodium.h>

#include <charconv>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace lanternix::fetch {
namespace {

constexpr std::string_view kFormatLine = "lanternix-http-cache 1";

bool TakeLine(std::string_view& rest, std::string_view& line) {
  const auto end = rest.find('\n');
  if (end == std::string_view::npos) return false;
  line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

HttpCache::HttpCache() : HttpCache(platform::ToluCacheFolder() / "http") {}

HttpCache::HttpCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path HttpCache::EntryPath(std::string_view address) const {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  unsigned char digest[16];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(address.data()),
                     address.size(), nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return folder_ / hex;
}

std::optional<CachedAnswer> HttpCache::Lookup(std::string_view address) const {
  std::string contents;
  if (!platform::ReadWholeFile(EntryPath(address), contents)) return std::nullopt;
  std::string_view rest = contents;
  std::string_view format, storedAddress, etag, lastModified, length;
  if (!TakeLine(rest, format) || format != kFormatLine || !TakeLine(rest, storedAddress) ||
      storedAddress != address || !TakeLine(rest, etag) || !TakeLine(rest, lastModified) ||
      !TakeLine(rest, length))
    return std::nullopt;
  std::size_t bodySize = 0;
  const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bodySize);
  if (error != std::errc() || end != length.data() + length.size() || bodySize != rest.size())
    return std::nullopt;
  if (etag.empty() && lastModified.empty()) return std::nullopt;
  return CachedAnswer{std::string(etag), std::string(lastModified), std::string(rest)};
}

bool HttpCache::Store(std::string_view address, const CachedAnswer& answer) const {
  if ((answer.etag.empty() && answer.lastModified.empty()) || HasLineBreak(address) ||
      HasLineBreak(answer.etag) || HasLineBreak(answer.lastModified)) {
    Forget(address);
    return false;
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
  std::string contents;
  contents.reserve(answer.body.size() + address.size() + 128);
  contents.append(kFormatLine).append("\n");
  contents.append(address).append("\n");
  contents.append(answer.etag).append("\n");
  contents.append(answer.lastModified).append("\n");
  contents.append(std::to_string(answer.body.size())).append("\n");
  contents.append(answer.body);
  return platform::ReplaceFileContents(EntryPath(address), contents);
}

void HttpCache::Forget(std::string_view address) const {
  std::error_code ignored;
  std::filesystem::remove(EntryPath(address), ignored);
}

}  // namespace lanternix::fetch
