// lanternix-cli date TEXT: the display form of a feed date, as the item list
// shows it. Several arguments are joined with blanks, so the date may be given
// unquoted.
#include <ostream>

#include "cli/cli_command.h"
#include "fetch/feed_date.h"
#include "platform/codepage.h"

namespace lanternix::cli {
namespace {

int RunDate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "usage: lanternix-cli date TEXT\n";
    return kExitUsage;
  }
  std::string text = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) text += " " + args[i];
  out << platform::CodePageToUtf8(fetch::FormatFeedDate(platform::Utf8ToCodePage(text))) << "\n";
  return kExitOk;
}

const CliCommandRegistration kRegistration{
    {"date", "date TEXT", "print a feed date in the display form %Y/%m/%d %H:%M", &RunDate}};

}  // namespace
}  // namespace lanternix::cli
