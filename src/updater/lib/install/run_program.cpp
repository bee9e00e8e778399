/*
 * Builds command lines, splits them into words and starts programs directly with posix_spawn.
 * RunProgram joins path and arguments into one line, which is either recorded for after the
 * restart or split again into the argument vector. QuoteWord and SplitCommandLine must therefore
 * stay inverse to each other. Children that nobody waits for are remembered by id and collected by
 * later RunProgram calls.
 */
#include "updater/lib/install/run_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "updater/lib/install/restart_entries.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace yfb {
namespace {

// Programs started without waiting; reaped on later calls so that they do not
// stay behind as zombies.
std::mutex& StartedMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<pid_t>& StartedPrograms() {
  static std::vector<pid_t> programs;
  return programs;
}

void ReapFinishedPrograms() {
  std::lock_guard lock(StartedMutex());
  auto& programs = StartedPrograms();
  // With WNOHANG waitpid gives 0 while the child still runs, which keeps it listed. Its id (just
  // reaped) or -1 (no longer our child) removes it.
  programs.erase(
      std::remove_if(programs.begin(), programs.end(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
      programs.end());
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < commandLine.size()) {
    while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
    if (at == commandLine.size()) break;
    std::string word;
    bool quoted = false;
    for (; at < commandLine.size() && (quoted || !IsBlank(commandLine[at])); ++at) {
      const char c = commandLine[at];
      // Any other backslash is an ordinary character: a\b stays as it is, while a\"b becomes a"b.
      if (c == '\\' && at + 1 < commandLine.size() && (commandLine[at + 1] == '"' || commandLine[at + 1] == '\\')) {
        word += commandLine[++at];
      } else if (c == '"') {
        // Quotes may open in the middle of a word, and "" alone yields an empty word.
        quoted = !quoted;
      } else {
        word += c;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string QuoteWord(std::string_view word) {
  // An empty word is quoted too, otherwise splitting would lose it.
  if (!word.empty() && word.find_first_of(" \t\"\\") == std::string_view::npos) return std::string(word);
  std::string quoted = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string MakeCommandLine(const std::string& path, const std::string& arguments) {
  std::string line = QuoteWord(path);
  if (!arguments.empty()) line += " " + arguments;
  return line;
}

int SpawnProgram(const std::vector<std::string>& argv, bool wait) {
  if (argv.empty()) return -1;
  std::vector<char*> pointers;
  // The pointers refer to argv's own strings, which outlive the spawn call.
  for (const auto& word : argv) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return -1;
  if (!wait) {
    std::lock_guard lock(StartedMutex());
    StartedPrograms().push_back(pid);
    return pid;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // The exec failing in the child shows as exit status 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RunProgram(const std::string& path, const std::string& arguments, bool afterRestart) {
  if (path.find(".exe") == std::string::npos && path.find(".bat") == std::string::npos) return false;
  const std::string commandLine = MakeCommandLine(path, arguments);
  if (afterRestart) return AddRunOnceProgram(path, commandLine);
  ReapFinishedPrograms();
  return SpawnProgram(SplitCommandLine(commandLine), false) > 0;
}

}  // namespace yfb
