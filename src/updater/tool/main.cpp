/*
 * Looks the first word up in a table of commands, calls the match with the remaining words and
 * returns its status. A missing or unknown command prints the usage text and gives 2. Notices of
 * the settings store are printed after the command and leave its status unchanged.
 */
#include <cstdio>
#include <map>

#include "platform/registry.h"
#include "updater/tool/tool_commands.h"

namespace {

constexpr const char* kUsage =
    "usage: yfbtool COMMAND ...\n"
    "  keygen PUB SEC            make a signing key pair (base64 files)\n"
    "  trust PUB                 trust PUB for updates on this machine\n"
    "  encode IN OUT             encode a manifest\n"
    "  decode IN OUT             decode a manifest\n"
    "  sign MANIFEST SEC         write MANIFEST.sig\n"
    "  split FILE PIECESIZE      write FILE0, FILE1, ...\n"
    "  hash FILE                 print the sha256 of FILE\n"
    "  update DIR ADDRESS [--sync] [--client N] [--force]\n"
    "  uninstall DIR ADDRESS\n"
    "  repair DIR ADDRESS FILE\n"
    "  info KIND DIR ADDRESS     0 description, 1 version, 2 package count\n"
    "  cancel-restart            cancel the work left for the next log-in\n";

}  // namespace

int main(int argc, char** argv) {
  using Command = int (*)(const yfb::tool::Arguments&);
  // A new command needs an entry here and a line in kUsage; nothing ties the two together.
  const std::map<std::string, Command> commands = {
      {"keygen", &yfb::tool::Keygen}, {"trust", &yfb::tool::Trust},   {"encode", &yfb::tool::Encode},
      {"decode", &yfb::tool::Decode}, {"sign", &yfb::tool::Sign},     {"split", &yfb::tool::Split},
      {"hash", &yfb::tool::Hash},     {"update", &yfb::tool::Update}, {"uninstall", &yfb::tool::Uninstall},
      {"repair", &yfb::tool::Repair}, {"info", &yfb::tool::Info},     {"cancel-restart", &yfb::tool::CancelRestart}};
  if (argc < 2 || !commands.count(argv[1])) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Skips the program and command names: "yfbtool hash f" passes just "f". With argc at least 2
  // the range is valid, and empty when no words follow.
  const int status = commands.at(argv[1])(yfb::tool::Arguments(argv + 2, argv + argc));
  // Trouble with the settings store is never passed over in silence.
  if (auto* store = lanternix::platform::Registry::UserIfOpened()) {
    // Several notices may be waiting, so they are taken until none is left.
    while (const auto notice = store->TakeNotice())
      std::fprintf(stderr, "yfbtool: %s\n", lanternix::platform::StoreNoticeText(*notice).c_str());
  }
  return status;
}
