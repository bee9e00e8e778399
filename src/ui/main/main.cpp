// The reader program: the application object runs the start-up and the event
// loop with the main frame as its main window. The exit status is always 0.
#include <QApplication>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/gui/lanternix_app.h"
#include "ui/reading/main_frame_factory.h"

int main(int argc, char** argv) {
  // Taken before Qt sees them: on X11 Qt consumes "-title" and a few more.
  lanternix::app::AppOptions options;
  for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
  // The embedded browser's sandbox cannot run for root and would end the program.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QApplication application(argc, argv);
#ifdef LANTERNIX_HAVE_RESOURCES
  Q_INIT_RESOURCE(lanternix);
#endif
  options.createMainWindow = [](lanternix::app::AppContext& context,
                                lanternix::app::TrayHost& tray) {
    return lanternix::ui::CreateMainFrame(context, tray);
  };
  lanternix::app::CLanternixApp app(std::move(options));
  return app.Run();
}
