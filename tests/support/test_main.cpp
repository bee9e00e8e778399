// Test main shared by every test program. Before any test runs it points the
// per-user folders at a fresh temporary folder, so tests never touch the real
// settings store, cache or desktop of the person running them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#ifdef LANTERNIX_TEST_WITH_QT
#include <QApplication>
#endif

namespace {

std::filesystem::path MakeTestHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lanternix-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void PointUserFoldersAt(const std::filesystem::path& home) {
  const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "config"},
                                                         {"XDG_CACHE_HOME", "cache"},
                                                         {"XDG_RUNTIME_DIR", "runtime"},
                                                         {"XDG_DESKTOP_DIR", "Desktop"},
                                                         {"XDG_DATA_HOME", "share"}};
  setenv("HOME", home.c_str(), 1);
  for (const auto& [variable, sub] : folders) {
    std::filesystem::path dir = home / sub;
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv(variable, dir.c_str(), 1);
  }
  unsetenv("http_proxy");
  unsetenv("https_proxy");
  unsetenv("HTTP_PROXY");
  unsetenv("HTTPS_PROXY");
  unsetenv("all_proxy");
  unsetenv("ALL_PROXY");
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path home = MakeTestHome();
  PointUserFoldersAt(home);
  // Every test sees the same zone, whatever the machine's: dates shown in local
  // time are then the same everywhere. Tests that need another zone set it.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  testing::InitGoogleTest(&argc, argv);
#ifdef LANTERNIX_TEST_WITH_QT
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
#endif
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
