#include "app/handover_protocol.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lanternix::app
