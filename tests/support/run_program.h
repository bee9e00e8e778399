// Runs a program for a test through the shell and collects what it printed and
// its exit status. Every argument is quoted for the shell, so addresses, paths
// with blanks, quotes or '$' reach the program exactly as given. Blocks until
// the program ends; any thread may call it.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace lanternix::testing {

struct ProgramRun {
  int status = -1;  // exit status; -1 when the program could not run or was killed
  std::string output;
};

// What becomes of the program's standard error.
enum class ErrorOutput { Discard, Collect };

// One shell word that stands for exactly the text given.
inline std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs argv[0] with the other entries as its arguments.
inline ProgramRun RunProgram(const std::vector<std::string>& argv, ErrorOutput errors = ErrorOutput::Discard) {
  std::string command;
  for (const auto& arg : argv) command += (command.empty() ? "" : " ") + ShellQuote(arg);
  command += errors == ErrorOutput::Collect ? " 2>&1" : " 2>/dev/null";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

#ifdef LANTERNIX_BIN_DIR
// Runs the built lanternix-cli with the arguments.
inline ProgramRun RunCli(const std::vector<std::string>& args, ErrorOutput errors = ErrorOutput::Discard) {
  std::vector<std::string> argv = {std::string(LANTERNIX_BIN_DIR) + "/lanternix-cli"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, errors);
}
#endif

}  // namespace lanternix::testing
