#include "cli/cli_command.h"

#include <algorithm>

namespace lanternix::cli {
namespace {

// Function-local so that registrations from other files' static objects always
// find the table constructed.
std::vector<CliCommand>& Table() {
  static std::vector<CliCommand> table;
  return table;
}

}  // namespace

const std::vector<CliCommand>& CliCommands() {
  std::sort(Table().begin(), Table().end(), [](const CliCommand& a, const CliCommand& b) { return a.name < b.name; });
  return Table();
}

CliCommandRegistration::CliCommandRegistration(CliCommand command) { Table().push_back(std::move(command)); }

}  // namespace lanternix::cli
