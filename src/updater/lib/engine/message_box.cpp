/*
 * Shows the box through a child process and blocks the calling thread until it ends, trying
 * kdialog only when zenity did not run properly.
 */
#include "updater/lib/engine/message_box.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace yfb {
namespace {

bool RunAndWait(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A signal can interrupt the wait while the box is still open, so it is resumed.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // Status 127 conventionally means the program could not be executed; other exit codes count as
  // shown, which prevents a second box.
  return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

}  // namespace

void ShowMessageBox(void* ownerWindow, const std::string& text, const std::string& caption) {
  if (!ownerWindow) return;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return;
  if (RunAndWait({"zenity", "--info", "--title=" + caption, "--text=" + text})) return;
  RunAndWait({"kdialog", "--title", caption, "--msgbox", text});
}

}  // namespace yfb
