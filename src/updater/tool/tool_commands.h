// yfbtool: the tool of release makers (keys, manifests, pieces, hashes) and for
// driving YFBUpdate.so by hand. Each command takes its words after the command
// name and returns the process's exit status; messages go to stdout/stderr.
#pragma once

#include <string>
#include <vector>

namespace yfb::tool {

using Arguments = std::vector<std::string>;

int Keygen(const Arguments& args);
int Trust(const Arguments& args);
int Encode(const Arguments& args);
int Decode(const Arguments& args);
int Sign(const Arguments& args);
int Split(const Arguments& args);
int Hash(const Arguments& args);

// These load YFBUpdate.so from the tool's own folder; the exit status is the
// operation's result code (update, uninstall, repair) or 0/1 (info, cancel-restart).
int Update(const Arguments& args);
int Uninstall(const Arguments& args);
int Repair(const Arguments& args);
int Info(const Arguments& args);
int CancelRestart(const Arguments& args);

}  // namespace yfb::tool
