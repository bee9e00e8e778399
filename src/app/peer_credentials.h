// The check that the other end of a local socket runs as the same user.
#pragma once

namespace lanternix::app {

// True when the peer of the connected Unix socket fd has this process's uid.
bool PeerIsSameUser(int fd);

}  // namespace lanternix::app
