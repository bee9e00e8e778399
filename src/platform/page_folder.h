// The private folder the reader writes its newspaper pages to.
//
// Pages in it are trusted by the reader's browser, so no other user may own or
// reach it: it is "$XDG_RUNTIME_DIR/lanternix" when the session provides that
// per-user folder, else "lanternix-<uid>" in the temporary folder ($TMPDIR,
// else /tmp). The folder is made 0700 and used only when lstat shows a real
// folder (no link) of this user with no access for others; when the fixed name
// fails the check (another user made it first, say), a fresh folder with a
// random name is made beside it and used for the rest of the process.
//
// Any thread; the choice is made once per process.
#pragma once

#include <string>

namespace lanternix::platform {

// The folder, or empty with `error` set when none could be made safe. The
// folder found is kept for the process and checked again on each call.
std::string PrivatePageFolder(std::string* error = nullptr);

// Finds or makes the folder by the rules above, from the environment as it is
// now, without keeping it.
std::string FindPrivatePageFolder(std::string* error = nullptr);

// True when `folder` is a real folder (not a link) of this user with mode 0700
// or narrower.
bool IsPrivateFolder(const std::string& folder);

}  // namespace lanternix::platform
