// Deletes a file or a whole folder tree.
#pragma once

#include <string>

namespace yfb {

// A path with a "." anywhere is taken for a file and deleted. Otherwise every
// entry of the folder is deleted (sub-folders emptied first; read-only files
// made writable first; symbolic links deleted, never followed; sockets, pipes
// and devices left alone) and the folder removed. True when every deletion and
// removal succeeded. Any thread.
bool DeleteAFolderTree(const std::string& path);

}  // namespace yfb
