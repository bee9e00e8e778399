#include "app/gui/program_main.h"

#include <QApplication>

#include <optional>
#include <string>
#include <utility>

#include "app/gui/lanternix_app.h"

namespace lanternix::app {

int RunProgram(int argc, char** argv, MainWindowFactory createMainWindow) {
  // Taken before Qt sees them: on X11 Qt consumes "-title" and a few more.
  AppOptions options;
  for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
  options.createMainWindow = std::move(createMainWindow);
  // Declared before the application object so that it outlives its windows.
  std::optional<QApplication> application;
  options.createGuiApplication = [&application, &argc, argv] { application.emplace(argc, argv); };
  CLanternixApp app(std::move(options));
  return app.Run();
}

}  // namespace lanternix::app
