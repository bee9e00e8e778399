// The hand-over between a second start of the reader and the running one, over
// the per-user socket of the single-instance rule (see instance_lock.h).
//
// Wire format, host byte order (both ends run on the same machine): a frame is
// four 32-bit numbers, message, wParam, lParam (for a copy-data record: its
// kind) and length, followed by length bytes. Each frame is answered by one
// 32-bit HandOverReply. The second instance sends the restore message and, with
// newchannel, the copy-data record of kind 1 whose bytes are the normalised
// address and its terminating zero; each send waits for its answer. The first
// answers a record once it has taken the address (the wizard opens after), so
// the second instance ends while the wizard is still open.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lanternix::app {

inline constexpr std::uint32_t kTrayMessage = 0x464;     // WM_USER+100: tray callback / restore
inline constexpr std::uint32_t kCopyDataMessage = 0x4A;  // WM_COPYDATA
inline constexpr std::uint32_t kLeftButtonUp = 0x202;
inline constexpr std::uint32_t kRightButtonDown = 0x204;
inline constexpr std::uint32_t kNewChannelRecord = 1;
// Larger frames are refused: an address never comes near this.
inline constexpr std::uint32_t kLongestRecord = 64 * 1024;

// The running instance's bounds on hand-over connections (see
// gui/handover_server.h); tests make them short.
struct HandOverLimits {
  std::chrono::milliseconds idleTimeout{5000};  // a connection that sends nothing is dropped
  std::size_t mostWaitingConnections = 16;      // those whose handler is not running
};

struct HandOverMessage {
  std::uint32_t message = 0;
  std::uint32_t wParam = 0;
  std::uint32_t lParam = 0;  // the record kind for kCopyDataMessage
  std::string data;
};

enum class HandOverReply : std::uint32_t {
  Handled = 0,
  NoWindow = 1,  // the running instance has no main window (yet)
  Ignored = 2,   // unknown message or record kind
};

HandOverMessage RestoreMessage();
HandOverMessage NewChannelRecord(const std::string& address);

std::string EncodeFrame(const HandOverMessage& message);

enum class FrameStatus { NeedMore, Complete, Invalid };
// Takes one complete frame from the front of buffer. Invalid: the length is
// above kLongestRecord (the connection should be dropped).
FrameStatus DecodeFrame(std::string& buffer, HandOverMessage& message);

// The address of a copy-data record of kind 1 whose length counts the
// terminating zero; nullopt for any other record.
std::optional<std::string> NewChannelAddress(const HandOverMessage& message);

// One connection of the second instance to the running one.
class HandOverConnection {
 public:
  HandOverConnection() = default;
  ~HandOverConnection();
  HandOverConnection(const HandOverConnection&) = delete;
  HandOverConnection& operator=(const HandOverConnection&) = delete;

  bool Connect(const std::filesystem::path& socketFile);
  // Sends a frame and waits for its answer (forever when timeout is negative).
  // nullopt: the peer went away, did not answer in time, or is another user.
  std::optional<HandOverReply> Send(const HandOverMessage& message, std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};

// NotListening: nothing accepts on the socket (the first instance is still
// starting). Failed: the running instance took the connection but the exchange
// broke off, so the request was not delivered.
enum class HandOverOutcome { Delivered, NoWindow, NotListening, Failed };

// The second instance's part: restore, then the address when given. The
// restore answer is awaited for a few seconds; the record's without limit.
HandOverOutcome HandOverToRunningInstance(const std::filesystem::path& socketFile,
                                          const std::optional<std::string>& address);

// The text (UTF-8) a second instance tells its user when the hand-over failed.
std::string HandOverFailureText(const std::optional<std::string>& address);

}  // namespace lanternix::app
