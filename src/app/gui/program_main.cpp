#include "app/gui/program_main.h"

#include <QApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "app/gui/console_and_language.h"
#include "app/gui/lanternix_app.h"

namespace lanternix::app {
namespace {

QtMessageHandler handlerBeforeGui = nullptr;
int statusOnFatal = 0;

// Qt aborts when it can load no display platform. For the program that is a
// start whose window cannot be made: it ends without a window and with the
// status the start has come to (0, or 1 for a failed hand-over being told).
void EndStartOnFatalMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "lanternix: %s\n", qPrintable(text));
    std::_Exit(statusOnFatal);
  }
  if (handlerBeforeGui) {
    handlerBeforeGui(type, context, text);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(text));
  }
}

}  // namespace

int RunProgram(int argc, char** argv, MainWindowFactory createMainWindow) {
  // Taken before Qt sees them: on X11 Qt consumes "-title" and a few more.
  AppOptions options;
  for (int i = 1; i < argc; ++i) options.arguments.emplace_back(argv[i]);
  options.createMainWindow = std::move(createMainWindow);
  // Declared before the application object so that it outlives its windows.
  std::optional<QApplication> application;
  const CLanternixApp* started = nullptr;
  options.createGuiApplication = [&application, &argc, argv, &started] {
    statusOnFatal = started ? started->exitStatus() : 0;
    QuietBrowserEngineConsole();
    UseChineseLanguage();
    handlerBeforeGui = qInstallMessageHandler(EndStartOnFatalMessage);
    application.emplace(argc, argv);
    qInstallMessageHandler(handlerBeforeGui);
    InstallChineseQtTranslations();
  };
  CLanternixApp app(std::move(options));
  started = &app;
  return app.Run();
}

}  // namespace lanternix::app
