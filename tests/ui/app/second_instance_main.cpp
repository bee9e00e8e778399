// The reader program's own entry with a main window factory that makes
// nothing: the hand-over tests start it as a second instance without a
// display. Should it ever become a first instance it ends without a window.
#include <memory>

#include "app/gui/program_main.h"

int main(int argc, char** argv) {
  return lanternix::app::RunProgram(argc, argv, [](lanternix::app::AppContext&, lanternix::app::TrayHost&) {
    return std::unique_ptr<lanternix::app::MainWindowInterface>();
  });
}
