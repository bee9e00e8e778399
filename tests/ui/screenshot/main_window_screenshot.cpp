// Shows the main window in a private settings store and program folder, opens
// the "查看(&V)" menu and saves the whole screen to the file given (default
// main-window.png). Run it under xvfb-run on the X11 platform:
//   xvfb-run -a -s "-screen 0 1280x800x24" main_window_screenshot doc/main-window.png
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app_context.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ui/reading/main_frame.h"
#include "ui/reading/main_status_bar.h"

namespace {

class NoTray : public lanternix::app::TrayHost {
 public:
  void MinimizeToTray() override {}
  void RestoreFromTray() override {}
};

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "lanternix-shot-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path home = pattern;
  lanternix::platform::OverrideUserFoldersForTesting(home);
  lanternix::platform::OverrideProgramDirectoryForTesting(home.string() + "/");
  const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main-window.png");

  QApplication application(argc, argv);
  lanternix::platform::Registry registry(home / "registry.sqlite");
  registry.WriteNumber(lanternix::platform::Hive::CurrentUser,
                       "Software\\Tolu\\Lanternix\\Config", "UpdateAll", 0);
  // Without a window manager nothing maximises the window: give it the screen.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const std::pair<const char*, int> placement[] = {
      {"Status", lanternix::ui::kShowNormal}, {"Top", 0}, {"Left", 0},
      {"Bottom", screen.height()}, {"Right", screen.width()}};
  for (const auto& [name, value] : placement) {
    registry.WriteNumber(lanternix::platform::Hive::CurrentUser, lanternix::ui::kFrameSection,
                         name, value);
  }
  lanternix::app::AppContext context;
  NoTray tray;
  lanternix::ui::FrameOptions options;
  options.registry = &registry;
  options.withBrowser = false;
  lanternix::ui::CMainFrame frame(context, tray, options);
  frame.show();

  int status = 1;
  QTimer::singleShot(800, [&] {
    frame.menuBar()->setActiveAction(frame.menus().view->menuAction());
  });
  QTimer::singleShot(1800, [&] {
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    status = shot.save(output) ? 0 : 1;
    std::fprintf(stderr, "%s: %dx%d\n", qPrintable(output), shot.width(), shot.height());
    QApplication::exit(0);
  });
  application.exec();
  frame.ShutDown();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}
