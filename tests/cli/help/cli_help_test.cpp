// Runs the real lanternix-cli program and checks its help and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct CliRun {
  int status = -1;
  std::string output;
};

// Runs the tool with the arguments (already shell-safe) and collects stdout.
CliRun RunCli(const std::string& arguments) {
  const std::string command = std::string(LANTERNIX_BIN_DIR) + "/lanternix-cli " + arguments + " 2>/dev/null";
  CliRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(CliHelpTest, HelpListsTheCommandsAndExitsZero) {
  for (const char* option : {"--help", "-h", "help"}) {
    SCOPED_TRACE(option);
    const CliRun run = RunCli(option);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("usage: lanternix-cli COMMAND"), std::string::npos);
    EXPECT_NE(run.output.find("commands:"), std::string::npos);
    EXPECT_NE(run.output.find("exit status"), std::string::npos);
  }
}

TEST(CliHelpTest, WrongUsageExitsTwo) {
  struct Case {
    const char* name;
    const char* arguments;
  };
  const Case cases[] = {{"unknown command", "no-such-command"}, {"no command", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = RunCli(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.output.empty()) << "errors go to standard error";
  }
}

}  // namespace
