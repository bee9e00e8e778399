#include "app/session/quick_filter.h"

#include <algorithm>
#include <vector>

#include "platform/codepage.h"

namespace lanternix::app {
namespace {

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

std::vector<std::string_view> Words(std::string_view key) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < key.size()) {
    const std::size_t end = std::min(key.find(' ', at), key.size());
    if (end > at) words.push_back(key.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

std::string QuickFilterKey(std::string_view utf8Text) {
  const std::size_t first = utf8Text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = utf8Text.find_last_not_of(" \t\r\n");
  return Lowered(std::string(utf8Text.substr(first, last - first + 1)));
}

bool QuickFilterMatches(const model::RssItem& item, std::string_view key) {
  const std::vector<std::string_view> words = Words(key);
  if (words.empty()) return true;
  // Compared in UTF-8, where a word can only match whole characters (a
  // code-page byte pair could match across two characters).
  const std::string text = Lowered(platform::CodePageToUtf8(item.title) + '\n' + platform::CodePageToUtf8(item.author) +
                                   '\n' + platform::CodePageToUtf8(item.description));
  return std::all_of(words.begin(), words.end(),
                     [&text](std::string_view word) { return text.find(word) != std::string::npos; });
}

}  // namespace lanternix::app
