/*
 * Pins down the rules by which manifest text is read, mostly as tables of input and expected
 * result. They decide whether one version is newer than another, whether a client number passes a
 * filter, which local files belong to a manifest address, and how folder macros become real paths.
 * The first three work on their arguments alone, while the macros also depend on a registry
 * setting and on the platform's folders.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/paths.h"
#include "platform/registry.h"
#include "updater/lib/manifest/client_filter.h"
#include "updater/lib/manifest/manifest_files.h"
#include "updater/lib/manifest/path_macros.h"
#include "updater/lib/manifest/system_folders.h"
#include "updater/lib/manifest/version.h"

namespace yfb {
namespace {

TEST(IsNewVersion, Examples) {
  const struct {
    const char* a;
    const char* b;
    bool newer;
  } cases[] = {
      {"1.2.0.10", "1.2.0.9", true}, {"1.2.10", "1.2.9", true},
      {"1.2", "1.2.0", false},       {"2", "", true},
      {"2", nullptr, true},          {"1.65537", "1.1", false},
      {"1.2.3.4", "1.2.3.4", false}, {"1.2.0.1", "1.2", false},
      {nullptr, "1.0", false},       {"1.3", "1.2.9.9", true},
      {"1.2", "1.3", false},         {"5.0.0.0", "6.0.2900.0", false},
      {"5.0.0.0", "0.0.0.0", true},  {"1.12345678", "1.12345677", false},  // 7 characters count
  };
  for (const auto& c : cases) {
    // A std::string must not be built from a null pointer, so null versions get a printable name.
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
    EXPECT_EQ(IsNewVersionText(c.a, c.b), c.newer);
  }
}

TEST(ClientMatches, Examples) {
  // Entries after "-" exclude, and exclusion wins: "1~100;-;50" admits 1 to 100 except 50, and
  // "3;-;3" refuses 3. With nothing listed before "-", all other clients pass. The reversed range
  // "5~3" does not admit 4. The filter ";;" admits 0 but not 5, unlike the empty filter.
  const struct {
    const char* filter;
    std::optional<std::uint32_t> client;
    bool admitted;
  } cases[] = {
      {"1~100;-;50", 1, true},
      {"1~100;-;50", 100, true},
      {"1~100;-;50", 50, false},
      {"1~100;-;50", 101, false},
      {"-;7", 7, false},
      {"-;7", 8, true},
      {"7", 7, true},
      {"7", 8, false},
      {"-", 12345, true},
      {";;", 5, false},
      {";;", 0, true},
      {";;", std::nullopt, true},
      {"", 5, true},
      {"x;7", 7, true},
      {"5~3", 4, false},
      {"3;9~12", 10, true},
      {"3;-;3", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " client " + (c.client ? std::to_string(*c.client) : "none"));
    EXPECT_EQ(ClientMatches(c.filter, c.client), c.admitted);
  }
}

TEST(ManifestFiles, NamesDeriveFromFolderAndAddress) {
  const ManifestFiles files("/opt/app\\", "http://h/allnews/download/config/updaterss.yfb");
  EXPECT_EQ(files.installedPath, "/opt/app/updaterss.yfb");
  EXPECT_EQ(files.workingPath, "/opt/app/updaterss.tmp");
  // Only the last extension is replaced, so earlier dots in the name survive. A name without a dot
  // leaves the working path empty.
  EXPECT_EQ(ManifestFiles("/opt/app", "plain.name.yfb").workingPath, "/opt/app/plain.name.tmp");
  EXPECT_TRUE(ManifestFiles("/opt/app", "http://h/nodot").workingPath.empty());
}

TEST(PathMacros, ExpandsMacrosAndSpecialFolders) {
  namespace p = lanternix::platform;
  const std::string system = (p::ConfigFolder().parent_path() / "sys").string();
  // Written before PathMacros is built, so %system% expands to a known folder under the test's own
  // configuration area.
  p::Registry::User().WriteString(p::Hive::LocalMachine, kUpdaterSettingsKey, "SystemFolder", system);
  const PathMacros macros("/home/u/app");
  const struct {
    std::string path;
    std::optional<std::string> expanded;
  } cases[] = {
      {"%installpath%\\skins", "/home/u/app/skins"},
      {"%installpath%", "/home/u/app"},
      {"%26%\\x", p::ConfigFolder().string() + "/x"},
      {"%16%", p::DesktopFolder().string()},
      {"%system%\\a\\b", system + "/a/b"},
      {"%38%\\Tolu", "/opt/Tolu"},
      {"%999%\\x", std::nullopt},
      {"C:\\x", std::nullopt},
      {"/usr/x", std::nullopt},
      {"%installpath%\\" + std::string(300, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Expand changes its argument in place, so each case works on a copy. On failure the text must
    // come back unchanged, which the comparison with the original path checks. Paths without a
    // known macro are refused even when absolute, as are overlong ones.
    std::string path = c.path;
    EXPECT_EQ(macros.Expand(path), c.expanded.has_value());
    EXPECT_EQ(path, c.expanded.value_or(c.path));
  }
  // Both spellings count as system paths, the macro and the folder it stands for.
  EXPECT_TRUE(IsSystemPath("%system%\\x.dll"));
  EXPECT_TRUE(IsSystemPath(system + "/x.dll"));
  EXPECT_FALSE(IsSystemPath("/home/u/app/x.dll"));
}

}  // namespace
}  // namespace yfb
