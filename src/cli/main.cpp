// lanternix-cli: runs one headless command of the reader.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "platform/registry.h"

namespace {

using lanternix::cli::CliCommands;

void PrintHelp(std::ostream& out) {
  out << "lanternix-cli: headless commands of the Lanternix feed reader\n\n"
         "usage: lanternix-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
  // The list comes from the same table that main searches, so a command added there shows up in
  // the help too.
  for (const auto& command : CliCommands()) out << "  " << command.usage << "\n      " << command.summary << "\n";
  out << "\nexit status: 0 done, 1 could not run, 2 wrong usage\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    // Without a command the help goes to stderr and the status is a usage error; when asked for,
    // it goes to stdout with success.
    PrintHelp(std::cerr);
    return lanternix::cli::kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(std::cout);
    return lanternix::cli::kExitOk;
  }
  for (const auto& command : CliCommands()) {
    if (command.name == args[0]) {
      // The command sees only its own arguments: "dump x" reaches run as just "x".
      args.erase(args.begin());
      const int status = command.run(args, std::cout, std::cerr);
      // Trouble with the settings store is never passed over in silence.
      if (auto* store = lanternix::platform::Registry::UserIfOpened()) {
        // Takes notices until none is left. They go to stderr and leave the command's status as it
        // was.
        while (const auto notice = store->TakeNotice())
          std::cerr << "lanternix-cli: " << lanternix::platform::StoreNoticeText(*notice) << "\n";
      }
      return status;
    }
  }
  // Reached only when no command name matched exactly.
  std::cerr << "lanternix-cli: unknown command \"" << args[0] << "\"; see --help\n";
  return lanternix::cli::kExitUsage;
}
