// Runs the real lanternix-cli program and checks its help and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace {

using lanternix::testing::ProgramRun;
using lanternix::testing::RunCli;

TEST(CliHelpTest, HelpListsTheCommandsAndExitsZero) {
  // All three spellings must give the same help on standard output with status 0, since help that
  // was asked for is not an error.
  for (const char* option : {"--help", "-h", "help"}) {
    SCOPED_TRACE(option);
    const ProgramRun run = RunCli({option});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("usage: lanternix-cli COMMAND"), std::string::npos);
    EXPECT_NE(run.output.find("commands:"), std::string::npos);
    EXPECT_NE(run.output.find("exit status"), std::string::npos);
  }
}

TEST(CliHelpTest, WrongUsageExitsTwo) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  // The second row passes an empty argument list: starting the program bare counts as wrong usage,
  // not as a request for help.
  const Case cases[] = {{"unknown command", {"no-such-command"}}, {"no command", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunCli(c.arguments);
    EXPECT_EQ(run.status, 2);
    // Output stays empty on an error, so a script that reads it cannot mistake a message for data.
    EXPECT_TRUE(run.output.empty()) << "errors go to standard error";
  }
}

}  // namespace
