/*
 * Asks the kernel who is at the other end of the socket; a failed or short answer counts as
 * another user.
 */
#include "app/peer_credentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace lanternix::app {

bool PeerIsSameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
    return false;
  }
  return peer.uid == getuid();
}

}  // namespace lanternix::app
