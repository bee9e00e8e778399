// The reader program: the application object runs the start-up and the event
// loop with the main frame as its main window. The exit status is always 0.
#include <unistd.h>

#include <QtGlobal>
#include <cstdlib>

#include "app/gui/program_main.h"
#include "ui/frame/main_frame_factory.h"

int main(int argc, char** argv) {
  // The embedded browser's sandbox cannot run for root and would end the program.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
#ifdef LANTERNIX_HAVE_RESOURCES
  Q_INIT_RESOURCE(lanternix);
#endif
  return lanternix::app::RunProgram(argc, argv,
                                    [](lanternix::app::AppContext& context, lanternix::app::TrayHost& tray) {
                                      return lanternix::ui::CreateMainFrame(context, tray);
                                    });
}
