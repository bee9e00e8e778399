/*
 * Turns the program's arguments into a map of switches and derives from it the channel address to
 * add and the action to start with. Parsing is a single pass that remembers the last switch seen;
 * the later functions look only at the finished map.
 */
#include "app/command_line.h"

namespace lanternix::app {

SwitchMap ParseCommandLine(const std::vector<std::string>& arguments) {
  SwitchMap switches;
  std::string pending;
  bool hasPending = false;
  for (const std::string& token : arguments) {
    // The first character alone decides, so a value such as "-5" or "/tmp/x" is taken as a new
    // switch, not as the value of the one before.
    if (!token.empty() && (token[0] == '-' || token[0] == '/')) {
      pending = token.substr(1);
      hasPending = true;
      // Recorded at once, so a switch at the end or directly before another one is still in the
      // map.
      switches[pending] = kSwitchWithoutValue;
    } else if (hasPending) {
      switches[pending] = token;
      hasPending = false;
    }
  }
  return switches;
}

SwitchMap ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return ParseCommandLine(arguments);
}

std::string NormaliseNewChannel(const std::string& address) {
  static const std::string kFeedScheme = "rssfeed://";
  static const std::string kHttp = "http://";
  static const std::string kHttps = "https://";
  std::string result;
  std::size_t start = 0;
  // Copies the text between the matches. With the scheme at position 0 nothing is appended and the
  // search goes on at 10, its length.
  for (std::size_t found; (found = address.find(kFeedScheme, start)) != std::string::npos;
       start = found + kFeedScheme.size())
    result.append(address, start, found - start);
  result.append(address, start, std::string::npos);
  // An https address is taken as it is, as an http one is.
  if (result.compare(0, kHttp.size(), kHttp) != 0 && result.compare(0, kHttps.size(), kHttps) != 0)
    result.insert(0, kHttp);
  return result;
}

std::optional<std::string> NewChannelAddress(const SwitchMap& switches) {
  const auto found = switches.find(kSwitchNewChannel);
  // A switch without a value (a desktop launcher's "%u" with no address) is no
  // address at all, not "http://TRUE".
  if (found == switches.end() || found->second == kSwitchWithoutValue) return std::nullopt;
  return NormaliseNewChannel(found->second);
}

// Presence decides and the value is ignored; when several of these switches are given, the first
// test that matches wins.
StartAction ChooseStartAction(const SwitchMap& switches) {
  if (switches.count(kSwitchRegister)) return StartAction::Register;
  if (switches.count(kSwitchUnregister)) return StartAction::Unregister;
  if (switches.count(kSwitchGetYfbConfig)) return StartAction::GetYfbConfig;
  return StartAction::NormalStart;
}

}  // namespace lanternix::app
