#include "model/data_file_key.h"

namespace lanternix::model {
namespace {

constexpr std::string_view kLeadingSet = "htp:/";
constexpr std::string_view kTrailingSet = ".xml";
constexpr std::string_view kDroppedSet = "/\\:*?\"<>|.&=";

bool IsAsciiAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string DataFileKey(std::string_view address) {
  std::string text(address);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  const std::size_t first = text.find_first_not_of(kLeadingSet);
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(kTrailingSet);
  if (last == std::string::npos || last < first) return {};
  const std::string_view core = std::string_view(text).substr(first, last - first + 1);

  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string key;
  key.reserve(core.size() * 3);
  for (char ch : core) {
    const auto c = static_cast<unsigned char>(ch);
    if (kDroppedSet.find(ch) != std::string_view::npos) continue;
    if (IsAsciiAlnum(c)) {
      key.push_back(ch);
    } else if (c == ' ') {
      key.push_back('+');
    } else {
      key.push_back('%');
      key.push_back(kHex[c >> 4]);
      key.push_back(kHex[c & 0xF]);
    }
  }
  // A file name holds at most 255 bytes, so no stored file has a longer key.
  if (key.size() > kMaxDataFileKeyLength) key.erase(0, key.size() - kMaxDataFileKeyLength);
  return key;
}

}  // namespace lanternix::model
