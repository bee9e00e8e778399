/*
 * Holds both directions of the hand-over format and the second instance's side of the exchange.
 * HandOverToRunningInstance connects, sends the restore frame, waits for its reply, and only then
 * sends the address, if there is one. EncodeFrame and NewChannelRecord build what DecodeFrame and
 * NewChannelAddress take apart. The socket is a byte stream without message borders, so the
 * helpers loop over partial reads and writes, and DecodeFrame works on a buffer that may hold less
 * or more than one frame.
 */
#include "app/handover_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/peer_credentials.h"

namespace lanternix::app {

namespace {

// 16 bytes: message at offset 0, wParam at 4, lParam at 8 and length at 12, the offsets
// DecodeFrame reads.
constexpr std::size_t kHeaderSize = 4 * sizeof(std::uint32_t);
constexpr std::chrono::milliseconds kRestoreAnswerTime{10000};

void PutNumber(std::string& out, std::uint32_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The caller must have checked that four bytes exist at this offset. Copying them avoids an
// unaligned read.
std::uint32_t GetNumber(const std::string& in, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, in.data() + at, sizeof value);
  return value;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Without MSG_NOSIGNAL, a peer that has closed the connection would end this process with
    // SIGPIPE; this way send fails and the caller gets false.
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The timeout limits each wait for more bytes, not the whole read, and a negative one waits
// forever. A peer that closes before size bytes have come gives false.
bool ReadExactly(int fd, char* into, std::size_t size, std::chrono::milliseconds timeout) {
  std::size_t done = 0;
  while (done < size) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, timeout.count() < 0 ? -1 : static_cast<int>(timeout.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = recv(fd, into + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

HandOverMessage RestoreMessage() { return {kTrayMessage, 0, kLeftButtonUp, {}}; }

HandOverMessage NewChannelRecord(const std::string& address) {
  HandOverMessage record{kCopyDataMessage, 0, kNewChannelRecord, address};
  record.data.push_back('\0');
  return record;
}

// NewChannelRecord("ab") becomes 19 bytes: the numbers 0x4A, 0, 1 and 3, then 'a', 'b' and the
// zero, which the length counts.
std::string EncodeFrame(const HandOverMessage& message) {
  std::string frame;
  PutNumber(frame, message.message);
  PutNumber(frame, message.wParam);
  PutNumber(frame, message.lParam);
  PutNumber(frame, static_cast<std::uint32_t>(message.data.size()));
  frame += message.data;
  return frame;
}

FrameStatus DecodeFrame(std::string& buffer, HandOverMessage& message) {
  if (buffer.size() < kHeaderSize) return FrameStatus::NeedMore;
  const std::uint32_t length = GetNumber(buffer, 12);
  // The length is judged as soon as the header is there, so an oversized frame is refused without
  // collecting its data. Unless the result is Complete, buffer and message stay unchanged.
  if (length > kLongestRecord) return FrameStatus::Invalid;
  if (buffer.size() < kHeaderSize + length) return FrameStatus::NeedMore;
  message.message = GetNumber(buffer, 0);
  message.wParam = GetNumber(buffer, 4);
  message.lParam = GetNumber(buffer, 8);
  message.data.assign(buffer, kHeaderSize, length);
  // Bytes after the frame stay for the next call: 25 buffered bytes with a 19-byte frame leave 6.
  buffer.erase(0, kHeaderSize + length);
  return FrameStatus::Complete;
}

std::optional<std::string> NewChannelAddress(const HandOverMessage& message) {
  if (message.message != kCopyDataMessage || message.lParam != kNewChannelRecord) {
    return std::nullopt;
  }
  if (message.data.empty() || message.data.back() != '\0') return std::nullopt;
  // The address ends at the first zero, so "a\0b\0" gives "a". A lone zero gives an empty address,
  // not nullopt.
  return message.data.substr(0, message.data.find('\0'));
}

HandOverConnection::~HandOverConnection() {
  if (fd_ >= 0) close(fd_);
}

bool HandOverConnection::Connect(const std::filesystem::path& socketFile) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socketFile.string();
  // An exact fit is refused too, as the terminating zero needs a byte.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  int result;
  do {
    result = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result < 0 && errno == EINTR);
  // The peer's user is checked before anything is sent. Resetting fd_ makes a later Send return
  // nullopt and keeps the destructor from closing the number twice.
  if (result < 0 || !PeerIsSameUser(fd_)) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

std::optional<HandOverReply> HandOverConnection::Send(const HandOverMessage& message,
                                                      std::chrono::milliseconds timeout) {
  if (fd_ < 0 || !WriteAll(fd_, EncodeFrame(message))) return std::nullopt;
  std::uint32_t reply = 0;
  if (!ReadExactly(fd_, reinterpret_cast<char*>(&reply), sizeof reply, timeout)) {
    return std::nullopt;
  }
  return static_cast<HandOverReply>(reply);
}

HandOverOutcome HandOverToRunningInstance(const std::filesystem::path& socketFile,
                                          const std::optional<std::string>& address) {
  HandOverConnection connection;
  if (!connection.Connect(socketFile)) return HandOverOutcome::NotListening;
  const auto restored = connection.Send(RestoreMessage(), kRestoreAnswerTime);
  if (!restored) return HandOverOutcome::Failed;
  // Without a main window the address is not sent at all.
  if (*restored == HandOverReply::NoWindow) return HandOverOutcome::NoWindow;
  if (address) {
    // The negative timeout lets the running instance take as long as it needs to answer the
    // record; the restore message has a limit of ten seconds.
    const auto delivered = connection.Send(NewChannelRecord(*address), std::chrono::milliseconds(-1));
    if (!delivered) return HandOverOutcome::Failed;
  }
  return HandOverOutcome::Delivered;
}

std::string HandOverFailureText(const std::optional<std::string>& address) {
  if (!address) return "无法联系正在运行的拓鲁羽帆宝阅读器，请稍后再试。";
  return "无法把频道地址交给正在运行的拓鲁羽帆宝阅读器，请稍后再试：\n" + *address;
}

}  // namespace lanternix::app
