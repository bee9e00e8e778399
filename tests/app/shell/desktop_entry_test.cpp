#include "app/desktop_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/paths.h"
#include "run_program.h"
#include "shell_test_support.h"

namespace lanternix::app {
namespace {

using testing::ReadFile;
using testing::WriteFile;

std::string ShippedTemplate() {
  return ReadFile(std::filesystem::path(LANTERNIX_SOURCE_DIR) / "resources/shell/rssfeed.desktop");
}

// A stand-in program that writes its arguments, one per line, beside itself.
std::filesystem::path MakeArgumentRecorder(const std::filesystem::path& folder) {
  const std::filesystem::path program = folder / "lanternix";
  WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
  chmod(program.c_str(), 0755);
  return program;
}

std::string WaitForFile(const std::filesystem::path& file) {
  for (int i = 0; i < 200 && !std::filesystem::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return ReadFile(file);
}

int RunLauncher(const std::filesystem::path& entry, const std::string& address) {
  return lanternix::testing::RunProgram({"gio", "launch", entry.string(), address}).status;
}

// The desktop's own launcher reads the entry: whatever the program's folder is
// called, the program starts with -newchannel and the whole address.
TEST(DesktopEntry, LauncherStartsTheProgramWithTheAddressWhateverItsPath) {
  if (std::system("command -v gio >/dev/null 2>&1") != 0) GTEST_SKIP() << "gio not installed";
  const char* folders[] = {"plain", "with blanks", "dollar $HOME and `tick`", "quote \" and back\\slash"};
  for (const char* name : folders) {
    SCOPED_TRACE(name);
    const std::filesystem::path folder =
        platform::TempFolder() / ("lanternix-entry-" + std::to_string(getpid())) / name;
    const std::filesystem::path program = MakeArgumentRecorder(folder);
    const std::filesystem::path entry = folder.parent_path() / "entry.desktop";
    WriteFile(entry, FillDesktopEntry(ShippedTemplate(), program));
    ASSERT_EQ(RunLauncher(entry, "rssfeed://news.example.org/feed?a=1&b=2"), 0);
    EXPECT_EQ(WaitForFile(program.string() + ".args"), "-newchannel\nrssfeed://news.example.org/feed?a=1&b=2\n");
    std::filesystem::remove_all(folder.parent_path());
  }
}

// A '%' stays literal as "%%" (GLib's launcher checks the program path before
// it undoes that, so such a folder is left to launchers that follow the rule).
TEST(DesktopEntry, PercentInTheProgramPathIsNotAFieldCode) {
  EXPECT_EQ(QuoteExecArgument("/opt/100%u/lanternix"), "/opt/100%%u/lanternix");
  EXPECT_EQ(QuoteExecArgument("/opt/100 %u/lanternix"), "\"/opt/100 %%u/lanternix\"");
}

// The whole route of an rssfeed address on a desktop without a desktop
// environment: xdg-mime makes the entry the default handler and xdg-open runs it.
TEST(DesktopEntry, XdgOpenOfAnRssfeedAddressStartsTheProgram) {
  if (std::system("command -v xdg-open >/dev/null && command -v xdg-mime >/dev/null") != 0) {
    GTEST_SKIP() << "xdg-utils not installed";
  }
  const std::filesystem::path folder = platform::TempFolder() / ("lanternix-xdg-" + std::to_string(getpid()));
  const std::filesystem::path program = MakeArgumentRecorder(folder);
  ASSERT_EQ(WriteDesktopEntry(FillDesktopEntry(ShippedTemplate(), program)), DesktopEntryWrite::Written);
  MakeDefaultSchemeHandler();
  const int opened = std::system(
      "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID "
      "-u WAYLAND_DISPLAY -u BROWSER DISPLAY=:99 xdg-open 'rssfeed://news.example.org/feed?a=1&b=2'");
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(WaitForFile(program.string() + ".args"), "-newchannel\nrssfeed://news.example.org/feed?a=1&b=2\n");
  RemoveDesktopEntry();
  std::filesystem::remove_all(folder);
}

TEST(DesktopEntry, DeclaresTheSchemeAndIsWrittenOnlyWhenItChanges) {
  const std::string contents = FillDesktopEntry(ShippedTemplate(), "/opt/lanternix/lanternix");
  EXPECT_NE(contents.find("MimeType=x-scheme-handler/rssfeed;"), std::string::npos);
  EXPECT_NE(contents.find("Exec=/opt/lanternix/lanternix -newchannel %u"), std::string::npos);
  EXPECT_EQ(DesktopEntryFile(), platform::DataHomeFolder() / "applications/lanternix-rssfeed.desktop");

  EXPECT_EQ(WriteDesktopEntry(contents), DesktopEntryWrite::Written);
  EXPECT_EQ(ReadFile(DesktopEntryFile()), contents);
  EXPECT_EQ(WriteDesktopEntry(contents), DesktopEntryWrite::Unchanged);
  EXPECT_EQ(WriteDesktopEntry(contents + "\n"), DesktopEntryWrite::Written);
  RemoveDesktopEntry();
  EXPECT_FALSE(std::filesystem::exists(DesktopEntryFile()));
  RemoveDesktopEntry();
}

}  // namespace
}  // namespace lanternix::app
