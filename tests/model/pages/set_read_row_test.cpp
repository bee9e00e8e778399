// Finding the row of a page's SetRead call by key and link.
#include "model/set_read_row.h"

#include <gtest/gtest.h>

namespace lanternix::model {
namespace {

// The result is a position in rows, not the item's index. In the re-sorted list the key 0xFFFF0001
// stands at position 2, and its low part 1 picks the item whose link must equal the given one.
// Both must agree: a key absent from the list finds nothing, and neither does 0x00030001, although
// it is listed and its low part and link would fit.
TEST(SetReadRowTest, FindsTheRowByKeyAndLinkInAnyOrder) {
  RssDoc shown;
  shown.items.resize(3);
  for (int i = 0; i < 3; ++i) shown.items[i].link = "http://h/" + std::to_string(i);
  const std::vector<std::uint32_t> built = {0xFFFF0000u, 0xFFFF0001u, 0xFFFF0002u};
  const std::vector<std::uint32_t> resorted = {0xFFFF0002u, 0xFFFF0000u, 0xFFFF0001u};
  const struct {
    const char* name;
    std::vector<std::uint32_t> rows;
    std::string link;
    std::uint32_t key;
    std::optional<std::size_t> row;
  } cases[] = {
      {"as built", built, "http://h/1", 0xFFFF0001u, 1},
      {"after re-sorting", resorted, "http://h/1", 0xFFFF0001u, 2},
      {"link of another item", resorted, "http://h/2", 0xFFFF0001u, std::nullopt},
      {"stale index", built, "http://h/1", 0xFFFF0007u, std::nullopt},
      {"another channel's row", {0x00030001u}, "http://h/1", 0x00030001u, std::nullopt},
      {"empty list", {}, "http://h/1", 0xFFFF0001u, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindSetReadRow(c.rows, shown, c.link, c.key), c.row);
  }
}

}  // namespace
}  // namespace lanternix::model
