/*
 * Drives the popup's state machine through its whole life without a window or real time: fade in,
 * cycle through the entries, count down, fade out, hide. The state starts and stops timers through
 * its host; the fake clock is that host, keeps the timers in a map and calls the state back as a
 * test advances the time. Tests enable the state, feed it items and check opacity, current entry
 * and the armed flag at exact milliseconds. They also watch the new-item count in the shared
 * channel list, which rises with announced items and returns to 0 when the popup hides or closes.
 */
#include "ui/reading/news_popup_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "model/data_file_locks.h"
#include "platform/codepage.h"

namespace lanternix::ui {
namespace {

using platform::CodePageToUtf8;
using platform::Utf8ToCodePage;

// The popup's timers on a clock that moves only when the test says, firing
// every due timer in time order.
class FakeClock : public NewsPopupHost {
 public:
  // The state takes its host in the constructor, so the host can learn of the state only
  // afterwards. Call this before the first timer falls due.
  void Attach(NewsPopupState& state) { state_ = &state; }
  // Starting a running timer replaces its entry, which restarts the period from now.
  void StartTimer(PopupTimer timer, int periodMs) override { timers_[timer] = {periodMs, now_ + periodMs}; }
  void StopTimer(PopupTimer timer) override { timers_.erase(timer); }
  bool PointerInside() const override { return pointerInside; }
  void StateChanged() override { ++changes; }

  // Each round fires the earliest due timer and then searches again, because the callback may have
  // started, stopped or restarted timers. Timers due at the same moment fire in PopupTimer order,
  // since only a strictly earlier one replaces the candidate. Periods must be above zero, or a
  // repeating timer would stay due and the loop would not end.
  void AdvanceTo(long until) {
    for (;;) {
      auto next = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.due <= until && (next == timers_.end() || it->second.due < next->second.due)) {
          next = it;
        }
      }
      if (next == timers_.end()) break;
      // The clock stands at the due time during the callback, so a timer started there counts from
      // that moment and not from the end of the advance.
      now_ = next->second.due;
      // Moved on before the callback, which may erase this entry and leave the iterator dangling.
      next->second.due += next->second.period;
      state_->OnTimer(next->first);
    }
    now_ = until;
  }
  void Advance(long ms) { AdvanceTo(now_ + ms); }
  bool Running(PopupTimer timer) const { return timers_.count(timer) != 0; }
  bool AnyRunning() const { return !timers_.empty(); }
  long now() const { return now_; }

  bool pointerInside = false;
  int changes = 0;

 private:
  struct Timer {
    int period;
    long due;
  };
  NewsPopupState* state_ = nullptr;
  std::map<PopupTimer, Timer> timers_;
  long now_ = 0;
};

// Two channels and an enabled state, ready for AddNews(). Tests that run several cases build a
// clock and state for each and share only the channels and settings.
class NewsPopupStateTest : public testing::Test {
 protected:
  NewsPopupStateTest() {
    clock_.Attach(state_);
    tech_ = AddChannel("科技");
    sport_ = AddChannel("体育");
    state_.Enable();
  }

  int AddChannel(const std::string& utf8Name) {
    model::ChannelInfo record;
    record.name = Utf8ToCodePage(utf8Name);
    record.link = "http://127.0.0.1/" + std::to_string(channels_.RecordCount());
    return channels_.Payload(channels_.AppendChannel(record));
  }

  // Links depend only on prefix and index, so calling this again with the same prefix yields the
  // same links, which serves the duplicate checks.
  static std::vector<model::RssItem> Items(const std::string& prefix, int count) {
    std::vector<model::RssItem> items;
    for (int index = 0; index < count; ++index) {
      model::RssItem item;
      item.title = prefix + " title " + std::to_string(index);
      item.link = "http://127.0.0.1/" + prefix + "/" + std::to_string(index);
      item.linkHash = model::LinkHash(item.link);
      items.push_back(item);
    }
    return items;
  }

  int NewCount(int channel) const { return channels_.Record(channel).NewCount; }
  std::string Header() const { return CodePageToUtf8(state_.header()); }

  // Runs the clock until the popup is hidden again; the time it took.
  long RunUntilHidden(long limitMs = 120000) {
    const long start = clock_.now();
    while (state_.visible() && clock_.now() - start < limitMs) clock_.Advance(50);
    // Measured in steps of 50 ms. A popup that does not hide ends the wait at the limit instead of
    // hanging the test.
    return clock_.now() - start;
  }

  model::ChannelList channels_;
  // Tests that leave NewsTime alone count on 3 s per entry.
  app::AppSettings settings_;
  FakeClock clock_;
  // Refers to the three members above, so it is declared after them: built last and destroyed
  // first.
  NewsPopupState state_{channels_, settings_, clock_};
  int tech_ = -1;
  int sport_ = -1;
};

struct Moment {
  long atMs;
  bool visible;
  int opacity;
  bool fadingIn;
  bool armed;
  const char* what;
};

// With 3 s per entry, 26 fade-in steps of 50 ms end at 1300, the cycle at 4300, the countdown at
// 7300 and 26 fade-out steps of 500 ms at 20300. A step changes the opacity by 10: 25 steps up
// reach 250 and the next is capped at 255; 25 steps down leave 5 and the next hides the popup.
TEST_F(NewsPopupStateTest, OneItemFadesInCyclesCountsDownAndFadesOut) {
  // NewsTime as stored, and the seconds the popup uses (kept to 1..60).
  const std::pair<int, int> newsTimes[] = {{3, 3}, {1, 1}, {60, 60}, {0, 1}, {-5, 1}, {99, 60}};
  for (const auto& [stored, seconds] : newsTimes) {
    SCOPED_TRACE("NewsTime " + std::to_string(stored));
    FakeClock clock;
    NewsPopupState state(channels_, settings_, clock);
    clock.Attach(state);
    // Set after the state was built, so the state must look the setting up later and not copy it
    // at construction.
    settings_.NewsTime = stored;
    state.Enable();
    state.AddNews(Items("one", 1), tech_);

    const long opaque = 26 * 50;
    const long cycled = opaque + seconds * 1000;
    const long fading = cycled + 3000;
    const long hidden = fading + 26 * 500;
    const Moment timeline[] = {
        {0, true, 0, true, false, "shown, transparent"},
        {49, true, 0, true, false, "before the first step"},
        {50, true, 10, true, false, "first fade-in step"},
        {1250, true, 250, true, false, "25th fade-in step"},
        {opaque, true, 255, false, false, "opaque after 26 steps"},
        {cycled - 1, true, 255, false, false, "first cycle"},
        {cycled, true, 255, false, true, "cycle complete, countdown"},
        {fading - 1, true, 255, false, true, "counting down"},
        {fading + 500, true, 245, false, true, "first fade-out step"},
        {fading + 25 * 500, true, 5, false, true, "25th fade-out step"},
        {hidden - 1, true, 5, false, true, "last moment shown"},
        {hidden, false, 0, false, false, "hidden"},
    };
    for (const Moment& moment : timeline) {
      SCOPED_TRACE(moment.what);
      clock.AdvanceTo(moment.atMs);
      EXPECT_EQ(state.visible(), moment.visible);
      EXPECT_EQ(state.opacity(), moment.opacity);
      EXPECT_EQ(state.fadingIn(), moment.fadingIn);
      EXPECT_EQ(state.autoHideArmed(), moment.armed);
      if (moment.atMs == 0) {
        EXPECT_EQ(CodePageToUtf8(state.header()), "\"科技\"有1条新消息,共有1条新消息。");
        EXPECT_EQ(state.title(), "one title 0");
        EXPECT_EQ(NewCount(tech_), 1);
      }
    }
    EXPECT_TRUE(state.entries().empty());
    EXPECT_EQ(state.CurrentEntry(), nullptr);
    EXPECT_EQ(NewCount(tech_), 0);
    EXPECT_FALSE(clock.AnyRunning());
  }
}

// After 1300 ms of fade-in the entry changes every 3 s: at 4300, at 7300, and at 10300 back to the
// first, which completes the cycle and arms the countdown. The wheel wraps around at both ends.
TEST_F(NewsPopupStateTest, EntriesCycleInArrivalOrderAndTheWheelStepsBothWays) {
  state_.AddNews(Items("tech", 2), tech_);
  state_.AddNews(Items("sport", 1), sport_);
  ASSERT_EQ(state_.entries().size(), 3u);
  EXPECT_EQ(state_.title(), "tech title 0");
  EXPECT_EQ(Header(), "\"科技\"有2条新消息,共有3条新消息。");

  clock_.Advance(1300 + 3000);
  EXPECT_EQ(state_.title(), "tech title 1");
  clock_.Advance(3000);
  EXPECT_EQ(state_.title(), "sport title 0");
  EXPECT_EQ(Header(), "\"体育\"有1条新消息,共有3条新消息。");
  EXPECT_FALSE(state_.autoHideArmed());
  clock_.Advance(3000);
  EXPECT_EQ(state_.title(), "tech title 0");
  EXPECT_TRUE(state_.autoHideArmed());

  state_.OnWheel(-1);
  EXPECT_EQ(state_.title(), "sport title 0");
  state_.OnWheel(+1);
  EXPECT_EQ(state_.title(), "tech title 0");
  state_.OnWheel(+1);
  EXPECT_EQ(state_.title(), "tech title 1");
}

TEST_F(NewsPopupStateTest, ThePointerRestingOnThePopupHoldsItsEntryAndItsFadeOut) {
  state_.AddNews(Items("tech", 2), tech_);
  clock_.pointerInside = true;
  clock_.Advance(120000);
  EXPECT_EQ(state_.currentIndex(), 0);
  EXPECT_EQ(state_.opacity(), 255);
  EXPECT_FALSE(state_.autoHideArmed());

  clock_.pointerInside = false;
  // The state only polls PointerInside(), so the pointer's leaving takes effect at the next cycle
  // tick, at most 3 s later.
  clock_.Advance(3000);
  EXPECT_EQ(state_.currentIndex(), 1);
  clock_.Advance(3000);
  ASSERT_TRUE(state_.autoHideArmed());

  // Resting during the countdown: it never starts fading.
  clock_.pointerInside = true;
  clock_.Advance(60000);
  EXPECT_FALSE(clock_.Running(PopupTimer::FadeOut));
  EXPECT_EQ(state_.opacity(), 255);
  EXPECT_TRUE(state_.visible());

  // The next check after the pointer left, at most 3 s later, starts the fade-out.
  clock_.pointerInside = false;
  clock_.Advance(3000);
  EXPECT_TRUE(clock_.Running(PopupTimer::FadeOut));
  // The fade-out began within the last 3 s, so no more than its full 26 * 500 = 13000 ms can
  // remain.
  EXPECT_LE(RunUntilHidden(), 13000);
  EXPECT_FALSE(state_.visible());
}

TEST_F(NewsPopupStateTest, NewItemsDuringTheFadeOutMakeItOpaqueAndStartACycle) {
  state_.AddNews(Items("tech", 1), tech_);
  // Five fade-out steps have passed by now: 255 - 5 * 10 = 205.
  clock_.AdvanceTo(1300 + 3000 + 3000 + 5 * 500);
  ASSERT_EQ(state_.opacity(), 205);

  state_.AddNews(Items("sport", 1), sport_);
  EXPECT_EQ(state_.opacity(), 255);
  EXPECT_FALSE(state_.autoHideArmed());
  EXPECT_FALSE(clock_.Running(PopupTimer::FadeOut));
  EXPECT_EQ(Header(), "\"科技\"有1条新消息,共有2条新消息。");
  EXPECT_EQ(NewCount(sport_), 1);

  // Shown 3 s each, a full cycle (both entries) before the countdown.
  clock_.Advance(10);
  EXPECT_EQ(state_.opacity(), 255);
  // The sum is 16000. The fade-out alone takes 13000, so a longer time proves that more than 3 s
  // went by before it began.
  EXPECT_GT(RunUntilHidden(), 3000 + 3000 + 13000 - 3000);
  EXPECT_EQ(NewCount(tech_), 0);
  EXPECT_EQ(NewCount(sport_), 0);
}

// Ten steps of 50 ms give 100, and the fade-in goes on from there.
TEST_F(NewsPopupStateTest, NewItemsDuringTheFadeInDoNotJumpToFullOpacity) {
  state_.AddNews(Items("tech", 1), tech_);
  clock_.Advance(500);
  state_.AddNews(Items("sport", 1), sport_);
  EXPECT_EQ(state_.opacity(), 100);
  EXPECT_TRUE(state_.fadingIn());
  EXPECT_EQ(state_.entries().size(), 2u);
}

// While counting down the opacity is 255 already, so only the cleared armed flag shows the effect.
// At 9000 three fade-out steps have left 225, which jumps back to 255.
TEST_F(NewsPopupStateTest, MouseMovementBringsItBackWhileItCountsDownOrFades) {
  struct Case {
    const char* what;
    long atMs;  // after the item was added; the cycle completes at 4300
    bool comesBack;
  };
  const Case cases[] = {
      {"fading in", 600, false},
      {"showing its first cycle", 2000, false},
      {"counting down", 5000, true},
      {"fading out", 9000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    NewsPopupState state(channels_, settings_, clock);
    clock.Attach(state);
    state.Enable();
    state.AddNews(Items("tech", 1), tech_);
    clock.AdvanceTo(c.atMs);
    const int before = state.opacity();
    state.OnMouseMove();
    EXPECT_EQ(state.opacity(), c.comesBack ? 255 : before);
    EXPECT_FALSE(state.autoHideArmed());
    EXPECT_FALSE(clock.Running(PopupTimer::FadeOut));
  }
}

// Regression: a pointer that passed during the countdown left the fade-out
// unarmed, so that moving the mouse over the fading popup no longer stopped it.
TEST_F(NewsPopupStateTest, AFadeOutAfterAMovementInTheCountdownCanStillBeStopped) {
  state_.AddNews(Items("tech", 1), tech_);
  // Inside the countdown, which runs from 4300 to 7300.
  clock_.AdvanceTo(5000);
  state_.OnMouseMove();
  clock_.AdvanceTo(7300 + 1000);  // the countdown ran on and the fade-out began
  ASSERT_TRUE(clock_.Running(PopupTimer::FadeOut));
  ASSERT_LT(state_.opacity(), 255);
  state_.OnMouseMove();
  EXPECT_EQ(state_.opacity(), 255);
  EXPECT_FALSE(clock_.Running(PopupTimer::FadeOut));
}

TEST_F(NewsPopupStateTest, PinnedItStaysAndCyclesUntilUnpinned) {
  state_.AddNews(Items("tech", 2), tech_);
  clock_.AdvanceTo(1300 + 6000 + 3000 + 1000);  // fading out
  ASSERT_TRUE(clock_.Running(PopupTimer::FadeOut));

  state_.TogglePin();
  EXPECT_TRUE(state_.pinned());
  EXPECT_EQ(state_.opacity(), 255);
  EXPECT_FALSE(clock_.Running(PopupTimer::FadeOut));
  EXPECT_FALSE(clock_.Running(PopupTimer::AutoHide));
  std::vector<int> shown;
  // A hundred steps of 3 s make five minutes, far beyond the time an unpinned popup would last.
  for (int second = 0; second < 300; second += 3) {
    clock_.Advance(3000);
    shown.push_back(state_.currentIndex());
  }
  EXPECT_TRUE(state_.visible());
  EXPECT_EQ(state_.opacity(), 255);
  EXPECT_NE(std::count(shown.begin(), shown.end(), 0), 0);
  EXPECT_NE(std::count(shown.begin(), shown.end(), 1), 0);

  state_.TogglePin();
  EXPECT_FALSE(state_.pinned());
  EXPECT_TRUE(clock_.Running(PopupTimer::AutoHide));
  // Unpinning starts a full 3 s countdown without another cycle, and the 13 s fade-out follows.
  EXPECT_EQ(RunUntilHidden(), 3000 + 13000);
}

TEST_F(NewsPopupStateTest, CloseDisablesThePopupUntilTheNextRun) {
  state_.AddNews(Items("tech", 2), tech_);
  clock_.Advance(2000);
  state_.Close();
  EXPECT_FALSE(state_.visible());
  EXPECT_FALSE(state_.enabled());
  EXPECT_TRUE(state_.entries().empty());
  EXPECT_EQ(NewCount(tech_), 0);
  EXPECT_FALSE(clock_.AnyRunning());

  state_.AddNews(Items("sport", 1), sport_);  // same run
  EXPECT_FALSE(state_.visible());
  EXPECT_TRUE(state_.entries().empty());
  EXPECT_EQ(NewCount(sport_), 0);

  state_.Enable();  // the next run
  // The same links as those refused above, so a refused item must not be remembered as announced.
  state_.AddNews(Items("sport", 1), sport_);
  EXPECT_TRUE(state_.visible());
  EXPECT_EQ(NewCount(sport_), 1);
}

// The setting counts at each AddNews(): with ShowNews at 0 new items are refused, but a popup
// already on screen runs its course.
TEST_F(NewsPopupStateTest, ShowNewsZeroAnnouncesNothingAndKeepsNewCount) {
  state_.AddNews(Items("tech", 1), tech_);
  settings_.ShowNews = 0;
  state_.AddNews(Items("more", 2), tech_);
  EXPECT_EQ(state_.entries().size(), 1u);
  EXPECT_EQ(NewCount(tech_), 1);

  RunUntilHidden();
  state_.AddNews(Items("later", 1), sport_);
  EXPECT_FALSE(state_.visible());
  EXPECT_EQ(NewCount(sport_), 0);
  EXPECT_FALSE(clock_.AnyRunning());
}

TEST_F(NewsPopupStateTest, AnnouncedItemsAreSkippedAndBadChannelsIgnored) {
  std::vector<model::RssItem> items = Items("tech", 2);
  items.push_back(items[0]);
  state_.AddNews(items, tech_);
  EXPECT_EQ(state_.entries().size(), 2u);
  EXPECT_EQ(NewCount(tech_), 2);

  // The same link from another channel, and a new one.
  std::vector<model::RssItem> again = Items("tech", 1);
  again.push_back(Items("sport", 1)[0]);
  state_.AddNews(again, sport_);
  EXPECT_EQ(state_.entries().size(), 3u);
  // Two items were given, but only the entry really added raises the count.
  EXPECT_EQ(NewCount(sport_), 1);

  const int removed = AddChannel("旧频道");
  model::DataFileLocks dataFileLocks;
  channels_.RemoveSubtree(channels_.Record(removed).item, false, dataFileLocks);
  // One number below the range, one past its end, and that of a removed channel. The links are
  // new, so only the channel can be the reason for refusing them.
  for (int channel : {-1, channels_.RecordCount(), removed}) {
    SCOPED_TRACE(channel);
    state_.AddNews(Items("other", 1), channel);
    EXPECT_EQ(state_.entries().size(), 3u);
  }
}

// 科技新闻 is exactly 8 bytes and stays whole. a科技新闻 has 9, and byte 8 is the first half of 闻, so the
// cut falls back to 7 bytes before the dots are added.
TEST_F(NewsPopupStateTest, LongChannelNamesAreCutAtEightBytesWithoutSplittingACharacter) {
  struct Case {
    const char* name;  // UTF-8; the code page has 2 bytes per Chinese character
    const char* shown;
  };
  const Case cases[] = {
      {"abcdefgh", "abcdefgh"},      {"abcdefghi", "abcdefgh..."}, {"科技新闻", "科技新闻"},
      {"科技新闻网", "科技新闻..."}, {"a科技新闻", "a科技新..."},  {"abcdefg新", "abcdefg..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    NewsPopupState state(channels_, settings_, clock);
    clock.Attach(state);
    state.Enable();
    state.AddNews(Items(c.name, 1), AddChannel(c.name));
    EXPECT_EQ(CodePageToUtf8(state.header()), std::string("\"") + c.shown + "\"有1条新消息,共有1条新消息。");
  }
}

// What the host is not told is StateChanged(); the timers are still stopped through it.
TEST_F(NewsPopupStateTest, DiscardEmptiesEverythingWithoutTellingTheHost) {
  state_.AddNews(Items("tech", 2), tech_);
  const int changes = clock_.changes;
  state_.Discard();
  EXPECT_EQ(clock_.changes, changes);
  EXPECT_TRUE(state_.entries().empty());
  EXPECT_EQ(NewCount(tech_), 0);
  EXPECT_FALSE(clock_.AnyRunning());
}

}  // namespace
}  // namespace lanternix::ui
