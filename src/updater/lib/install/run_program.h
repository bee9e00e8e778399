// Starting an installed program, now or at the next log-in, without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yfb {

// The path must contain ".exe" or ".bat" (case-sensitive, anywhere), otherwise
// false. The command line is the path (quoted when it holds blanks or quotes)
// followed by the arguments when there are any. afterRestart: records it under
// RunOnce as "run<path>" (restart_entries.h). Otherwise starts it with
// posix_spawn (argv from SplitCommandLine, the caller's environment) and does
// not wait for it; finished programs are reaped on later calls. Any thread.
bool RunProgram(const std::string& path, const std::string& arguments, bool afterRestart);

// The command line of RunProgram.
std::string MakeCommandLine(const std::string& path, const std::string& arguments);

// Words separated by blanks; double quotes group blanks into a word, and a
// backslash before a double quote or a backslash takes it literally.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Quotes a word when it holds blanks, quotes or backslashes before quotes (so
// SplitCommandLine gives it back), otherwise returns it as it is.
std::string QuoteWord(std::string_view word);

// Starts argv[0] with its arguments; the child's id, or -1. wait: waits for it
// and gives its exit status instead (-1 when it could not run).
int SpawnProgram(const std::vector<std::string>& argv, bool wait);

}  // namespace yfb
