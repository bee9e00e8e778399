// The command table of lanternix-cli. Each command file defines its runner and
// registers it with a static CliCommandRegistration, so adding a command never
// touches the dispatcher.
//
// A runner receives the arguments after the command name and returns the exit
// status: 0 done, 1 could not run (bad file, server down), 2 wrong usage.
// Output is UTF-8.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace lanternix::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

using CliRunner = int (*)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

struct CliCommand {
  std::string name;
  std::string usage;    // e.g. "key ADDRESS"
  std::string summary;  // one line
  CliRunner run;
};

const std::vector<CliCommand>& CliCommands();

struct CliCommandRegistration {
  explicit CliCommandRegistration(CliCommand command);
};

}  // namespace lanternix::cli
