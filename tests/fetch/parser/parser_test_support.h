// Helpers shared by the parser tests: fixture files and texts in UTF-8.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fetch/feed_parser.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"

namespace lanternix::fetch::testing {

inline std::string Fixture(const std::string& name) {
  std::string text;
  const std::string path = std::string(LANTERNIX_SOURCE_DIR) + "/tests/fetch/parser/fixtures/" + name;
  EXPECT_TRUE(platform::ReadWholeFile(path, text)) << path;
  return text;
}

// Parsed texts are code-page bytes; tests compare them in UTF-8 so that a
// failure prints readable text.
inline std::string Utf8(std::string_view codePage) { return platform::CodePageToUtf8(codePage); }

struct Parsed {
  std::string result;
  model::RssDoc doc;
};

inline Parsed Parse(std::string_view text, int maxItems = model::kUnlimitedItems) {
  Parsed parsed;
  parsed.result = ParseFeed(text, parsed.doc, maxItems);
  return parsed;
}

}  // namespace lanternix::fetch::testing
