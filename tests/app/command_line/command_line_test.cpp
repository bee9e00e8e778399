/*
 * Checks how command-line words become a map of switches, which start action that map selects, and
 * how the address given with -newchannel is rewritten. Tables of cases are run in loops, with
 * SCOPED_TRACE naming the case in a failure message. In the map a switch without a value holds
 * "TRUE".
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternix::app {
namespace {

// The cases fix the precedence of actions: register over unregister, unregister over getyfbconfig,
// getyfbconfig over a normal start. They also fix that a switch takes only the word directly after
// it, and only if that word is no switch itself: "-title A -title" ends as "TRUE".
TEST(CommandLineTest, SwitchesValuesAndTheStartAction) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    SwitchMap switches;
    StartAction action;
  };
  const Case cases[] = {
      {"nothing", {}, {}, StartAction::NormalStart},
      {"runmini alone", {"-runmini"}, {{"runmini", "TRUE"}}, StartAction::NormalStart},
      {"title followed by two plain tokens",
       {"-title", "阅读器", "ignored"},
       {{"title", "阅读器"}},
       StartAction::NormalStart},
      {"slash switches", {"/runmini", "/title", "T"}, {{"runmini", "TRUE"}, {"title", "T"}}, StartAction::NormalStart},
      {"plain tokens before any switch", {"stray", "-runmini"}, {{"runmini", "TRUE"}}, StartAction::NormalStart},
      {"repeated switch keeps the later value",
       {"-title", "A", "-title", "B"},
       {{"title", "B"}},
       StartAction::NormalStart},
      {"repeated switch without a value", {"-title", "A", "-title"}, {{"title", "TRUE"}}, StartAction::NormalStart},
      {"names are case-sensitive", {"-Register"}, {{"Register", "TRUE"}}, StartAction::NormalStart},
      {"register with unregister registers",
       {"-unregister", "-register"},
       {{"register", "TRUE"}, {"unregister", "TRUE"}},
       StartAction::Register},
      {"unregister beats getyfbconfig",
       {"-getyfbconfig", "/unregister"},
       {{"getyfbconfig", "TRUE"}, {"unregister", "TRUE"}},
       StartAction::Unregister},
      {"getyfbconfig beats a normal start",
       {"-newchannel", "x", "-getyfbconfig"},
       {{"getyfbconfig", "TRUE"}, {"newchannel", "x"}},
       StartAction::GetYfbConfig},
      {"an empty token is a plain token", {"-title", "", "x"}, {{"title", ""}}, StartAction::NormalStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SwitchMap switches = ParseCommandLine(c.arguments);
    // Whole maps are compared, so an entry made from a word that should be dropped fails the case
    // too.
    EXPECT_EQ(switches, c.switches);
    EXPECT_EQ(ChooseStartAction(switches), c.action);
  }
}

TEST(CommandLineTest, TheProgramNameIsNotATokenOfMainsArguments) {
  // The program's path begins with a slash, as a switch may, so reading it as a token would add a
  // second entry to the map.
  const char* argv[] = {"/usr/bin/lanternix", "-newchannel", "rssfeed://news.example/rss.xml"};
  const SwitchMap switches = ParseCommandLine(3, argv);
  EXPECT_EQ(switches.size(), 1u);
  EXPECT_EQ(NewChannelAddress(switches), "http://news.example/rss.xml");
  // A count of 1 covers the program name alone, which leaves no switch and so no address.
  EXPECT_EQ(NewChannelAddress(ParseCommandLine(1, argv)), std::nullopt);
  // A launcher's "-newchannel %u" without an address starts the reader plainly.
  EXPECT_EQ(NewChannelAddress(ParseCommandLine(std::vector<std::string>{"-newchannel"})), std::nullopt);
}

TEST(CommandLineTest, NewChannelAddressesAreNormalised) {
  struct Case {
    const char* given;
    const char* expected;
  };
  const Case cases[] = {
      {"rssfeed://news.example/rss.xml", "http://news.example/rss.xml"},
      {"news.example/rss.xml", "http://news.example/rss.xml"},
      {"http://news.example/rss.xml", "http://news.example/rss.xml"},
      {"HTTP://news.example/rss.xml", "http://HTTP://news.example/rss.xml"},
      {"rssfeed://http://news.example/a?next=rssfeed://b", "http://news.example/a?next=b"},
      {"https://news.example/", "https://news.example/"},
      {"rssfeed://https://news.example/", "https://news.example/"},
      {"", "http://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(NormaliseNewChannel(c.given), c.expected);
  }
}

}  // namespace
}  // namespace lanternix::app
