// What an update may download and where: every download has a bound, the
// download area belongs to the user alone, and a run leaves nothing there.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "platform/paths.h"
#include "updater_fixture.h"
#include "whole_files.h"

namespace yfb::testing {
namespace {

constexpr std::uint32_t kRunAfterInstallOption = 0x4;

std::string Pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 61);
  return bytes;
}

PackageSpec Core() {
  return Package("core", "1.0.0.1", "cab",
                 {{"a.txt", "%installpath%\\bin", 0, Pattern(6000, 'a'), ""},
                  {"b.dat", "%installpath%\\skins", 0, Pattern(3000, 'b'), ""}},
                 3);
}

PackageSpec Readme() {
  return Package("readme", "1.0.0.1", "txt", {{"readme.txt", "%installpath%", 0, "hello", ""}}, 1);
}

bool Requested(const std::vector<std::string>& requests, const std::string& path) {
  return std::find(requests.begin(), requests.end(), path) != requests.end();
}

std::vector<std::string> AreaNames(const fs::path& area) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(area, error)) names.push_back(entry.path().filename());
  return names;
}

// A manifest or signature above its bound is refused when its length is
// declared: nothing more is fetched, adopted or kept.
TEST_F(UpdaterTest, OversizedManifestAndSignatureAreRefused) {
  Publish({"1.0.0.1", "", "", {Readme()}});
  const std::string manifest = Served("/upd/updaterss.yfb");
  const std::string signature = Served("/upd/updaterss.yfb.sig");
  const struct {
    const char* name;
    std::string manifest;
    std::string signature;
  } cases[] = {
      {"manifest of 5 MiB", manifest + std::string(5 << 20, ' '), signature},
      // A signature's blanks are trimmed, so a padded one would verify.
      {"signature of 2 KiB", manifest, signature + std::string(2048, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(installDir());
    Serve("/upd/updaterss.yfb", c.manifest);
    Serve("/upd/updaterss.yfb.sig", c.signature);
    TakeRequests();
    EXPECT_EQ(RunUpdate(nullptr, false), YFB_NOTHING_TO_DO);
    EXPECT_FALSE(fs::exists(Installed("readme.txt")));
    EXPECT_FALSE(fs::exists(Installed("updaterss.tmp")));
    EXPECT_EQ(AreaNames(Installed("yfbtmp")), std::vector<std::string>{});
    const auto requests = TakeRequests();
    EXPECT_FALSE(Requested(requests, "/pkg/readme.txt"));
    if (c.manifest.size() > manifest.size()) {
      EXPECT_FALSE(Requested(requests, "/upd/updaterss.yfb.sig"));
    }
  }
}

// A package or piece longer than the manifest says is refused, and a failed
// download leaves no more than the pieces that had already arrived.
TEST_F(UpdaterTest, OversizedPackageOrPieceIsRefusedAndLeavesNothingBeyondItsSize) {
  const PackageSpec core = Core();
  const PackageSpec readme = Readme();
  Publish({"1.0.0.1", "", "", {core, readme}});
  std::uint64_t coreSize = 0;
  for (std::uint32_t piece = 0; piece < core.pieces; ++piece) coreSize += Served(PiecePath(core, piece)).size();
  const std::string lastPiece = PiecePath(core, core.pieces - 1);
  const std::string firstPiece = Served(PiecePath(core, 0));
  Serve("/pkg/readme.txt", "hello" + std::string(512 * 1024, 'x'));
  // The last piece is shorter than the piece size; this one is not.
  Serve(lastPiece, std::string(firstPiece.size(), 'z'));
  for (const bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "synchronous" : "background");
    fs::remove_all(installDir());
    EXPECT_EQ(RunUpdate(nullptr, synchronous), YFB_DOWNLOAD_FAILED);
    EXPECT_FALSE(fs::exists(Installed("readme.txt")));
    EXPECT_FALSE(fs::exists(Installed("yfbtmp/readme.txt")));
    std::error_code error;
    const auto kept = fs::file_size(Installed("yfbtmp/core.cab"), error);
    if (!error) {
      EXPECT_LE(kept, coreSize);
    }
  }
}

// A link planted at any of the area's fixed names is replaced, never written
// through; the update itself goes on.
TEST_F(UpdaterTest, LinksAtTheFixedNamesOfTheDownloadAreaAreNeverFollowed) {
  const PackageSpec core = Core();
  Publish({"1.0.0.1", "", "", {core, Readme()}});
  const fs::path victim = installDir().parent_path() / "victim";
  for (const char* name :
       {"updaterss.tmp", "updaterss.tmp.sig", "core.cab", "core.cab~", "a.txt", "b.dat", "readme.txt"}) {
    for (const bool synchronous : {false, true}) {
      SCOPED_TRACE(std::string(name) + (synchronous ? " synchronous" : " background"));
      fs::remove_all(installDir());
      fs::create_directories(Installed("yfbtmp"));
      fs::permissions(Installed("yfbtmp"), fs::perms::owner_all, fs::perm_options::replace);
      lanternix::testing::WriteBytes(victim, "victim");
      fs::create_symlink(victim, Installed("yfbtmp") / name);
      EXPECT_EQ(RunUpdate(nullptr, synchronous), YFB_OK);
      EXPECT_EQ(ReadText(victim), "victim");
      EXPECT_EQ(ReadText(Installed("bin/a.txt")), core.files[0].contents);
      EXPECT_EQ(ReadText(Installed("readme.txt")), "hello");
    }
  }
}

// A link put in place of a partly downloaded package is not written through:
// the next run starts that package again with a file of its own.
TEST_F(UpdaterTest, LinkInPlaceOfAPartlyDownloadedPackageIsNotFollowed) {
  const PackageSpec core = Core();
  Publish({"1.0.0.1", "", "", {core}});
  const fs::path victim = installDir().parent_path() / "victim";
  for (const bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "synchronous" : "background");
    fs::remove_all(installDir());
    FailPath(PiecePath(core, 2));
    ASSERT_EQ(RunUpdate(nullptr, synchronous), YFB_DOWNLOAD_FAILED);
    HealPath(PiecePath(core, 2));
    ASSERT_TRUE(fs::is_regular_file(Installed("yfbtmp/core.cab")));
    lanternix::testing::WriteBytes(victim, "victim");
    fs::remove(Installed("yfbtmp/core.cab"));
    fs::create_symlink(victim, Installed("yfbtmp/core.cab"));
    EXPECT_EQ(RunUpdate(nullptr, synchronous), YFB_OK);
    EXPECT_EQ(ReadText(victim), "victim");
    EXPECT_EQ(ReadText(Installed("bin/a.txt")), core.files[0].contents);
  }
}

// The area is the user's own folder or nothing: a link, a file or another
// user's folder in its place fails the update with the download code, and
// nothing goes to the shared temporary folder instead.
TEST_F(UpdaterTest, DownloadAreaThatIsNotTheUsersOwnFolderFailsTheUpdate) {
  Publish({"1.0.0.1", "", "", {Readme()}});
  const fs::path elsewhere = installDir().parent_path() / "elsewhere";
  const fs::path shared = lanternix::platform::TempFolder() / "updaterss.tmp";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
  };
  std::vector<Case> cases = {
      {"a link to a folder", [&](const fs::path& area) { fs::create_directory_symlink(elsewhere, area); }},
      {"a file", [](const fs::path& area) { lanternix::testing::WriteBytes(area, "x"); }},
  };
  if (::geteuid() == 0) {
    cases.push_back({"another user's folder", [](const fs::path& area) {
                       fs::create_directories(area);
                       ASSERT_EQ(::chown(area.c_str(), 65534, 65534), 0);
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(installDir());
    fs::remove_all(elsewhere);
    fs::remove(shared);
    fs::create_directories(installDir());
    fs::create_directories(elsewhere);
    c.plant(Installed("yfbtmp"));
    EXPECT_EQ(RunUpdate(nullptr, false), YFB_DOWNLOAD_FAILED);
    EXPECT_FALSE(fs::exists(Installed("readme.txt")));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_FALSE(fs::exists(shared));
  }
}

TEST_F(UpdaterTest, NewDownloadAreaIsPrivateAndAWiderOneIsNarrowed) {
  Publish({"1.0.0.1", "", "", {Readme()}});
  EXPECT_EQ(RunUpdate(nullptr, false), YFB_OK);
  struct stat info {};
  ASSERT_EQ(::lstat(Installed("yfbtmp").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  Publish(
      {"1.0.0.2", "", "", {Package("readme", "1.0.0.2", "txt", {{"readme.txt", "%installpath%", 0, "two", ""}}, 1)}});
  fs::permissions(Installed("yfbtmp"), fs::perms::all, fs::perm_options::replace);
  EXPECT_EQ(RunUpdate(nullptr, false), YFB_OK);
  ASSERT_EQ(::lstat(Installed("yfbtmp").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// A package that fails to install leaves none of its cabinet's members in the
// area, in either kind of run, and the next run extracts it again.
TEST_F(UpdaterTest, FailedInstallLeavesNoExtractedMembers) {
  PackageSpec failing = Core();
  failing.files[1].option = kRunAfterInstallOption;  // not a program: the install fails
  Publish({"1.0.0.1", "", "", {failing}});
  for (const bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "synchronous" : "background");
    fs::remove_all(installDir());
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE(run);
      RecordingCallback callback;
      EXPECT_EQ(RunUpdate(&callback, synchronous), YFB_INSTALL_FAILED);
      EXPECT_EQ(AreaNames(Installed("yfbtmp")), std::vector<std::string>{"core.cab"});
      const auto codes = callback.progressCodes();
      EXPECT_NE(std::find(codes.begin(), codes.end(), 102u), codes.end());
    }
  }
}

}  // namespace
}  // namespace yfb::testing
