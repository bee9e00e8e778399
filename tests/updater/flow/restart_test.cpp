// Files that cannot be replaced now: the update ends with code 12 and leaves
// its work for the next log-in (pending renames, restart sections, RunOnce
// programs, the runner's autostart entry), which the real runner then carries
// out. And the engine exports through which a caller uninstalls on an engine
// of its own.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/paths.h"
#include "platform/registry.h"
#include "run_program.h"
#include "updater/lib/install/restart_entries.h"
#include "updater_fixture.h"

namespace yfb::testing {
namespace {

namespace p = lanternix::platform;

// The two options are separate bits. In the deferral test 0x8 on comp.so must lead to a
// registration entry and 0x4 on tool.bat to a RunOnce value, while the first install passes 0 for
// both.
constexpr std::uint32_t kRunAfterInstallOption = 0x4;
constexpr std::uint32_t kRegisterServerOption = 0x8;
// Must match the library's message byte for byte, because the test compares the whole log of the
// message-box program with it.
constexpr const char* kRestartText = "部分文件因为正在使用没有立即生效，下次重启计算机后将生效";

// A client that offers an owner window, so that the library may show its message.
class WindowedCallback : public RecordingCallback {
 public:
  // The returned pointer only has to differ from null, which is what the base class answers. The
  // counter is atomic because a background run may ask from the update's own thread.
  void* GetOwnerWindow() override {
    ++windowAsked;
    return this;
  }
  std::atomic<int> windowAsked{0};
};

// While it lives the files cannot be replaced or deleted: immutable when running
// as root, otherwise their folder is read-only.
class RefusedFiles {
 public:
  // Without root only the parent folder of the first file is locked, so the list must not be empty
  // and all its files must share that folder. They must also exist by now, since a new file could
  // no longer be created there.
  explicit RefusedFiles(std::vector<fs::path> files) : files_(std::move(files)) {
    if (geteuid() != 0) {
      folder_ = files_.front().parent_path();
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
      active_ = true;
      return;
    }
    active_ = true;
    // SetImmutable stands before the && so that each file is tried even after an earlier one
    // failed. A single failure leaves active_ false, and the tests assert on active() before they
    // rely on the lock.
    for (const auto& file : files_) active_ = SetImmutable(file, true) && active_;
  }
  ~RefusedFiles() { Release(); }
  // May be called early and again by the destructor: both members are cleared, so the second call
  // finds nothing to undo.
  void Release() {
    if (!folder_.empty()) fs::permissions(folder_, fs::perms::owner_all);
    folder_.clear();
    if (geteuid() == 0)
      for (const auto& file : files_) SetImmutable(file, false);
    files_.clear();
  }
  bool active() const { return active_; }

 private:
  // Changes one bit and keeps the file's other flags. The read-only open matters on release,
  // because an immutable file cannot be opened for writing, even by root.
  static bool SetImmutable(const fs::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Skipped when reading the flags failed; writing then would replace the real flags with a
    // value built from 0.
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }
  std::vector<fs::path> files_;
  fs::path folder_;
  bool active_ = false;
};

// A message-box program on PATH that writes down its arguments, and a display.
class RecordedMessageBoxes {
 public:
  // PATH and DISPLAY change for the whole process, so the object must live as long as the update
  // it watches. An old log is removed because both cases of the deferral test use the same folder
  // and the second expects no log at all.
  explicit RecordedMessageBoxes(const fs::path& folder) : log_(folder / "zenity.log") {
    fs::create_directories(folder / "bin");
    fs::remove(log_);
    const fs::path program = folder / "bin" / "zenity";
    // Each argument becomes one line, so the log shows how the arguments were split. The temporary
    // stream closes the script at the end of this statement, before anything can start it. The
    // folder's path must not contain a single quote.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> '" << log_.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((folder / "bin").string() + ":" + oldPath_).c_str(), 1);
    // Remembered apart from the value, so that the destructor can tell an unset DISPLAY from an
    // empty one.
    hadDisplay_ = std::getenv("DISPLAY") != nullptr;
    if (hadDisplay_) oldDisplay_ = std::getenv("DISPLAY");
    setenv("DISPLAY", ":99", 1);
  }
  ~RecordedMessageBoxes() {
    setenv("PATH", oldPath_.c_str(), 1);
    if (hadDisplay_) {
      setenv("DISPLAY", oldDisplay_.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  const fs::path& log() const { return log_; }

 private:
  fs::path log_;
  std::string oldPath_, oldDisplay_;
  bool hadDisplay_ = false;
};

// RunOnce values and the autostart entry live outside the install folder, so deleting that folder
// between cases is not enough to start afresh.
void ClearRestartWork() {
  WritePendingRenames({});
  WriteOwnPendingRenames({});
  CancelRestartWork();
  for (const auto& name : p::Registry::User().ValueNames(p::Hive::LocalMachine, kRunOnceKey))
    p::Registry::User().DeleteValue(p::Hive::LocalMachine, kRunOnceKey, name);
  fs::remove(p::AutostartFolder() / kRunnerDesktopFile);
}

// The text goes into all three files, which lets a test tell from the contents which release is in
// place. In tool.bat it follows a "#", so the script stays valid and exits with 0. The last field
// of tool.bat, "-q", comes back as the argument of its RunOnce command.
Release Version(const std::string& version, const std::string& text, std::uint32_t registerOption,
                std::uint32_t runOption) {
  return {version,
          "",
          "",
          {Package("core", version, "cab",
                   {{"a.txt", "%installpath%\\bin", 0, "text " + text, ""},
                    {"comp.so", "%installpath%\\bin", registerOption, "component " + text, "组件"},
                    {"tool.bat", "%installpath%\\bin", runOption, "#!/bin/sh\nexit 0\n# " + text, "-q"}},
                   2)}};
}

TEST_F(UpdaterTest, FileInUseIsDeferredToTheNextLogInWithCode12) {
  const struct {
    const char* what;
    bool synchronous;
    bool window;
  } cases[] = {{"background run, client with a window", false, true},
               {"synchronous run, client without a window", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(installDir());
    ClearRestartWork();
    Publish(Version("1.0.0.1", "one", 0, 0));
    ASSERT_EQ(RunUpdate(nullptr, c.synchronous), YFB_OK);
    // The first install used option 0 throughout, so a RunOnce value found later must come from
    // the second release.
    ASSERT_TRUE(p::Registry::User().ValueNames(p::Hive::LocalMachine, kRunOnceKey).empty());

    const fs::path a = Installed("bin/a.txt"), comp = Installed("bin/comp.so"), tool = Installed("bin/tool.bat");
    Publish(Version("1.0.0.2", "two", kRegisterServerOption, kRunAfterInstallOption));
    RefusedFiles refused({a, comp, tool});
    ASSERT_TRUE(refused.active());
    const RecordedMessageBoxes boxes(installDir().parent_path() / "desktop");
    WindowedCallback windowed;
    RecordingCallback plain;
    RecordingCallback& callback = c.window ? windowed : plain;

    EXPECT_EQ(RunUpdate(&callback, c.synchronous), YFB_RESTART_NEEDED);
    // Comparing the whole list also proves that OnFinish came exactly once, with the same code as
    // the return value.
    EXPECT_EQ(callback.finishes(), std::vector<std::uint32_t>{YFB_RESTART_NEEDED});
    if (c.window) {
      EXPECT_EQ(windowed.windowAsked, 1);
      EXPECT_EQ(ReadText(boxes.log()), "--info\n--title=升级提示\n--text=" + std::string(kRestartText) + "\n");
    } else {
      EXPECT_FALSE(fs::exists(boxes.log()));
    }
    // The old files stay in use; the release counts as installed.
    EXPECT_EQ(ReadText(a), "text one");
    EXPECT_NE(DecodedManifest(Installed("updaterss.yfb")).find("version=\"1.0.0.2\""), std::string::npos);
    EXPECT_FALSE(fs::exists(Installed("updaterss.tmp")));

    const fs::path area = Installed("yfbtmp");
    // Each pair runs from the new file in yfbtmp to "!" plus the target, for example
    // {yfbtmp/a.txt, !bin/a.txt} with full paths. The vectors are compared in order, so the names
    // must stand as they do in the package.
    std::vector<PendingRename> expected;
    for (const char* name : {"a.txt", "comp.so", "tool.bat"})
      expected.push_back({(area / name).string(), "!" + (installDir() / "bin" / name).string()});
    EXPECT_EQ(ReadPendingRenames(), expected);
    // The second list records which renames are this updater's own; the cancellation test below
    // depends on that to leave other entries alone.
    EXPECT_EQ(ReadOwnPendingRenames(), expected);
    auto& registry = p::Registry::User();
    const std::string registerSection = std::string(kRunOnceExKey) + "\\" + kRegisterSection;
    const auto registrations = registry.ValueNames(p::Hive::LocalMachine, registerSection);
    ASSERT_EQ(registrations.size(), 1u);
    // The command is looked for in the value's name, not in its data.
    EXPECT_NE(registrations[0].find("--register"), std::string::npos);
    EXPECT_NE(registrations[0].find(comp.string()), std::string::npos);
    // The value's name is "run" plus the full path, and its data is the path followed by the
    // file's description as argument.
    EXPECT_EQ(registry.ReadString(p::Hive::LocalMachine, kRunOnceKey, "run" + tool.string()), tool.string() + " -q");
    EXPECT_TRUE(fs::exists(p::AutostartFolder() / kRunnerDesktopFile));

    // At the next log-in, once the files are free, the runner finishes the work.
    refused.Release();
    // The runner is a separate process and knows only what the update has stored. It must start
    // after Release(), or the renames would meet the same locked files. comp.so holds plain text
    // and is no real library, yet the runner is expected to exit with 0 and drop the section.
    const auto run = lanternix::testing::RunProgram({LANTERNIX_BIN_DIR "/yfbupdate-runner"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadText(a), "text two");
    EXPECT_EQ(ReadText(comp), "component two");
    EXPECT_TRUE(ReadPendingRenames().empty());
    EXPECT_TRUE(ReadOwnPendingRenames().empty());
    EXPECT_FALSE(registry.KeyExists(p::Hive::LocalMachine, registerSection));
    EXPECT_FALSE(registry.ReadString(p::Hive::LocalMachine, kRunOnceKey, "run" + tool.string()));
    EXPECT_FALSE(fs::exists(p::AutostartFolder() / kRunnerDesktopFile));
  }
}

TEST_F(UpdaterTest, CancelledRestartWorkKeepsTheOldFileAndOthersRenames) {
  ClearRestartWork();
  Publish(Version("1.0.0.1", "one", 0, 0));
  ASSERT_EQ(RunUpdate(nullptr, false), YFB_OK);
  const fs::path a = Installed("bin/a.txt");
  Publish(Version("1.0.0.2", "two", 0, 0));
  {
    RefusedFiles refused({a, Installed("bin/comp.so"), Installed("bin/tool.bat")});
    ASSERT_TRUE(refused.active());
    ASSERT_EQ(RunUpdate(nullptr, false), YFB_RESTART_NEEDED);
  }
  // A rename of some other program is put in front of the updater's own, so that the cancellation
  // has something it must not touch.
  const std::vector<PendingRename> others{{"/other/new", "!/other/old"}};
  std::vector<PendingRename> all = others;
  for (const auto& rename : ReadPendingRenames()) all.push_back(rename);
  ASSERT_TRUE(WritePendingRenames(all));

  EXPECT_TRUE(reMoveInstallInfo());
  EXPECT_EQ(ReadPendingRenames(), others);
  EXPECT_TRUE(ReadOwnPendingRenames().empty());
  // With the foreign rename gone too, the runner should find no work. If some other record of the
  // update had survived, a.txt could still turn into "text two".
  WritePendingRenames({});
  EXPECT_EQ(lanternix::testing::RunProgram({LANTERNIX_BIN_DIR "/yfbupdate-runner"}).status, 0);
  EXPECT_EQ(ReadText(a), "text one");
}

TEST_F(UpdaterTest, EngineExportsUninstallOnTheCallersEngine) {
  // SetUp has already loaded this library, so this only raises its reference count, and the
  // dlclose at the end does not unload it.
  void* library = dlopen(LANTERNIX_BIN_DIR "/YFBUpdate.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  const auto create = reinterpret_cast<YFBCreateEngineFn>(dlsym(library, "YFBCreateEngine"));
  const auto destroy = reinterpret_cast<YFBDestroyEngineFn>(dlsym(library, "YFBDestroyEngine"));
  const auto result = reinterpret_cast<YFBEngineResultFn>(dlsym(library, "YFBEngineResult"));
  const auto deleteAll = reinterpret_cast<DeleteAllFileFn>(dlsym(library, "DeleteAllFile"));
  ASSERT_TRUE(create && destroy && result && deleteAll);
  // A null engine is an accepted argument: the call fails, and the result for null is YFB_FAILED.
  EXPECT_FALSE(deleteAll(nullptr, nullptr, installDir().c_str(), address().c_str()));
  EXPECT_EQ(result(nullptr), YFB_FAILED);

  ClearRestartWork();
  Publish(Version("1.0.0.1", "one", 0, 0));
  ASSERT_EQ(RunUpdate(nullptr, false), YFB_OK);
  const fs::path a = Installed("bin/a.txt");
  YFBEngine* engine = create();
  ASSERT_NE(engine, nullptr);
  {
    // A file in use goes at the next log-in.
    RefusedFiles refused({a});
    ASSERT_TRUE(refused.active());
    RecordingCallback callback;
    // The export returns only true or false, so the reason has to be read from the engine. Here
    // false goes with YFB_RESTART_NEEDED: the removal was confirmed, but one file must wait.
    EXPECT_FALSE(deleteAll(engine, &callback, installDir().c_str(), address().c_str()));
    EXPECT_EQ(result(engine), YFB_RESTART_NEEDED);
    EXPECT_EQ(callback.confirmations(), 1);
    EXPECT_FALSE(callback.confirmHadText());
  }
  // A deletion is stored as a rename with an empty target and without the "!".
  EXPECT_EQ(ReadPendingRenames(), (std::vector<PendingRename>{{a.string(), ""}}));
  EXPECT_FALSE(fs::exists(Installed("bin/comp.so")));
  EXPECT_FALSE(fs::exists(Installed("updaterss.yfb")));

  // The same engine serves a second operation: nothing is left to uninstall.
  EXPECT_FALSE(deleteAll(engine, nullptr, installDir().c_str(), address().c_str()));
  // The engine now holds the code of the second call, not the restart code of the first.
  EXPECT_EQ(result(engine), YFB_REMOVAL_CANCELLED);
  destroy(engine);
  destroy(nullptr);

  EXPECT_EQ(lanternix::testing::RunProgram({LANTERNIX_BIN_DIR "/yfbupdate-runner"}).status, 0);
  EXPECT_FALSE(fs::exists(a));
  dlclose(library);
}

}  // namespace
}  // namespace yfb::testing
