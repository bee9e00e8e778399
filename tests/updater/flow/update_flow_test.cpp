/*
 * Runs whole updates against the fixture's local HTTP server and checks the results: return codes,
 * callbacks, installed files, manifests and requested paths. A test publishes a release, calls
 * RunUpdate in one or both modes and then looks into the install folder. There updaterss.yfb
 * describes the installed release and updaterss.tmp the one still in progress, so a finished run
 * leaves the first without the second. The install folder and the server's request log carry over
 * between runs of one test, so loops delete the folder, and tests that count requests empty the
 * log first.
 */
#include <tinyxml.h>

#include <algorithm>
#include <ctime>

#include "platform/registry.h"
#include "updater_fixture.h"

namespace yfb::testing {
namespace {

// The same size and seed give the same bytes, which lets a test build a spec again and compare its
// contents with the installed file. The top byte of the state is used because the low bits of such
// a generator repeat after short periods. The unsigned arithmetic wraps by definition.
std::string Bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

PackageSpec Core(std::uint32_t pieces = 3, unsigned seed = 1) {
  return Package("core", "1.0.0.1", "cab",
                 {{"a.txt", "%installpath%\\bin", 0, Bytes(6000, seed), ""},
                  {"b.dat", "%installpath%\\skins", 0, Bytes(3000, seed + 1), ""}},
                 pieces);
}

// Version and seed belong together: a changed release passes both, so that the manifest and the
// bytes differ from those of the default.
PackageSpec Skin(const std::string& version = "1.0.0.1", unsigned seed = 9) {
  return Package("skin", version, "cab", {{"s.png", "%installpath%\\skins", 0, Bytes(5000, seed), ""}}, 2);
}

PackageSpec Readme() {
  return Package("readme", "1.0.0.1", "txt", {{"readme.txt", "%installpath%", 0, "hello", ""}}, 1);
}

// Pieces may be requested in any order or more than once, so the result says only which ones were
// asked for. The order is that of text: with more than ten pieces, "cab10" would come before
// "cab2".
std::vector<std::string> PiecesIn(const std::vector<std::string>& requests, const std::string& prefix) {
  std::vector<std::string> pieces;
  for (const auto& path : requests)
    if (path.rfind(prefix, 0) == 0) pieces.push_back(path);
  std::sort(pieces.begin(), pieces.end());
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  return pieces;
}

// An unparsable document, a missing attribute and an empty one all give "". The value is copied
// into the returned string before the document that owns it is destroyed.
std::string RootAttribute(const std::string& xml, const char* name) {
  TiXmlDocument document;
  document.Parse(xml.c_str());
  const TiXmlElement* root = document.RootElement();
  const char* value = root ? root->Attribute(name) : nullptr;
  return value ? value : "";
}

TEST_F(UpdaterTest, FreshInstallInBothModes) {
  Publish({"1.0.0.1", "新版本", "", {Core(), Readme()}});
  for (const bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "synchronous" : "background");
    // The second mode must start from nothing too; otherwise it would find the release already
    // installed.
    std::filesystem::remove_all(installDir());
    RecordingCallback callback;
    EXPECT_EQ(RunUpdate(&callback, synchronous), YFB_OK);
    EXPECT_EQ(callback.finishes(), std::vector<std::uint32_t>{YFB_OK});
    EXPECT_EQ(callback.confirmations(), 1);
    EXPECT_EQ(callback.confirmKind(), 5u);
    EXPECT_EQ(ReadText(Installed("bin/a.txt")), Core().files[0].contents);
    EXPECT_EQ(ReadText(Installed("skins/b.dat")), Core().files[1].contents);
    EXPECT_EQ(ReadText(Installed("readme.txt")), "hello");
    EXPECT_EQ(RootAttribute(DecodedManifest(Installed("updaterss.yfb")), "version"), "1.0.0.1");
    EXPECT_FALSE(std::filesystem::exists(Installed("updaterss.tmp")));
    // Both kinds of run leave nothing in the download area.
    EXPECT_TRUE(std::filesystem::is_empty(Installed("yfbtmp")));
    const auto codes = callback.progressCodes();
    // Each code must turn up at least once; their order and further codes are not checked.
    for (std::uint32_t code : {101u, 201u, 901u, 102u, 202u, 902u, 103u, 203u, 903u})
      EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
  }
}

TEST_F(UpdaterTest, UpdateFetchesOnlyTheChangedPackage) {
  Publish({"1.0.0.1", "一", "", {Core(), Skin()}});
  ASSERT_EQ(RunUpdate(nullptr, false), YFB_OK);
  // Throws away the requests of the first install, so that the list below holds only those of the
  // update.
  TakeRequests();
  Publish({"1.0.0.2", "二", "", {Core(), Skin("1.0.0.2", 33)}});
  EXPECT_EQ(RunUpdate(nullptr, false), YFB_OK);
  const auto requests = TakeRequests();
  EXPECT_TRUE(PiecesIn(requests, "/pkg/core").empty());
  EXPECT_EQ(PiecesIn(requests, "/pkg/skin"), (std::vector<std::string>{"/pkg/skin.cab0", "/pkg/skin.cab1"}));
  EXPECT_EQ(ReadText(Installed("skins/s.png")), Skin("1.0.0.2", 33).files[0].contents);
  EXPECT_EQ(RootAttribute(DecodedManifest(Installed("updaterss.yfb")), "version"), "1.0.0.2");
}

TEST_F(UpdaterTest, ResumptionFetchesOnlyTheMissingPiecesInBothModes) {
  const PackageSpec big = Core(4);
  Publish({"1.0.0.1", "", "", {big}});
  for (const bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "synchronous" : "background");
    std::filesystem::remove_all(installDir());
    // The server answers 500 for the third piece, index 2, while the others remain available.
    FailPath(PiecePath(big, 2));
    TakeRequests();
    EXPECT_EQ(RunUpdate(nullptr, synchronous), YFB_DOWNLOAD_FAILED);
    EXPECT_FALSE(std::filesystem::exists(Installed("updaterss.yfb")));
    EXPECT_TRUE(std::filesystem::exists(Installed("updaterss.tmp")));
    std::vector<std::string> missing;
    const auto firstRun = PiecesIn(TakeRequests(), "/pkg/core");
    for (std::uint32_t i = 0; i < 4; ++i) {
      const std::string piece = PiecePath(big, i);
      // The second run owes the failed piece and those the first run never asked for. If the first
      // run asked for 0, 1 and 2 and then stopped, that is {2, 3}; if it asked for all four, it is
      // {2}. So the test does not depend on how a run goes on after a failure.
      if (i == 2 || std::find(firstRun.begin(), firstRun.end(), piece) == firstRun.end()) missing.push_back(piece);
    }
    HealPath(PiecePath(big, 2));
    EXPECT_EQ(RunUpdate(nullptr, synchronous), YFB_OK);
    EXPECT_EQ(PiecesIn(TakeRequests(), "/pkg/core"), missing);
    EXPECT_EQ(ReadText(Installed("bin/a.txt")), big.files[0].contents);
  }
}

TEST_F(UpdaterTest, DeferredReleaseInstallsOnceDue) {
  Publish({"1.0.0.1", "", "", {Core()}});
  ASSERT_EQ(RunUpdate(nullptr, false), YFB_OK);
  const PackageSpec changed = Skin("1.0.0.2", 5);
  Publish({"1.0.0.2", "later", "3", {Core(), changed}});

  RecordingCallback notYet;
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_EQ(RunUpdate(&notYet, true), YFB_NOTHING_TO_DO);
  EXPECT_EQ(notYet.confirmations(), 0);
  const std::string working = DecodedManifest(Installed("updaterss.tmp"));
  // The due time is kept in the working manifest as seconds since 1970, so it outlasts the run
  // that chose it.
  const auto due = static_cast<std::uint32_t>(std::stoul(RootAttribute(working, "schedule")));
  // The release's "3" may give a delay of one, two or three days (86400, 172800 or 259200
  // seconds), plus up to 5 seconds because the clock was read before the run. A due time earlier
  // than that would wrap to a huge number and fit none of the ranges.
  const std::uint32_t delay = due - before;
  EXPECT_TRUE((delay >= 86400 && delay <= 86405) || (delay >= 172800 && delay <= 172805) ||
              (delay >= 259200 && delay <= 259205))
      << delay;
  EXPECT_FALSE(std::filesystem::exists(Installed("skins/s.png")));

  TiXmlDocument document;
  document.Parse(working.c_str());
  // Moves the due time ten seconds into the past instead of waiting for days.
  document.RootElement()->SetAttribute("schedule", std::to_string(before - 10));
  TiXmlPrinter printer;
  document.Accept(&printer);
  WriteManifest(Installed("updaterss.tmp"), printer.Str());

  // A complete run would remove updaterss.tmp. Failing one piece stops the run after the
  // confirmation, so that the schedule, now "0", can still be read.
  FailPath(PiecePath(changed, 1));
  RecordingCallback cameDue;
  EXPECT_EQ(RunUpdate(&cameDue, false), YFB_DOWNLOAD_FAILED);
  EXPECT_EQ(cameDue.confirmations(), 1);
  EXPECT_EQ(RootAttribute(DecodedManifest(Installed("updaterss.tmp")), "schedule"), "0");

  HealPath(PiecePath(changed, 1));
  RecordingCallback resumed;
  EXPECT_EQ(RunUpdate(&resumed, false), YFB_OK);
  // The client agreed in the run before, so resuming the download must not ask again.
  EXPECT_EQ(resumed.confirmations(), 0);
  EXPECT_EQ(ReadText(Installed("skins/s.png")), changed.files[0].contents);
}

TEST_F(UpdaterTest, RefusedConfirmationEndsWithCode4) {
  Publish({"1.0.0.1", "", "", {Core()}});
  RecordingCallback callback;
  callback.confirmAnswer = false;
  EXPECT_EQ(RunUpdate(&callback, true), YFB_REFUSED);
  EXPECT_EQ(callback.finishes(), std::vector<std::uint32_t>{YFB_REFUSED});
  EXPECT_TRUE(callback.progressCodes().empty());
  EXPECT_FALSE(std::filesystem::exists(Installed("bin/a.txt")));
  // A refusal keeps the working manifest, though nothing has been reported or installed.
  EXPECT_TRUE(std::filesystem::exists(Installed("updaterss.tmp")));
}

TEST_F(UpdaterTest, SecondPackageInstallsWhenTheFirstFails) {
  // The failing package comes first in the manifest, so the skin can only be installed if the run
  // goes on after a failure. The failure still decides the return code and keeps updaterss.yfb
  // from being written.
  const PackageSpec first = Readme();
  Publish({"1.0.0.1", "", "", {first, Skin()}});
  FailPath(PiecePath(first, 0));
  EXPECT_EQ(RunUpdate(nullptr, false), YFB_DOWNLOAD_FAILED);
  EXPECT_TRUE(std::filesystem::exists(Installed("skins/s.png")));
  EXPECT_FALSE(std::filesystem::exists(Installed("readme.txt")));
  EXPECT_FALSE(std::filesystem::exists(Installed("updaterss.yfb")));
  EXPECT_TRUE(std::filesystem::exists(Installed("updaterss.tmp")));
}

TEST_F(UpdaterTest, PackageFailuresGiveTheirCodes) {
  PackageSpec continued = Core(1);
  // The fixture hashes the cabinet after marking it, so the download passes its check and the
  // failure comes from extraction.
  continued.multiCabinet = true;
  PackageSpec wrongHash = Core(2);
  wrongHash.sha256Override = std::string(64, '0');
  PackageSpec noHash = Core(1);
  // A blank, not an empty string: an empty override makes the fixture compute the correct hash.
  noHash.sha256Override = " ";
  const struct {
    const char* name;
    PackageSpec package;
    std::uint32_t code;
  } cases[] = {
      {"cabinet continued in another", continued, YFB_EXTRACT_FAILED},
      {"wrong sha256", wrongHash, YFB_DOWNLOAD_FAILED},
      {"no sha256", noHash, YFB_DOWNLOAD_FAILED},
  };
  for (const auto& c : cases) {
    for (const bool synchronous : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (synchronous ? " synchronous" : " background"));
      std::filesystem::remove_all(installDir());
      Publish({"1.0.0.1", "", "", {c.package}});
      EXPECT_EQ(RunUpdate(nullptr, synchronous), c.code);
      EXPECT_FALSE(std::filesystem::exists(Installed("bin/a.txt")));
      EXPECT_FALSE(std::filesystem::exists(Installed("updaterss.yfb")));
      // A discarded package is downloaded again by the next run.
      if (c.code == YFB_DOWNLOAD_FAILED) {
        EXPECT_FALSE(std::filesystem::exists(Installed("yfbtmp/core.cab")));
      }
    }
  }
}

TEST_F(UpdaterTest, UntrustedManifestIsNeverAdopted) {
  namespace p = lanternix::platform;
  const struct {
    const char* name;
    bool sign;
    bool trustKey;
  } cases[] = {{"wrong signature", false, true}, {"no trusted key", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(installDir());
    // Without c.sign the signature is well formed but was made over other bytes.
    Publish({"1.0.0.1", "", "", {Core()}}, c.sign);
    std::optional<std::string> key;
    if (!c.trustKey) {
      // The key is saved first and written back at the end of the case. The checks between are
      // EXPECTs, so a failed one does not skip that step.
      key = p::Registry::User().ReadString(p::Hive::LocalMachine, "Software\\Tolu\\YFBUpdate", "PublicKey");
      p::Registry::User().DeleteValue(p::Hive::LocalMachine, "Software\\Tolu\\YFBUpdate", "PublicKey");
    }
    EXPECT_EQ(RunUpdate(nullptr, true), YFB_NOTHING_TO_DO);
    EXPECT_FALSE(std::filesystem::exists(Installed("updaterss.tmp")));
    EXPECT_FALSE(std::filesystem::exists(Installed("bin/a.txt")));
    if (key) p::Registry::User().WriteString(p::Hive::LocalMachine, "Software\\Tolu\\YFBUpdate", "PublicKey", *key);
  }
}

TEST_F(UpdaterTest, FileNamesThatLeaveTheirFolderAreRefused) {
  for (const char* name : {"../evil.txt", "sub/evil.txt", "..\\evil.txt"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(installDir());
    // A "txt" package is served straight from its contents, so the fixture never creates a staging
    // file under such a name. From bin, "../evil.txt" would land directly in the install folder,
    // which is where the first check looks.
    PackageSpec package = Package("evil", "1.0.0.1", "txt", {{name, "%installpath%\\bin", 0, "x", ""}}, 1);
    Publish({"1.0.0.1", "", "", {package}});
    EXPECT_EQ(RunUpdate(nullptr, false), YFB_INSTALL_FAILED);
    EXPECT_FALSE(std::filesystem::exists(installDir() / "evil.txt"));
    EXPECT_FALSE(std::filesystem::exists(installDir() / "bin/sub/evil.txt"));
  }
}

TEST_F(UpdaterTest, ClientFilterSelectsPackagesInBackgroundRuns) {
  PackageSpec forOthers = Readme();
  // This filter must leave out client 7, and the run still ends with YFB_OK although one package
  // of the release was skipped.
  forOthers.clientFilter = "-;7";
  Publish({"1.0.0.1", "", "", {forOthers, Skin()}});
  RecordingCallback client7;
  client7.forceCheck = 1;
  client7.clientId = 7;
  EXPECT_EQ(RunUpdate(&client7, false), YFB_OK);
  EXPECT_FALSE(std::filesystem::exists(Installed("readme.txt")));
  EXPECT_TRUE(std::filesystem::exists(Installed("skins/s.png")));
}

}  // namespace
}  // namespace yfb::testing
