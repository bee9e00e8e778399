/*
 * Follows StartUpdater through its outcomes: old installation found, library missing, library
 * loaded but not started, and update started. It gets the registry for the old installation
 * marker, the server settings for the manifest address and web site, the message boxes for the
 * missing-library warning, and a SharedLibrary that is open afterwards if loading worked. Most
 * tests need only files and registry values; those that load the real library are skipped when it
 * has not been built.
 */
#include "app/updater_launch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/app_context.h"
#include "app/old_installation.h"
#include "local_http_server.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "shell_test_support.h"

namespace lanternix::app {
namespace {

using platform::Hive;
using platform::Registry;

class UpdaterLaunchTest : public ::testing::Test {
 protected:
  // A marker left in the shared registry could turn an expected LibraryMissing into
  // OldInstallation.
  void SetUp() override { registry_.DeleteKey(Hive::ClassesRoot, "CLSID"); }

  Registry& registry_ = Registry::User();
  testing::ProgramFolder program_;
  testing::RecordedMessages messages_;
  // Declared last and so destroyed first, before program_ deletes the folder the library was
  // loaded from.
  SharedLibrary library_;
};

TEST_F(UpdaterLaunchTest, MissingLibraryIsReportedWithItsFullPathAndTheWebSite) {
  ServerSettings servers;
  servers.webSite = "http://www.example.org";
  EXPECT_EQ(StartUpdater(registry_, servers, messages_, library_), UpdaterLaunch::LibraryMissing);
  // Exactly one box is required, and the assertion also guards the access to the first entry
  // below.
  ASSERT_EQ(messages_.shown.size(), 1u);
  const MessageRequest& shown = messages_.shown[0];
  EXPECT_EQ(testing::Utf8(shown.title), "警告");
  EXPECT_EQ(shown.icon, MessageIcon::Stop);
  EXPECT_EQ(shown.buttons, MessageButtons::Ok);
  EXPECT_EQ(testing::Utf8(shown.text), "缺少文件\"" + (program_.path() / "YFBUpdate.so").string() +
                                           "\"，\r\n请重新安装拓鲁羽帆宝阅读器\"http://www.example.org\"！");
  EXPECT_FALSE(library_.IsOpen());
  EXPECT_FALSE(UpdaterLaunchSucceeded(UpdaterLaunch::LibraryMissing));
}

// With a site, the quoted address stands before the final exclamation mark; with an empty one the
// quotes must vanish as well, not remain as an empty pair.
TEST_F(UpdaterLaunchTest, MessageLeavesOutAnUnconfiguredWebSite) {
  EXPECT_EQ(testing::Utf8(MissingLibraryMessage("/opt/l/YFBUpdate.so", "")),
            "缺少文件\"/opt/l/YFBUpdate.so\"，\r\n请重新安装拓鲁羽帆宝阅读器！");
}

TEST_F(UpdaterLaunchTest, LibraryWithoutStartUpdateCountsAsMissing) {
  // The file exists but cannot be loaded, so this shows that the outcome hangs on loading and not
  // on the file being there.
  testing::WriteFile(program_.path() / "YFBUpdate.so", "not a library");
  EXPECT_EQ(StartUpdater(registry_, {}, messages_, library_), UpdaterLaunch::LibraryMissing);
  EXPECT_EQ(messages_.shown.size(), 1u);
}

TEST_F(UpdaterLaunchTest, AFileNamedByTheOldInstallationMarkerSkipsTheUpdater) {
  struct Case {
    const char* marker;
    bool fileBesideProgram;
    UpdaterLaunch result;
  };
  const Case cases[] = {
      {"/opt/old/ToluRss.dll", true, UpdaterLaunch::OldInstallation},
      {"C:\\Program Files\\Tolu\\ToluRss.dll", true, UpdaterLaunch::OldInstallation},
      {"/opt/old/ToluRss.dll", false, UpdaterLaunch::LibraryMissing},
      {"/opt/old/", false, UpdaterLaunch::LibraryMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    registry_.WriteString(Hive::ClassesRoot, kOldInstallationKey, "", c.marker);
    // The first rows put this file there, and the later ones need it gone.
    std::filesystem::remove(program_.path() / "ToluRss.dll");
    if (c.fileBesideProgram) testing::WriteFile(program_.path() / "ToluRss.dll", "old");
    messages_ = {};
    EXPECT_EQ(StartUpdater(registry_, {}, messages_, library_), c.result);
    // The old installation ends the start silently, although the updater library is missing here
    // too; its check must therefore come before the warning.
    EXPECT_EQ(messages_.shown.size(), c.result == UpdaterLaunch::LibraryMissing ? 1u : 0u);
  }
}

TEST_F(UpdaterLaunchTest, MarkerIsCreatedEmptyWhenMissing) {
  StartUpdater(registry_, {}, messages_, library_);
  EXPECT_EQ(registry_.ReadString(Hive::ClassesRoot, kOldInstallationKey, ""), "");
}

// The real library: StartUpdate is called once per start and returns at once;
// its update thread asks the configured server for the manifest.
TEST_F(UpdaterLaunchTest, StartsTheUpdateOnceWithTheConfiguredManifestAddress) {
  if (!program_.AddUpdaterLibrary()) GTEST_SKIP() << "YFBUpdate.so has not been built";
  lanternix::testing::LocalHttpServer server;
  // Counted on a server thread while the test thread polls it, hence atomic.
  std::atomic<int> requests{0};
  server.server().Get("/allnews/download/config/updaterss.yfb",
                      [&](const httplib::Request&, httplib::Response& response) {
                        // Counts the request and then answers 404, so the update receives no
                        // manifest to act on.
                        ++requests;
                        response.status = 404;
                      });
  server.Start();

  ServerSettings servers;
  servers.updateManifestUrl = server.Url("/allnews/download/config/updaterss.yfb");
  EXPECT_EQ(StartUpdater(registry_, servers, messages_, library_), UpdaterLaunch::Started);
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_TRUE(library_.IsOpen());
  // Waits for the first request for at most 200 times 25 ms, that is 5 seconds, and goes on as
  // soon as it arrives.
  for (int i = 0; i < 200 && requests == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // Leaves time for a second request to show up; checking at once could miss an update that was
  // started twice.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(requests, 1);
}

TEST_F(UpdaterLaunchTest, WithoutAManifestAddressTheLibraryIsLoadedButNotStarted) {
  if (!program_.AddUpdaterLibrary()) GTEST_SKIP() << "YFBUpdate.so has not been built";
  // Default settings carry no manifest address; the library stays open, and no message is shown
  // because nothing is missing.
  EXPECT_EQ(StartUpdater(registry_, {}, messages_, library_), UpdaterLaunch::LoadedNotStarted);
  EXPECT_TRUE(library_.IsOpen());
  EXPECT_TRUE(messages_.shown.empty());
}

// The library keeps each text in 260 bytes: a longer install folder would be
// cut into another folder, so the update is not started.
TEST_F(UpdaterLaunchTest, InstallFolderTooLongForTheLibraryIsNotHandedOver) {
  // Two names of 120 characters with their slashes make 242; the program folder's own name adds 24
  // more, so the path exceeds 260 wherever the temporary folder lies.
  const std::filesystem::path deep = program_.path() / std::string(120, 'd') / std::string(120, 'e');
  std::filesystem::create_directories(deep);
  if (!program_.AddUpdaterLibrary()) GTEST_SKIP() << "YFBUpdate.so has not been built";
  std::filesystem::copy_file(program_.path() / "YFBUpdate.so", deep / "YFBUpdate.so");
  // Replaces the override made by program_, whose destructor ends this one too.
  platform::OverrideProgramDirectoryForTesting(deep.string());
  ServerSettings servers;
  // An address is set so that its absence cannot be the reason for LoadedNotStarted.
  servers.updateManifestUrl = "http://127.0.0.1:9/allnews/download/config/updaterss.yfb";
  EXPECT_EQ(StartUpdater(registry_, servers, messages_, library_), UpdaterLaunch::LoadedNotStarted);
  EXPECT_TRUE(messages_.shown.empty());
}

}  // namespace
}  // namespace lanternix::app
