#include "model/data_file_key.h"

#include <gtest/gtest.h>

namespace lanternix::model {
namespace {

TEST(DataFileKeyTest, FollowsTheSixStepsExactly) {
  const struct {
    std::string address;
    std::string key;
  } cases[] = {
      {"http://news/feed.xml", "newsfeed"},
      {"http://photo/a.xml", "otoa"},  // p and h of "photo" belong to the leading set
      {"HTTP://News/Feed.XML", "newsfeed"},
      {"https://a.b/c", "sabc"},  // s is not in the leading set; dots and slashes dropped
      {"http://x.com/rss?id=1&t=2", "xcomrssid1t2"},
      {"http://x/a b", "xa+b"},
      {"http://x/\xD0\xC2", "x%D0%C2"},  // 新 in the code page
      {"http://x/a-b_c~%", "xa%2Db%5Fc%7E%25"},
      {"http://x/*?\"<>|\\:", "x"},
      {"http://lmxa.xml", "lmxa"},  // the trailing set stops at the first other character
      {"http://", ""},
      {"xml", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(DataFileKey(c.address), c.key);
  }
}

// A file name holds at most 255 bytes: longer keys keep their last 255 characters.
TEST(DataFileKeyTest, KeepsOnlyTheLast255Characters) {
  std::string address = "http://a/";
  for (int i = 0; i < 100; ++i) address += "\xD0\xC2";  // 600 characters once encoded
  address += "ends";
  const std::string key = DataFileKey(address);
  ASSERT_EQ(key.size(), 255u);
  EXPECT_EQ(key.substr(key.size() - 10), "%D0%C2ends");
  EXPECT_EQ(key.substr(0, 4), "D0%C");  // cut inside an escape, as the rule says

  EXPECT_EQ(DataFileKey("http://q/" + std::string(255, 'z')), std::string(255, 'z'));
  EXPECT_EQ(DataFileKey("http://q/" + std::string(256, 'z')), std::string(255, 'z'));
}

}  // namespace
}  // namespace lanternix::model
