/*
 * Checks the messages by which a second start of the program hands an address to the running one.
 * The frame tests encode messages and decode them from a string buffer, where DecodeFrame takes a
 * complete frame off the front and leaves the rest. The last test runs the real sending side over
 * a socket against ServeOneConnection on a second thread, whose replies decide how far the sender
 * goes.
 */
#include "app/handover_protocol.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "app/instance_lock.h"

namespace lanternix::app {
namespace {

TEST(HandOverFrame, ArrivesWholeFromPiecesAndLeavesTheNextFrame) {
  const std::string first = EncodeFrame(NewChannelRecord("http://example.org/rss"));
  HandOverMessage message;
  for (std::size_t size = 0; size < first.size(); ++size) {
    std::string part = first.substr(0, size);
    ASSERT_EQ(DecodeFrame(part, message), FrameStatus::NeedMore) << size;
  }
  std::string buffer = first + EncodeFrame(RestoreMessage());
  ASSERT_EQ(DecodeFrame(buffer, message), FrameStatus::Complete);
  EXPECT_EQ(message.message, kCopyDataMessage);
  EXPECT_EQ(message.lParam, kNewChannelRecord);
  // The address has 22 characters and the record ends with a zero byte, so the length is 23 and
  // must be given; the constructor would stop at the zero.
  EXPECT_EQ(message.data, std::string("http://example.org/rss\0", 23));
  ASSERT_EQ(DecodeFrame(buffer, message), FrameStatus::Complete);
  EXPECT_EQ(message.message, 0x464u);
  EXPECT_EQ(message.lParam, 0x202u);
  EXPECT_TRUE(buffer.empty());
}

TEST(HandOverFrame, OversizedLengthIsRefusedBeforeItsBytesArrive) {
  HandOverMessage huge{kCopyDataMessage, 0, kNewChannelRecord, std::string(kLongestRecord + 1, 'x')};
  std::string buffer = EncodeFrame(huge).substr(0, 16);
  HandOverMessage message;
  EXPECT_EQ(DecodeFrame(buffer, message), FrameStatus::Invalid);
}

TEST(HandOverFrame, OnlyKindOneRecordsWithTheirZeroCarryAnAddress) {
  struct Case {
    const char* name;
    HandOverMessage message;
    std::optional<std::string> address;
  };
  // The second case has its zero (10 characters and one) and fails by its kind alone; the third
  // has the right kind and fails for the missing zero.
  const Case cases[] = {
      {"kind 1", NewChannelRecord("http://a/b"), "http://a/b"},
      {"other kind", {kCopyDataMessage, 0, 2, std::string("http://a/b\0", 11)}, std::nullopt},
      {"no terminating zero", {kCopyDataMessage, 0, 1, "http://a/b"}, std::nullopt},
      {"empty record", {kCopyDataMessage, 0, 1, ""}, std::nullopt},
      {"restore message", RestoreMessage(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NewChannelAddress(c.message), c.address);
  }
}

// The running instance's side, answering every frame with the reply given for
// it (the last one repeats) and keeping what it received until the peer leaves.
std::vector<HandOverMessage> ServeOneConnection(int listening, std::vector<HandOverReply> replies) {
  std::vector<HandOverMessage> received;
  pollfd waiting{listening, POLLIN, 0};
  // Without a peer within ten seconds the thread ends with nothing received, so the join does not
  // wait forever.
  if (poll(&waiting, 1, 10000) != 1) return received;
  const int fd = accept(listening, nullptr, nullptr);
  if (fd < 0) return received;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string buffer;
  char chunk[256];
  for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, 0)) > 0;) {
    buffer.append(chunk, static_cast<std::size_t>(n));
    HandOverMessage message;
    // One recv may bring part of a frame or several; what is incomplete stays in the buffer for
    // the next round.
    while (DecodeFrame(buffer, message) == FrameStatus::Complete) {
      // The count of frames so far picks the reply, held at the last one. The list must not be
      // empty, or size() - 1 would wrap around.
      const auto reply = static_cast<std::uint32_t>(replies[std::min(received.size(), replies.size() - 1)]);
      received.push_back(message);
      // Without MSG_NOSIGNAL a peer that has already left would end the test process with SIGPIPE.
      send(fd, &reply, sizeof reply, MSG_NOSIGNAL);
    }
  }
  close(fd);
  return received;
}

TEST(HandOverToRunningInstance, AnswerToTheRestoreDecidesWhetherTheAddressIsSent) {
  struct Case {
    const char* name;
    std::vector<HandOverReply> replies;
    HandOverOutcome outcome;
    std::size_t framesSent;
  };
  const Case cases[] = {
      {"window there", {HandOverReply::Handled}, HandOverOutcome::Delivered, 2},
      {"no window yet: the address is dropped", {HandOverReply::NoWindow}, HandOverOutcome::NoWindow, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstanceLock first;
    ASSERT_TRUE(first.Acquire());
    const int listening = first.Listen();
    ASSERT_GE(listening, 0);
    std::vector<HandOverMessage> received;
    std::thread server([&] { received = ServeOneConnection(listening, c.replies); });
    const HandOverOutcome outcome = HandOverToRunningInstance(InstanceLock::SocketFile(), std::string("http://a/b"));
    // The join comes before the checks: the thread writes received, so it may be read here only
    // after the thread has ended.
    server.join();
    close(listening);
    EXPECT_EQ(outcome, c.outcome);
    ASSERT_EQ(received.size(), c.framesSent);
    EXPECT_EQ(received[0].message, kTrayMessage);
    EXPECT_EQ(received[0].lParam, kLeftButtonUp);
    if (c.framesSent > 1) {
      EXPECT_EQ(NewChannelAddress(received[1]), "http://a/b");
    }
  }
}

}  // namespace
}  // namespace lanternix::app
