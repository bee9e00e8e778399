/*
 * Checks what RegisterShell writes and what UnregisterShell takes away: the rssfeed protocol keys,
 * the menu entry, the desktop entry file and the updater library's component class. Each test
 * builds a ShellRegistration for a temporary program folder, runs the calls and reads the registry
 * and files back. The last test also goes through xdg-mime to see which handler ends up as the
 * default for the scheme. Registry, data home and config folder outlive the fixture, so setup and
 * cleanup are done by hand.
 */
#include "app/shell_registration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_settings.h"
#include "app/desktop_entry.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "shell_test_support.h"

namespace lanternix::app {
namespace {

using platform::Hive;
using platform::Registry;

// This key shows whether the updater library has registered itself: it appears when the library
// lies in the program folder and stays absent otherwise.
const char* const kComponentClassKey = "CLSID\\{E6DCC4F5-7620-43C1-8403-4E4ED0423628}";

class ShellRegistrationTest : public ::testing::Test {
 protected:
  // Clears what earlier tests may have written to the shared registry, so the existence checks see
  // only the work of the current test.
  void SetUp() override {
    registry_.DeleteKey(Hive::ClassesRoot, kProtocolKey);
    registry_.DeleteKey(Hive::CurrentUser, "Software");
    registry_.DeleteKey(Hive::ClassesRoot, "CLSID");
  }

  // Takes the desktop entry text from the source tree, so the tests run on the entry that is
  // really shipped. The rule is Never, which keeps a test from changing the default handler unless
  // it sets another rule itself.
  ShellRegistration Shell() const {
    return {folder_.path() / "lanternix",
            testing::ReadFile(std::filesystem::path(LANTERNIX_SOURCE_DIR) / "resources/shell/rssfeed.desktop"),
            DefaultHandlerRule::Never};
  }

  // MenuEntryKey() is code-page text with a leading space that belongs to the key name, so the
  // path must be built from it and not from a UTF-8 literal.
  std::string MenuKey() const { return std::string(kMenuExtKey) + "\\" + MenuEntryKey(); }

  Registry& registry_ = Registry::User();
  testing::ProgramFolder folder_;
};

TEST_F(ShellRegistrationTest, RegisterWritesEveryEntryAndTheDesktopEntry) {
  RegisterShell(registry_, Shell());
  const std::string program = (folder_.path() / "lanternix").string();

  struct Expected {
    Hive hive;
    std::string key;
    const char* name;
    std::string text;
  };
  // An empty name stands for the default value of the key. With the program at /p/lanternix, the
  // command row reads "/p/lanternix" -newchannel "%1", quotes included, so that a path with spaces
  // stays one argument.
  const Expected strings[] = {
      {Hive::ClassesRoot, "rssfeed", "", "URL:rssfeed protocol"},
      {Hive::ClassesRoot, "rssfeed", "URL Protocol", ""},
      {Hive::ClassesRoot, "rssfeed\\DefaultIcon", "", program},
      {Hive::ClassesRoot, "rssfeed\\shell\\open\\command", "", "\"" + program + "\" -newchannel \"%1\""},
      {Hive::CurrentUser, MenuKey(), "", "res://" + program + "/RSSFEED.js"},
  };
  for (const Expected& e : strings) {
    SCOPED_TRACE(e.key + " / " + e.name);
    EXPECT_EQ(registry_.ReadString(e.hive, e.key, e.name), e.text);
  }
  EXPECT_EQ(registry_.ReadNumber(Hive::CurrentUser, MenuKey(), "Contexts"), 0x22);
  EXPECT_EQ(testing::Utf8(MenuEntryKey()), " 添加到拓鲁羽帆宝阅读器");
  EXPECT_TRUE(registry_.KeyExists(Hive::CurrentUser, "SOFTWARE\\Tolu\\ToluBar"));
  EXPECT_TRUE(registry_.KeyExists(Hive::CurrentUser, "SOFTWARE\\Tolu\\COMMON"));

  const std::string entry = testing::ReadFile(DesktopEntryFile());
  // The desktop entry passes the address as %u, the field code for a single URL, where the
  // registry command uses %1.
  EXPECT_NE(entry.find("Exec=" + program + " -newchannel %u"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/rssfeed;"), std::string::npos);
}

TEST_F(ShellRegistrationTest, UnregisterRemovesEntriesAndSettingsButKeepsTheCompanyKeys) {
  RegisterShell(registry_, Shell());
  // Adds settings of the kind a used program leaves behind, one in the config section and one in
  // another subkey, so removal is tested on a tree with content.
  registry_.WriteNumber(Hive::CurrentUser, kConfigSection, "TTU", 30);
  registry_.WriteNumber(Hive::CurrentUser, "Software\\Tolu\\Lanternix\\Frame", "Top", 5);

  UnregisterShell(registry_);

  EXPECT_FALSE(registry_.KeyExists(Hive::ClassesRoot, "rssfeed"));
  EXPECT_FALSE(registry_.KeyExists(Hive::ClassesRoot, "rssfeed\\shell\\open\\command"));
  EXPECT_FALSE(registry_.KeyExists(Hive::CurrentUser, MenuKey()));
  // Only the program's own entry goes; the parent key for menu entries has to survive.
  EXPECT_TRUE(registry_.KeyExists(Hive::CurrentUser, kMenuExtKey));
  EXPECT_FALSE(registry_.KeyExists(Hive::CurrentUser, kSettingsRoot));
  EXPECT_TRUE(registry_.KeyExists(Hive::CurrentUser, "SOFTWARE\\Tolu\\ToluBar"));
  EXPECT_TRUE(registry_.KeyExists(Hive::CurrentUser, "SOFTWARE\\Tolu\\COMMON"));
  EXPECT_FALSE(std::filesystem::exists(DesktopEntryFile()));

  // Nothing left to remove is fine, and the next registration writes it all again.
  UnregisterShell(registry_);
  RegisterShell(registry_, Shell());
  EXPECT_TRUE(registry_.KeyExists(Hive::ClassesRoot, "rssfeed\\shell\\open\\command"));
  EXPECT_TRUE(registry_.KeyExists(Hive::CurrentUser, MenuKey()));
  EXPECT_TRUE(std::filesystem::exists(DesktopEntryFile()));
}

TEST_F(ShellRegistrationTest, TheUpdaterLibraryRegistersAndUnregistersItsComponent) {
  // Copies the library into the program folder before registering; without a built library there
  // is nothing to test.
  if (!folder_.AddUpdaterLibrary()) GTEST_SKIP() << "YFBUpdate.so has not been built";
  RegisterShell(registry_, Shell());
  EXPECT_TRUE(registry_.KeyExists(Hive::ClassesRoot, kComponentClassKey));
  UnregisterShell(registry_);
  EXPECT_FALSE(registry_.KeyExists(Hive::ClassesRoot, kComponentClassKey));
}

TEST_F(ShellRegistrationTest, MissingLibraryIsSkippedSilently) {
  RegisterShell(registry_, Shell());
  EXPECT_FALSE(registry_.KeyExists(Hive::ClassesRoot, kComponentClassKey));
  EXPECT_TRUE(registry_.KeyExists(Hive::ClassesRoot, "rssfeed"));
}

// A handler the user chose stays the default at a normal start; the register
// switch takes it over because the user asked for it.
TEST_F(ShellRegistrationTest, ANormalStartKeepsTheUsersDefaultHandler) {
  // The default handler is set and read through the real xdg-mime, so the test is skipped where
  // that tool is absent.
  if (std::system("command -v xdg-mime >/dev/null") != 0) GTEST_SKIP() << "xdg-utils not installed";
  const std::filesystem::path applications = platform::DataHomeFolder() / "applications";
  std::filesystem::create_directories(applications);
  testing::WriteFile(applications / "other-reader.desktop",
                     "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n"
                     "MimeType=x-scheme-handler/rssfeed;\n");
  // ASSERT_EQ returns from the enclosing function, here the lambda: a failing xdg-mime marks the
  // test as failed, but the round goes on.
  const auto setDefault = [](const char* entry) {
    const std::string command = std::string("xdg-mime default ") + entry + " x-scheme-handler/rssfeed";
    ASSERT_EQ(std::system(command.c_str()), 0);
  };
  struct Case {
    const char* trace;
    const char* before;  // nullptr: no default set
    DefaultHandlerRule rule;
    const char* after;
  };
  // The first and third rows start from the same foreign default and differ only in the rule:
  // WhenNoneIsSet leaves it alone, Always replaces it. The last row expects no handler although
  // other-reader.desktop still declares the scheme, so declaring it does not count as being
  // chosen.
  const Case cases[] = {
      {"user's choice kept", "other-reader.desktop", DefaultHandlerRule::WhenNoneIsSet, "other-reader.desktop"},
      {"no default: ours", nullptr, DefaultHandlerRule::WhenNoneIsSet, kDesktopEntryName},
      {"register switch: ours", "other-reader.desktop", DefaultHandlerRule::Always, kDesktopEntryName},
      {"never", nullptr, DefaultHandlerRule::Never, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // Drops the default chosen in the round before, and the next line the entry it registered;
    // otherwise a row with no default set would start from an earlier result.
    std::filesystem::remove(platform::ConfigFolder() / "mimeapps.list");
    std::filesystem::remove(DesktopEntryFile());
    if (c.before) setDefault(c.before);
    ShellRegistration shell = Shell();
    shell.defaultHandler = c.rule;
    RegisterShell(registry_, shell);
    EXPECT_EQ(ChosenSchemeHandler(), c.after);
  }
  // These files lie outside the program folder, so the fixture's destructor would leave them to
  // influence later tests.
  std::filesystem::remove(platform::ConfigFolder() / "mimeapps.list");
  std::filesystem::remove(applications / "other-reader.desktop");
}

}  // namespace
}  // namespace lanternix::app
