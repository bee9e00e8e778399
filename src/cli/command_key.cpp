// lanternix-cli key ADDRESS: the data-file name of a feed address.
#include <ostream>

#include "cli/cli_command.h"
#include "model/data_file_key.h"
#include "platform/codepage.h"

namespace lanternix::cli {
namespace {

int RunKey(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: lanternix-cli key ADDRESS\n";
    return kExitUsage;
  }
  // The key is built from the code-page bytes, as the reader holds addresses.
  out << model::DataFileKey(platform::Utf8ToCodePage(args[0])) << "\n";
  return kExitOk;
}

const CliCommandRegistration kRegistration{
    {"key", "key ADDRESS", "print the data-file name of a feed address", &RunKey}};

}  // namespace
}  // namespace lanternix::cli
