// Cabinets made with gcab during the test.
#include "updater/lib/install/cabinet_extract.h"

#include <gtest/gtest.h>

#include "install_test_support.h"

namespace yfb {
namespace {

using testing::ReadFile;
using testing::RecordingProgress;
using testing::TempFolder;
using testing::WriteFile;

class CabinetTest : public ::testing::Test {
 protected:
  // A cabinet "rss.cab" in the download area holding the given files.
  std::string MakeCabinet(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::filesystem::path> paths;
    // Inputs are written to sources and only the cabinet goes into area, so a member that later
    // shows up in area came out of the cabinet.
    for (const auto& [name, contents] : files) {
      WriteFile(sources.path() / name, contents);
      paths.push_back(sources.path() / name);
    }
    return testing::MakeCabinet(area.path() / "rss.cab", paths);
  }

  TempFolder sources;
  TempFolder area;
  RecordingProgress progress;
};

TEST_F(CabinetTest, ExtractsEveryMemberIntoTheDownloadAreaReplacingOldFiles) {
  MakeCabinet({{"reader.bin", testing::PatternBytes(70000, 3)}, {"readme.txt", "hello"}});
  // The old text has 21 characters and the new one 5, so a write that did not truncate would leave
  // a tail behind "hello".
  WriteFile(area.path() / "readme.txt", "an older, longer text");
  ASSERT_TRUE(ExtractCabinet(area.path(), "rss.cab", &progress));
  EXPECT_EQ(ReadFile(area.path() / "reader.bin"), testing::PatternBytes(70000, 3));
  EXPECT_EQ(ReadFile(area.path() / "readme.txt"), "hello");
  // One 102 opens the run, each member adds a 202 and a single 902 closes it, so two members give
  // four calls. Total and current stay 0 throughout.
  const std::vector<testing::ProgressCall> expected = {
      {"rss.cab", 0, 0, 102}, {"rss.cab", 0, 0, 202}, {"rss.cab", 0, 0, 202}, {"rss.cab", 0, 0, 902}};
  EXPECT_EQ(progress.calls(), expected);
}

TEST_F(CabinetTest, CancelAndMissingCabinetFail) {
  MakeCabinet({{"a.txt", "a"}});
  struct Case {
    const char* what;
    std::uint32_t cancelAt;
    const char* cabinet;
    bool extracted;
  } cases[] = {
      {"cancel at 102", 102, "rss.cab", false},
      {"cancel at 902: files are out, result false", 902, "rss.cab", true},
      {"answer to 202 is not used", 202, "rss.cab", true},
      {"no such cabinet", 0, "none.cab", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Some cases leave a.txt behind, so it goes first; otherwise the existence check could pass on
    // an earlier case's file.
    std::filesystem::remove(area.path() / "a.txt");
    RecordingProgress answering;
    answering.cancelAt = c.cancelAt;
    // True is expected only where 202 is refused, because that answer is ignored. The last case
    // refuses nothing and fails on the missing cabinet alone.
    EXPECT_EQ(ExtractCabinet(area.path(), c.cabinet, &answering), c.cancelAt == 202);
    EXPECT_EQ(std::filesystem::exists(area.path() / "a.txt"), c.extracted);
  }
}

TEST_F(CabinetTest, DamagedCabinetFails) {
  const std::string cabinet = MakeCabinet({{"a.txt", testing::PatternBytes(5000, 4)}});
  // Pattern bytes hardly compress, so the cut falls inside the member's data: the header is still
  // readable but promises more than the file holds.
  WriteFile(area.path() / "rss.cab", cabinet.substr(0, cabinet.size() / 2));
  EXPECT_FALSE(ExtractCabinet(area.path(), "rss.cab", nullptr));
  WriteFile(area.path() / "rss.cab", "not a cabinet at all");
  EXPECT_FALSE(ExtractCabinet(area.path(), "rss.cab", nullptr));
}

TEST_F(CabinetTest, CabinetThatContinuesInAnotherFails) {
  const std::string cabinet = MakeCabinet({{"a.txt", "first part"}});
  // The patched header is still a readable cabinet: only the continuation refuses it.
  WriteFile(area.path() / "rss.cab", cabinet);
  ASSERT_TRUE(ExtractCabinet(area.path(), "rss.cab", nullptr));
  // The control run above has just extracted a.txt; it must go, or the final check would find that
  // copy.
  std::filesystem::remove(area.path() / "a.txt");
  WriteFile(area.path() / "rss.cab", testing::MarkAsContinued(cabinet));
  EXPECT_FALSE(ExtractCabinet(area.path(), "rss.cab", &progress));
  EXPECT_FALSE(std::filesystem::exists(area.path() / "a.txt"));
}

TEST_F(CabinetTest, MemberNamesLeavingTheFolderAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* stored;  // same length as the name it replaces in the cabinet
  } cases[] = {{".."}, {"../zz"}, {"/tmp/zz"}, {"sub\\zz"}, {"sub/zz"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // An equal length keeps every offset in the cabinet valid, so "QQQQQ" can become "../zz"
    // without touching the header.
    const std::string placeholder(std::string(c.stored).size(), 'Q');
    std::filesystem::remove_all(sources.path());
    std::filesystem::create_directories(sources.path());
    // The harmless member comes first on purpose: an extractor that checked names one by one while
    // writing would already have left safe.txt in the area.
    std::string cabinet = MakeCabinet({{"safe.txt", "safe"}, {placeholder, "payload"}});
    // Names in a cabinet end with a zero byte, so the search includes it and matches the whole
    // stored name.
    const auto at = cabinet.find(placeholder + '\0');
    ASSERT_NE(at, std::string::npos);
    cabinet.replace(at, placeholder.size(), c.stored);
    WriteFile(area.path() / "rss.cab", cabinet);
    std::filesystem::remove(area.path() / "safe.txt");

    EXPECT_FALSE(ExtractCabinet(area.path(), "rss.cab", nullptr));
    EXPECT_FALSE(std::filesystem::exists(area.path() / "safe.txt"));
    // This is where "../zz" would land, one level above the download area.
    EXPECT_FALSE(std::filesystem::exists(area.path().parent_path() / "zz"));
    EXPECT_FALSE(std::filesystem::exists(area.path() / "sub"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/zz"));
  }
}

}  // namespace
}  // namespace yfb
