// Which channels the engine updates: the 15-minute schedule, update all and
// update of a subtree.
#include <set>

#include "engine_test_support.h"

namespace lanternix::fetch::testing {
namespace {

// Nodes of the channels whose jobs started since the last Clear.
std::multiset<model::NodeId> StartedNodes(RecordingSink& sink) {
  // A multiset keeps duplicates, so a channel started twice in one run fails the comparison, while
  // the order in which the workers start does not matter.
  std::multiset<model::NodeId> nodes;
  for (const auto& line : sink.Lines())
    if (line.rfind("start ", 0) == 0) nodes.insert(static_cast<model::NodeId>(std::stoul(line.substr(6))));
  return nodes;
}

class UpdateScheduleTest : public EngineTest {};

TEST_F(UpdateScheduleTest, EachChannelIsDueEveryIntervalInQuarterHours) {
  const auto every15 = AddChannel("a", feeds_.Url("/feed/a"), 15);
  const auto every30 = AddChannel("b", feeds_.Url("/feed/b"), 30);
  const auto every60 = AddChannel("c", feeds_.Url("/feed/c"), 60);
  const auto belowFifteen = AddChannel("d", feeds_.Url("/feed/d"), 0);
  const auto every100 = AddChannel("e", feeds_.Url("/feed/e"), 100);  // acts as 90
  // A channel is due when the tick number divides by its interval in whole quarter hours: 30
  // minutes is 2, so ticks 2, 4 and 6; 60 is 4, so tick 4 only; 100 rounds down to 6, so tick 6.
  // An interval of 0 is due on every tick.
  const struct {
    int tick;
    std::multiset<model::NodeId> due;
  } ticks[] = {
      {1, {every15, belowFifteen}}, {2, {every15, every30, belowFifteen}},
      {3, {every15, belowFifteen}}, {4, {every15, every30, every60, belowFifteen}},
      {5, {every15, belowFifteen}}, {6, {every15, every30, belowFifteen, every100}},
  };
  for (const auto& row : ticks) {
    SCOPED_TRACE(row.tick);
    // Checked before the tick: the counter starts at 1, and the tick uses its current value and
    // then moves it on.
    EXPECT_EQ(engine_.tickCounter(), row.tick);
    sink_.Clear();
    engine_.OnScheduleTick();
    EXPECT_TRUE(engine_.updating());
    ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
    EXPECT_EQ(StartedNodes(sink_), row.due);
    EXPECT_FALSE(engine_.updating());
  }
}

TEST_F(UpdateScheduleTest, TickSkipsDeletedChannelsAndStartsNoRunWithoutDueChannels) {
  const auto kept = AddChannel("a", feeds_.Url("/feed/a"), 15);
  const auto removed = AddChannel("b", feeds_.Url("/feed/b"), 15);
  AddChannel("c", feeds_.Url("/feed/c"), 60);
  channels_.RemoveSubtree(removed, false, dataFileLock_);
  // This is tick 1, so the 60-minute channel is not due, and of the two 15-minute channels only
  // the one still in the tree starts.
  engine_.OnScheduleTick();
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
  EXPECT_EQ(StartedNodes(sink_), (std::multiset<model::NodeId>{kept}));

  channels_.RemoveSubtree(kept, false, dataFileLock_);
  sink_.Clear();
  engine_.OnScheduleTick();
  // On tick 2 only the 60-minute channel is left. With nothing due the tick does not even report a
  // run going on and off, unlike UpdateAll on an empty tree.
  EXPECT_FALSE(engine_.updating());
  EXPECT_TRUE(sink_.Lines().empty());
  // The tick without a run was counted as well, from 1 over 2 to 3, so idle ticks do not delay the
  // schedule.
  EXPECT_EQ(engine_.tickCounter(), 3);
}

TEST_F(UpdateScheduleTest, UpdateAllOfAnEmptyTreeEntersAndLeavesTheRunAtOnce) {
  int saves = 0;
  engine_.SetSaveShownDocument([&] { ++saves; });
  engine_.UpdateAll();
  EXPECT_FALSE(engine_.updating());
  EXPECT_TRUE(engine_.CanUpdate());
  // Both reports are there without FinishRun: with no job to wait for, the run ends inside
  // UpdateAll. The shown document is still saved once.
  EXPECT_EQ(sink_.Lines(), (std::vector<std::string>{"run on", "run off"}));
  EXPECT_EQ(saves, 1);
}

TEST_F(UpdateScheduleTest, UpdateSelectedTakesEveryChannelBelowTheNode) {
  // top: g1 { c1, g2 { c2, g3 { c3 } }, empty }, c4
  const auto g1 = channels_.AddGroup("g1", false);
  const auto c1 = AddChannel("c1", feeds_.Url("/feed/c1"), 60, g1);
  const auto g2 = channels_.AddGroup("g2", false, g1);
  const auto c2 = AddChannel("c2", feeds_.Url("/feed/c2"), 60, g2);
  const auto g3 = channels_.AddGroup("g3", false, g2);
  const auto c3 = AddChannel("c3", feeds_.Url("/feed/c3"), 60, g3);
  const auto empty = channels_.AddGroup("empty", false, g1);
  const auto c4 = AddChannel("c4", feeds_.Url("/feed/c4"));
  const struct {
    const char* name;
    model::NodeId from;
    std::multiset<model::NodeId> updated;
  } cases[] = {
      {"group with nested groups", g1, {c1, c2, c3}},
      {"inner group", g2, {c2, c3}},
      {"one channel", c4, {c4}},
      {"no selection", model::kNoNode, {c1, c2, c3, c4}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    sink_.Clear();
    engine_.UpdateSelected(row.from);
    ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
    EXPECT_EQ(StartedNodes(sink_), row.updated);
  }
  // An empty group is not the same as no selection: it queues nothing and the run ends within the
  // call, where kNoNode takes the whole tree.
  sink_.Clear();
  engine_.UpdateSelected(empty);
  EXPECT_FALSE(engine_.updating());
  EXPECT_EQ(sink_.Lines(), (std::vector<std::string>{"run on", "run off"}));
}

}  // namespace
}  // namespace lanternix::fetch::testing
