/*
 * Exercises the channel list in memory: labels, unique group names, and inserting, moving, copying
 * and removing nodes. The list is a tree of nodes beside a table of channel records, and the tests
 * check that the two agree: Payload leads from a channel's node to its record index, and the
 * record's item leads back to the node. An index stays the same when nodes are moved, and removal
 * only marks the slot. Just the removal case needs data files, and so the folder fixture and the
 * locks.
 */
#include "model/channel_list.h"

#include <gtest/gtest.h>

#include <mutex>

#include "../program_folder.h"
#include "model/data_file.h"

namespace lanternix::model {
namespace {

using testing::ProgramFolderTest;

// Unread comes before all, as in the label "n(3/20)"; SetCounts takes them the other way round.
ChannelInfo Channel(std::string name, std::string link = "http://x/", int unread = 0, int all = 0) {
  ChannelInfo record;
  record.name = std::move(name);
  record.link = std::move(link);
  record.UnReadNewsNum = unread;
  record.AllNewsNum = all;
  return record;
}

// Gives the direct children only, in sibling order, so a nested group shows up as its own label
// without its contents.
std::vector<std::string> Labels(const ChannelList& list, NodeId parent = kTopLevel) {
  std::vector<std::string> labels;
  for (NodeId node : list.Children(parent)) labels.push_back(list.Label(node));
  return labels;
}

TEST(ChannelLabelTest, NameUnreadAndTotal) {
  EXPECT_EQ(ChannelLabel(Channel("\xBF\xC6\xBC\xBC", "", 3, 20)), "\xBF\xC6\xBC\xBC(3/20)");  // 科技(3/20)
  // A negative count is printed as it stands, not raised to 0.
  EXPECT_EQ(ChannelLabel(Channel("", "", -1, 0)), "(-1/0)");
}

// The siblings are compared once, from first to last, and each match moves the candidate on to the
// next number. With "A", "A(1)" the candidate goes from A to A(1) to A(2). With "A(1)", "A" the
// first does not match A, the second turns it into A(1), and nothing looks back, so that name then
// occurs twice.
TEST(MakeUniqueGroupNameTest, OnePassOverTheSiblingsInOrder) {
  const struct {
    const char* name;
    std::vector<std::string> siblings;  // groups, except "ch:" entries, which are channels
    std::string requested;
    std::string unique;
  } cases[] = {
      {"no clash", {"B"}, "A", "A"},
      {"one clash", {"A"}, "A", "A(1)"},
      {"two equal siblings (a loaded file) give (1)", {"A", "A"}, "A", "A(1)"},
      {"A then A(1)", {"A", "A(1)"}, "A", "A(2)"},
      {"A(1) then A: no restart", {"A(1)", "A"}, "A", "A(1)"},
      {"channels compare by full label", {"ch:A"}, "A(0/0)", "A(0/0)(1)"},
      {"bare channel name is no clash", {"ch:A"}, "A", "A"},
      {"byte for byte", {"a"}, "A", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelList list;
    const NodeId parent = list.AddGroup("parent", false);
    for (const auto& sibling : c.siblings) {
      // The prefix is cut off before the channel is made, so "ch:A" gets the label "A(0/0)".
      if (sibling.rfind("ch:", 0) == 0)
        list.AppendChannel(Channel(sibling.substr(3)), parent);
      else
        list.AddGroup(sibling, false, parent);
    }
    EXPECT_EQ(list.MakeUniqueGroupName(c.requested, parent), c.unique);
    // Asking for the name must leave the list unchanged, since this call, which does add the
    // group, has to arrive at the same one.
    EXPECT_EQ(list.Label(list.AddGroup(c.requested, true, parent)), c.unique);
  }
}

TEST(ChannelListTest, InsertAfterPositionsAndStableIndices) {
  ChannelList list;
  const NodeId group = list.AddGroup("G", false);
  const NodeId a = list.AppendChannel(Channel("a"), group);
  const NodeId c = list.AppendChannel(Channel("c"), group, a);
  // "b" goes directly after "a" and so pushes "c" back. The records keep the order of creation
  // instead: a is 0, c is 1, b is 2 and first is 3.
  list.AppendChannel(Channel("b"), group, a);
  list.AppendChannel(Channel("first"), group, kInsertFirst);
  EXPECT_EQ(Labels(list, group), (std::vector<std::string>{"first(0/0)", "a(0/0)", "b(0/0)", "c(0/0)"}));
  EXPECT_EQ(list.Payload(c), 1);
  EXPECT_EQ(list.Record(1).item, c);
  EXPECT_EQ(list.Payload(group), kGroupPayload);
  EXPECT_FALSE(list.IsOpen(group));
  EXPECT_FALSE(list.IsBold(a));
  // A channel cannot be a parent. The refused call must not use up a record slot either, so the
  // count stays at 4.
  EXPECT_EQ(list.AppendChannel(Channel("under a channel"), a), kNoNode);
  EXPECT_EQ(list.RecordCount(), 4);
}

TEST(ChannelListTest, SetCountsUpdatesLabelAndBold) {
  ChannelList list;
  const NodeId node = list.AppendChannel(Channel("n"));
  // The first argument is the record index, not the node id.
  list.SetCounts(0, 20, 3);
  EXPECT_EQ(list.Label(node), "n(3/20)");
  EXPECT_TRUE(list.IsBold(node));
  list.SetCounts(0, 20, 0);
  EXPECT_FALSE(list.IsBold(node));
}

TEST(ChannelListTest, MoveCarriesTheSubtreeAndRefusesItsOwnSubtree) {
  ChannelList list;
  const NodeId outer = list.AddGroup("outer", false);
  const NodeId inner = list.AddGroup("inner", false, outer);
  const NodeId leaf = list.AppendChannel(Channel("leaf"), inner);
  const NodeId other = list.AddGroup("other", false);
  // This second "inner" is there to clash with the group moved in below.
  list.AddGroup("inner", false, other);
  list.SetOpen(inner, true);
  list.SetBold(leaf, true);

  // A node placed under itself or its own descendant would cut the whole subtree off from the top
  // level, so all three moves must fail and change nothing.
  EXPECT_FALSE(list.MoveNode(outer, outer));
  EXPECT_FALSE(list.MoveNode(outer, inner));
  EXPECT_FALSE(list.MoveNode(outer, leaf));
  EXPECT_EQ(list.Children(kTopLevel), (std::vector<NodeId>{outer, other}));

  // The move keeps the node's id, children, open state and bold mark; only its label changes, to
  // "inner(1)", because of the clash.
  ASSERT_TRUE(list.MoveNode(inner, other, kInsertFirst));
  EXPECT_EQ(Labels(list, other), (std::vector<std::string>{"inner(1)", "inner"}));
  EXPECT_TRUE(list.Children(outer).empty());
  EXPECT_EQ(list.Children(inner), std::vector<NodeId>{leaf});
  EXPECT_EQ(list.Parent(inner), other);
  EXPECT_TRUE(list.IsOpen(inner));
  EXPECT_TRUE(list.IsBold(leaf));
  EXPECT_EQ(list.Record(0).item, leaf);

  // Reordering among the same siblings keeps the name: the node itself is excluded.
  ASSERT_TRUE(list.MoveNode(inner, other));
  // Without a position the node goes last. Had it been compared with itself, its name would have
  // become "inner(1)(1)".
  EXPECT_EQ(Labels(list, other), (std::vector<std::string>{"inner", "inner(1)"}));
}

TEST(ChannelListTest, CopyTakesRecordsWholeIntoNewSlotsAndMakesGroupsUnique) {
  ChannelList source;
  const NodeId group = source.AddGroup("G", false);
  source.SetOpen(group, true);
  ChannelInfo record = Channel("c", "http://c/", 2, 9);
  record.TTU = 15;
  record.MaxNewsNum = 30;
  record.Selected = 1;
  record.NewCount = 4;
  source.AppendChannel(record, group);
  source.AddGroup("empty", false, group);

  ChannelList target;
  target.AppendChannel(Channel("existing"));
  target.AddGroup("G", false);
  // Only the copied group meets a sibling of the same name, so it becomes "G(1)" while its
  // contents keep their labels.
  const NodeId copy = target.CopySubtree(source, group);
  ASSERT_NE(copy, kNoNode);
  EXPECT_EQ(target.Label(copy), "G(1)");
  EXPECT_TRUE(target.IsOpen(copy));
  EXPECT_EQ(Labels(target, copy), (std::vector<std::string>{"c(2/9)", "empty"}));
  ASSERT_EQ(target.RecordCount(), 2);
  const ChannelInfo& copied = target.Record(1);
  EXPECT_EQ(copied.link, "http://c/");
  EXPECT_EQ(copied.TTU, 15);
  EXPECT_EQ(copied.MaxNewsNum, 30);
  EXPECT_EQ(copied.Selected, 1);
  // The one field set above that is not carried over: the source has 4, the copy starts at 0.
  EXPECT_EQ(copied.NewCount, 0);
  // The copied record must point to the node in the target, not to the one it had in the source.
  EXPECT_EQ(copied.item, target.Children(copy)[0]);
  EXPECT_EQ(source.RecordCount(), 1);
}

// config.xml holds kMaxChannelListDepth levels; a deeper list could never be
// saved again.
TEST(ChannelListTest, MovesAndCopiesThatWouldNestTooDeeplyAreRefused) {
  ChannelList list;
  NodeId deepest = kTopLevel;
  // Makes one group fewer than the depth limit, each inside the last, so a child of deepest sits
  // exactly on the limit.
  for (int level = 1; level < kMaxChannelListDepth; ++level) deepest = list.AddGroup("d", false, deepest);
  const NodeId channel = list.AppendChannel(Channel("c"));
  const NodeId two = list.AddGroup("two", false);
  list.AddGroup("inner", false, two);

  EXPECT_TRUE(list.MoveNode(channel, deepest));  // reaches the deepest level
  // "two" itself would fit, but its child "inner" would not: the height of the whole subtree
  // counts, not just the node moved.
  EXPECT_FALSE(list.MoveNode(two, deepest));     // one level beyond it
  EXPECT_EQ(list.Parent(two), kTopLevel);

  ChannelList source;
  const NodeId flat = source.AppendChannel(Channel("s"));
  const NodeId nested = source.AddGroup("g", false);
  source.AppendChannel(Channel("t"), nested);
  EXPECT_NE(list.CopySubtree(source, flat, deepest), kNoNode);
  EXPECT_EQ(list.CopySubtree(source, nested, deepest), kNoNode);
  // The two records are "c" and the copy of "s"; the refused copy must not leave a slot behind for
  // "t".
  EXPECT_EQ(list.RecordCount(), 2);
  EXPECT_EQ(list.Children(deepest).size(), 2u);
}

class ChannelListFilesTest : public ProgramFolderTest {
 protected:
  lanternix::model::DataFileLocks lock_;
};

TEST_F(ChannelListFilesTest, RemoveSubtreeMarksSlotsDeletedAndDeletesFilesWhenAsked) {
  ChannelList list;
  const NodeId group = list.AddGroup("G", false);
  list.AppendChannel(Channel("a", "http://a/"), group);
  list.AppendChannel(Channel("b", "http://b/"), group);
  const NodeId keep = list.AppendChannel(Channel("c", "http://c/"));
  for (const char* address : {"http://a/", "http://b/", "http://c/"}) {
    RssDoc doc;
    doc.address = address;
    // An empty string means the file was written. Each address equals a channel's link, which ties
    // the file to the channel.
    ASSERT_EQ(WriteDataFile(doc, lock_), "");
  }

  list.RemoveSubtree(group, true, lock_);
  EXPECT_EQ(list.Children(kTopLevel), std::vector<NodeId>{keep});
  EXPECT_FALSE(list.Contains(group));
  ASSERT_EQ(list.RecordCount(), 3);  // slots stay for the run
  EXPECT_EQ(list.Record(0).Deleted, 1);
  EXPECT_EQ(list.Record(1).Deleted, 1);
  EXPECT_EQ(list.Record(2).Deleted, 0);
  EXPECT_FALSE(DataFileExists("http://a/"));
  EXPECT_FALSE(DataFileExists("http://b/"));

  // Without the request to delete files the slot is marked just the same, but the data file stays.
  list.RemoveSubtree(keep, false, lock_);
  EXPECT_EQ(list.Record(2).Deleted, 1);
  EXPECT_TRUE(DataFileExists("http://c/"));
  // A new channel never reuses a deleted slot.
  list.AppendChannel(Channel("d"));
  EXPECT_EQ(list.RecordCount(), 4);
}

}  // namespace
}  // namespace lanternix::model
