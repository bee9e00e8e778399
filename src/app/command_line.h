// The reader's command line: the switch map, the newchannel address and the
// start action chosen from the switches.
//
// Grammar: a token starting with '-' or '/' is a switch named by the rest of
// the token, recorded with the value "TRUE" and made the pending switch; the
// next plain token becomes its value and ends the pending state; further plain
// tokens are ignored until the next switch. A repeated switch keeps its later
// value. Names compare case-sensitively. Pure functions, any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lanternix::app {

using SwitchMap = std::map<std::string, std::string>;

inline constexpr const char* kSwitchRunMini = "runmini";
inline constexpr const char* kSwitchTitle = "title";
inline constexpr const char* kSwitchNewChannel = "newchannel";
inline constexpr const char* kSwitchGetYfbConfig = "getyfbconfig";
inline constexpr const char* kSwitchRegister = "register";
// The value of a switch given without one.
inline constexpr const char* kSwitchWithoutValue = "TRUE";
inline constexpr const char* kSwitchUnregister = "unregister";

// arguments: the tokens after the program name.
SwitchMap ParseCommandLine(const std::vector<std::string>& arguments);
// The same from main's argc/argv (argv[0], the program, is skipped).
SwitchMap ParseCommandLine(int argc, const char* const* argv);

// Removes every "rssfeed://" and puts "http://" in front unless the text
// already begins with it (case-sensitive).
std::string NormaliseNewChannel(const std::string& address);

// The normalised newchannel address when the switch was given.
std::optional<std::string> NewChannelAddress(const SwitchMap& switches);

enum class StartAction { Register, Unregister, GetYfbConfig, NormalStart };

// register > unregister > getyfbconfig > normal start.
StartAction ChooseStartAction(const SwitchMap& switches);

}  // namespace lanternix::app
