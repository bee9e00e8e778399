// yfbupdate-runner: started at log-in through its autostart entry, carries out
// the work the updater library left for the next restart.
//   yfbupdate-runner                   carry out and clear the deferred work
//   yfbupdate-runner --register FILE   register a component server now
// Exit status 0 when everything was done.
#include <cstring>

#include "updater/lib/install/register_server.h"
#include "updater/runner/deferred_work.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--register") == 0) {
    return yfb::CallRegistrationEntry(argv[2], true) ? 0 : 1;
  }
  if (argc != 1) return 2;
  return yfb::runner::CarryOutDeferredWork() ? 0 : 1;
}
