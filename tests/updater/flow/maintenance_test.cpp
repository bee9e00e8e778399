/*
 * Exercises the calls that work on an existing installation: removing it, marking a file for
 * repair, querying it, deleting folders and clearing restart entries. Most tests first publish a
 * manifest on the fixture's server and run an update, because these calls rely on the manifest
 * that run leaves in the install folder. They then compare the return code with what is really on
 * disk, in the registry or among the server's recorded requests.
 */
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "platform/registry.h"
#include "updater_fixture.h"

namespace yfb::testing {
namespace {

namespace p = lanternix::platform;

// The whole package travels as a single piece, so failing piece 0 is enough to stop its download.
PackageSpec Files(const std::string& name, std::vector<FileSpec> files) {
  return Package(name, "1.0.0.1", "cab", std::move(files), 1);
}

std::string Info(GetUpdateInfoFn query, std::int32_t kind, const std::string& folder, const std::string& address,
                 std::uint32_t size = 256) {
  // The # filling makes bytes the query did not write show up in a comparison, and the text
  // (false) keeps a refusal distinct from an empty answer.
  std::vector<char> buffer(size + 1, '#');
  if (!query(kind, folder.c_str(), address.c_str(), buffer.data(), size)) return "(false)";
  return buffer.data();
}

// A file that carries the fixed version block of a library of version a.b.c.d.
std::string VersionedLibrary(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x7f escape.
  std::string bytes =
      "\x7f"
      "ELF padding";
  // Two version parts share a word, the first in the upper half: 6.0.2900.0 becomes 0x00060000 and
  // 0x0B540000.
  const std::uint32_t words[] = {0xFEEF04BD, 0x00010000, (std::uint32_t{a} << 16) | b, (std::uint32_t{c} << 16) | d};
  // Each word is stored lowest byte first, so 0xFEEF04BD becomes BD 04 EF FE.
  for (std::uint32_t word : words)
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(word >> (8 * i));
  return bytes + std::string(36, '\0') + "tail";  // the block has 13 words in all
}

TEST_F(UpdaterTest, UninstallKeepsKeptAndSystemFiles) {
  // Option 2 marks keep.txt as a file to leave behind, while sys.dll stays because it went to the
  // system folder.
  Publish({"1.0.0.1",
           "",
           "",
           {Files("app", {{"a.txt", "%installpath%\\bin", 0, "a", ""},
                          {"keep.txt", "%installpath%\\bin", 2, "k", ""},
                          {"gone.txt", "%installpath%\\data\\deep", 0, "g", ""},
                          {"sys.dll", "%system%", 0, "s", ""}})}});
  ASSERT_EQ(RunUpdate(nullptr, false), YFB_OK);
  ASSERT_TRUE(std::filesystem::exists(systemDir() / "sys.dll"));

  RecordingCallback callback;
  EXPECT_EQ(synchDeleteAllFile(&callback, installDir().c_str(), address().c_str()), YFB_OK);
  EXPECT_EQ(callback.finishes(), std::vector<std::uint32_t>{YFB_OK});
  EXPECT_FALSE(callback.confirmHadText());
  EXPECT_FALSE(std::filesystem::exists(Installed("bin/a.txt")));
  EXPECT_FALSE(std::filesystem::exists(Installed("data")));  // emptied folders go with their parents
  EXPECT_EQ(ReadText(Installed("bin/keep.txt")), "k");
  EXPECT_TRUE(std::filesystem::exists(systemDir() / "sys.dll"));
  EXPECT_FALSE(std::filesystem::exists(Installed("updaterss.yfb")));
  const auto codes = callback.progressCodes();
  // Just a.txt and gone.txt are reported as removed; the two files left in place are not.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), YFB_REMOVE_FILE), 2);

  // A second removal, with no callback and the local manifest already gone, returns the cancelled
  // code, not success.
  EXPECT_EQ(synchDeleteAllFile(nullptr, installDir().c_str(), address().c_str()), YFB_REMOVAL_CANCELLED);
}

TEST_F(UpdaterTest, RepairReinstallsOnlyTheMarkedPackage) {
  Publish({"1.0.0.1",
           "",
           "",
           {Files("core", {{"Main.txt", "%installpath%", 0, "main", ""}}),
            Files("skin", {{"s.png", "%installpath%", 0, "skin", ""}})}});
  ASSERT_EQ(RunUpdate(nullptr, false), YFB_OK);
  std::filesystem::remove(Installed("Main.txt"));
  // Drops the requests of the first installation, so that the loop at the end sees only those of
  // the repairing run.
  TakeRequests();

  RecordingCallback callback;
  // The name is matched without regard to case: MAIN.TXT finds Main.txt.
  EXPECT_EQ(repairAFile(&callback, installDir().c_str(), address().c_str(), "MAIN.TXT"), YFB_OK);
  EXPECT_EQ(callback.finishes(), std::vector<std::uint32_t>{YFB_OK});
  // Marking a file leaves the installed version readable as before.
  EXPECT_EQ(Info(getUpdateInfo, 1, installDir(), address()), "1.0.0.1");
  EXPECT_EQ(repairAFile(nullptr, installDir().c_str(), address().c_str(), "nothing.txt"), YFB_NOT_LISTED);

  // The repair call only prepares the work; this ordinary update fetches core again and must not
  // ask for skin, which was not marked.
  EXPECT_EQ(RunUpdate(nullptr, false), YFB_OK);
  EXPECT_EQ(ReadText(Installed("Main.txt")), "main");
  for (const auto& path : TakeRequests()) EXPECT_EQ(path.find("/pkg/skin"), std::string::npos);
}

TEST_F(UpdaterTest, RepairOfAPackageBeingUpdatedIsRefused) {
  const PackageSpec core = Files("core", {{"Main.txt", "%installpath%", 0, "main", ""}});
  Publish({"1.0.0.1", "", "", {core}});
  // With its only piece failing, core stays pending after the run, and a repair request for one of
  // its files gets the same code as an unknown name.
  FailPath(PiecePath(core, 0));
  ASSERT_EQ(RunUpdate(nullptr, false), YFB_DOWNLOAD_FAILED);
  EXPECT_EQ(repairAFile(nullptr, installDir().c_str(), address().c_str(), "main.txt"), YFB_NOT_LISTED);
}

TEST_F(UpdaterTest, GetUpdateInfoReadsTheLocalManifests) {
  // Nothing is installed yet, so there is no local manifest to answer from.
  EXPECT_EQ(Info(getUpdateInfo, 1, installDir(), address()), "(false)");
  Publish({"1.0.0.7",
           "说明",
           "",
           {Files("a", {{"a.txt", "%installpath%", 0, "a", ""}}), Files("b", {{"b.txt", "%installpath%", 0, "b", ""}}),
            Files("c", {{"c.txt", "%installpath%", 0, "c", ""}})}});
  ASSERT_EQ(RunUpdate(nullptr, false), YFB_OK);
  // Kind 0 gives the description, 1 the version and 2 the number of packages; 5 is not a known
  // kind and is refused.
  EXPECT_EQ(Info(getUpdateInfo, 0, installDir(), address()), "说明");
  EXPECT_EQ(Info(getUpdateInfo, 1, installDir(), address()), "1.0.0.7");
  EXPECT_EQ(Info(getUpdateInfo, 2, installDir(), address()), "3");
  EXPECT_EQ(Info(getUpdateInfo, 5, installDir(), address()), "(false)");
  // The terminator is part of the size: 4 bytes hold three characters and the NUL.
  EXPECT_EQ(Info(getUpdateInfo, 1, installDir(), address(), 4), "1.0");  // at most size bytes
}

TEST_F(UpdaterTest, SystemComponentAlreadyNewerIsNotInstalled) {
  const struct {
    const char* name;
    bool present;
    bool installed;
  } cases[] = {{"newer library in the system folder", true, false}, {"library absent", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the install folder makes each case a first installation. The system folder lies
    // outside it, so comp.dll has to be removed separately.
    std::filesystem::remove_all(installDir());
    std::filesystem::remove(systemDir() / "comp.dll");
    std::filesystem::remove(installDir() / "mark.txt");
    if (c.present) {
      std::ofstream(systemDir() / "comp.dll", std::ios::binary) << VersionedLibrary(6, 0, 2900, 0);
    }
    PackageSpec package = Files("comp", {{"comp.dll", "%system%", 0, VersionedLibrary(5, 0, 0, 0), ""},
                                         {"mark.txt", "%installpath%", 0, "m", ""}});
    package.version = "5.0.0.0";
    Publish({"1.0.0.1", "", "", {package}});
    EXPECT_EQ(RunUpdate(nullptr, false), YFB_OK);
    // comp.dll exists after either case, so mark.txt, the other file of the package, shows whether
    // it was installed. The update reports success both times.
    EXPECT_EQ(std::filesystem::exists(Installed("mark.txt")), c.installed);
  }
}

TEST_F(UpdaterTest, StartUpdateWithoutCallbackRunsToTheEnd) {
  // The third field is 3 here and empty in the other manifests of these tests.
  Publish({"1.0.0.1", "", "3", {Files("a", {{"a.txt", "%installpath%", 0, "a", ""}})}});
  EXPECT_EQ(RunUpdate(nullptr, false), YFB_OK);  // no deferral without a callback
  EXPECT_EQ(ReadText(Installed("a.txt")), "a");
}

TEST_F(UpdaterTest, DeleteAFolderRemovesTreesAndTakesDottedPathsForFiles) {
  const std::filesystem::path tree = installDir() / "tree";
  // The dot in sub.d does no harm inside the tree; only the last part of the path passed in
  // decides whether it is taken for a file.
  std::filesystem::create_directories(tree / "sub.d" / "deeper");
  std::ofstream(tree / "sub.d" / "deeper" / "x.bin") << "x";
  // Made read-only below, this file must not stop the removal of the tree.
  std::ofstream(tree / "ro.txt") << "r";
  ::chmod((tree / "ro.txt").c_str(), 0444);
  // The link points to a folder with a file in it, so following it would delete outside.txt.
  std::filesystem::create_symlink(systemDir(), tree / "link");
  std::ofstream(systemDir() / "outside.txt") << "o";
  EXPECT_TRUE(deleteAFolder(tree.c_str()));
  EXPECT_FALSE(std::filesystem::exists(tree));
  EXPECT_TRUE(std::filesystem::exists(systemDir() / "outside.txt"));  // links are not followed

  const std::filesystem::path dotted = installDir() / "a.b";
  std::filesystem::create_directories(dotted);
  // The last part, a.b, has a dot, so even an empty folder of that name is refused and stays.
  EXPECT_FALSE(deleteAFolder(dotted.c_str()));  // taken for a file
  EXPECT_TRUE(std::filesystem::exists(dotted));
  std::ofstream(installDir() / "f.txt") << "f";
  EXPECT_TRUE(deleteAFolder((installDir() / "f.txt").c_str()));
  EXPECT_FALSE(deleteAFolder((installDir() / "missing").c_str()));
}

TEST_F(UpdaterTest, ReMoveInstallInfoLeavesOtherProgramsSections) {
  p::Registry& registry = p::Registry::User();
  const std::string runOnceEx = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx";
  // Two sections side by side under the same key: only the one whose name starts with
  // YFBRestartRun may go.
  ASSERT_TRUE(registry.WriteString(p::Hive::LocalMachine, runOnceEx + "\\OtherProgram", "x", "y"));
  ASSERT_TRUE(
      registry.WriteString(p::Hive::LocalMachine, runOnceEx + "\\YFBRestartRun0001", "YFBRestartRun:cmd", "cmd"));
  EXPECT_TRUE(reMoveInstallInfo());
  EXPECT_TRUE(registry.KeyExists(p::Hive::LocalMachine, runOnceEx + "\\OtherProgram"));
  EXPECT_FALSE(registry.KeyExists(p::Hive::LocalMachine, runOnceEx + "\\YFBRestartRun0001"));
}

}  // namespace
}  // namespace yfb::testing
