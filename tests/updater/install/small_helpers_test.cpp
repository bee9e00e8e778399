// File names, command lines and file versions.
#include <gtest/gtest.h>

#include <cstring>

#include "install_test_support.h"
#include "updater/lib/install/file_names.h"
#include "updater/lib/install/file_version.h"
#include "updater/lib/install/run_program.h"

namespace yfb {
namespace {

TEST(FileNames, OnlyNamesThatStayInTheirFolderArePlain) {
  struct Case {
    // A std::string and not a C string, because the last case holds a zero byte: its explicit
    // length of 3 keeps "a\0b" whole, where a C string would end after "a" and look plain.
    std::string name;
    bool plain;
  } cases[] = {
      {"rss.dll", true},
      {"阅读器.exe", true},
      {"a..b", true},
      {".hidden", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../x", false},
      {"a/b", false},
      {"/etc/passwd", false},
      {"skins\\a.png", false},
      {"C:\\x", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsPlainFileName(c.name), c.plain);
  }
}

TEST(FileNames, ManifestFoldersReadBackslashesAsSeparators) {
  // Trailing separators are dropped, but the root keeps its only one, since removing it would
  // leave an empty path.
  EXPECT_EQ(NativeFolder("/opt/app\\skins\\"), "/opt/app/skins");
  EXPECT_EQ(NativeFolder("/opt/app/"), "/opt/app");
  EXPECT_EQ(NativeFolder("/"), "/");
}

TEST(CommandLines, QuotedWordsSurviveSplitting) {
  // Each word is a different hazard: a space, quotes inside, a backslash in the middle, and a
  // backslash at the end that must not swallow a closing quote.
  const std::vector<std::string> words = {"/opt/my app/setup.exe", "-q", "say \"hi\"", "back\\slash", "end\\"};
  std::string line;
  for (const auto& word : words) line += (line.empty() ? "" : " ") + QuoteWord(word);
  EXPECT_EQ(SplitCommandLine(line), words);
  // Tabs separate like spaces, outer blanks give no empty words, and text touching a closing quote
  // joins the same word.
  EXPECT_EQ(SplitCommandLine("  a\t\"b c\"d  "), (std::vector<std::string>{"a", "b cd"}));
  EXPECT_EQ(MakeCommandLine("/opt/app/setup.exe", ""), "/opt/app/setup.exe");
  EXPECT_EQ(MakeCommandLine("/opt/my app/setup.exe", "-q"), "\"/opt/my app/setup.exe\" -q");
}

// The fixed version block: signature, structure version, version MS, version LS,
// then nine more words.
std::string VersionBlock(std::uint32_t most, std::uint32_t least) {
  // The nine words not listed are zero, making a block of 13 * 4 = 52 bytes.
  std::uint32_t words[13] = {0xFEEF04BD, 0x00010000, most, least};
  return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

TEST(FileVersion, FoundAnywhereInTheFile) {
  testing::TempFolder folder;
  const auto file = folder.path() / "lib.dll";
  // Each word holds two parts, high half first: 0x0006 and 0x0000 give 6.0, 0x0B54 and 0x0000 give
  // 2900.0.
  const std::string block = VersionBlock(0x00060000, 0x0B540000);  // 6.0.2900.0
  // In the boundary case 20 bytes of the block lie before 65536 and 32 after it. The cut short
  // case has those same 20 bytes and nothing more: the version words are there, but an incomplete
  // block does not count.
  struct Case {
    const char* what;
    std::string contents;
    std::string version;
  } cases[] = {
      {"at the start", block, "6.0.2900.0"},
      {"at an odd offset", "MZ?" + block, "6.0.2900.0"},
      {"across a 64 KiB boundary", std::string(65536 - 20, 'x') + block, "6.0.2900.0"},
      {"all four parts", VersionBlock(0x00010002, 0x00030004), "1.2.3.4"},
      {"none", std::string(1000, 'x'), "0.0.0.0"},
      {"cut short", block.substr(0, 20), "0.0.0.0"},
      {"empty file", "", "0.0.0.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFile(file, c.contents);
    EXPECT_EQ(FileVersionText(file), c.version);
  }
  // A missing file gives the same text as a file without a version block, so callers cannot tell
  // the two apart by it.
  EXPECT_EQ(FileVersionText(folder.path() / "absent.dll"), "0.0.0.0");
}

}  // namespace
}  // namespace yfb
