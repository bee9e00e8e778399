#include "ui/tools/channel_address.h"

#include <gtest/gtest.h>

#include "model/data_file_locks.h"

namespace lanternix::ui {
namespace {

TEST(ChannelAddressTest, WebAddressesAndCompletion) {
  struct Case {
    const char* text;
    bool web;
    const char* completed;
  } cases[] = {
      {"http://a.test/rss", true, "http://a.test/rss"}, {"https://a.test/rss", true, "https://a.test/rss"},
      {"a.test/rss", false, "http://a.test/rss"},       {"HTTP://a.test/rss", false, "http://HTTP://a.test/rss"},
      {"httpx.test/rss", false, "httpx.test/rss"},  // begins with the four letters
      {"ftp://a.test/", false, "http://ftp://a.test/"}, {"", false, "http://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsWebAddress(c.text), c.web);
    EXPECT_EQ(CompleteAddress(c.text), c.completed);
  }
  EXPECT_EQ(TrimBlanks(" \t http://a.test/ \r\n"), "http://a.test/");
  EXPECT_EQ(TrimBlanks(" \n "), "");
}

TEST(ChannelAddressTest, OnlyLiveChannelsAreFoundByTheirExactLink) {
  model::ChannelList list;
  model::ChannelInfo record;
  record.link = "http://a.test/rss";
  // Both records carry the same link and the first one is removed, so the expected result 1 shows
  // that the search passes over record 0 and that removal doesn't renumber the rest.
  const model::NodeId gone = list.AppendChannel(record);
  list.AppendChannel(record);
  model::DataFileLocks lock;
  list.RemoveSubtree(gone, false, lock);
  EXPECT_EQ(FindLiveChannel(list, "http://a.test/rss"), 1);
  EXPECT_EQ(FindLiveChannel(list, "a.test/rss"), -1);
  EXPECT_EQ(FindLiveChannel(list, "http://a.test/rss/"), -1);
}

}  // namespace
}  // namespace lanternix::ui
