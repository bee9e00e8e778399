/*
 * Builds a file name from a feed address by trimming both ends, dropping some characters, escaping
 * the rest and cutting from the front.
 */
#include "model/data_file_key.h"

#include "model/url_escape.h"

namespace lanternix::model {
namespace {

constexpr std::string_view kLeadingSet = "htp:/";
constexpr std::string_view kTrailingSet = ".xml";
constexpr std::string_view kDroppedSet = "/\\:*?\"<>|.&=";

}  // namespace

std::string DataFileKey(std::string_view address) {
  std::string text(address);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  // Sets strip further than words would: "photo.xml" loses "ph" in front and ".xml" behind,
  // leaving "oto".
  const std::size_t first = text.find_first_not_of(kLeadingSet);
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(kTrailingSet);
  // The two scans can cross: in "html" the first stops at "m" and the last at the "t" before it,
  // so no key is left.
  if (last == std::string::npos || last < first) return {};
  const std::string_view core = std::string_view(text).substr(first, last - first + 1);

  std::string kept;
  kept.reserve(core.size());
  for (char ch : core)
    if (kDroppedSet.find(ch) == std::string_view::npos) kept.push_back(ch);
  std::string key;
  key.reserve(kept.size() * 3);
  AppendEscapedBytes(kept, key);
  // A file name holds at most 255 bytes, so no stored file has a longer key.
  if (key.size() > kMaxDataFileKeyLength) key.erase(0, key.size() - kMaxDataFileKeyLength);
  return key;
}

}  // namespace lanternix::model
