/*
 * Runs the popup as a state machine: new items, timer ticks and pointer actions come in, timer
 * requests and redraw notices go out to the host. AddNews queues entries and starts the fade-in
 * when the popup is hidden. The end of the fade-in starts the cycling, a step past the last entry
 * starts the auto-hide countdown, and that check starts the fade-out, which ends in Empty.
 * Opacity, the armed flag and the running timers depend on one another, so a change to one path
 * has to keep all three in step.
 */
#include "ui/reading/news_popup_state.h"

#include <algorithm>

#include "platform/codepage.h"

namespace lanternix::ui {

namespace {

constexpr int kMinNewsTime = 1;
constexpr int kMaxNewsTime = 60;

// "%s" has %d new items, %d new items in all.
std::string HeaderText(const std::string& name, int channelCount, int total) {
  // Static, so each literal is converted once, when the first header is built.
  static const std::string has = platform::Utf8ToCodePage("\"有");
  static const std::string items = platform::Utf8ToCodePage("条新消息,共有");
  static const std::string end = platform::Utf8ToCodePage("条新消息。");
  return "\"" + ShortChannelName(name) + has + std::to_string(channelCount) + items + std::to_string(total) + end;
}

}  // namespace

std::string ShortChannelName(const std::string& name) {
  // The limit counts bytes before the dots: a name of 8 bytes passes unchanged, one of 9 becomes
  // at most 8 bytes plus "...".
  if (name.size() <= NewsPopupState::kNameBytes) return name;
  return std::string(platform::CutWithoutSplitting(name, NewsPopupState::kNameBytes)) + "...";
}

NewsPopupState::NewsPopupState(model::ChannelList& channels, const app::AppSettings& settings, NewsPopupHost& host)
    : channels_(channels), settings_(settings), host_(host) {}

bool NewsPopupState::IsValidChannel(int channel) const {
  return channel >= 0 && channel < channels_.RecordCount() && channels_.Record(channel).Deleted == 0;
}

// The hash is a cheap first test and the link decides, so different links with equal hashes stay
// apart. The search covers the current queue, so an item can be announced again after Empty.
bool NewsPopupState::IsAnnounced(const model::RssItem& item) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const PopupEntry& entry) {
    return entry.linkHash == item.linkHash && entry.link == item.link;
  });
}

// NewsTime counts seconds: 0 gives 1000 ms and 90 gives 60000 ms.
int NewsPopupState::NewsTimeMs() const { return std::clamp(settings_.NewsTime, kMinNewsTime, kMaxNewsTime) * 1000; }

void NewsPopupState::AddNews(const std::vector<model::RssItem>& items, int channel) {
  if (settings_.ShowNews == 0 || !enabled_ || !IsValidChannel(channel)) return;
  int added = 0;
  for (const model::RssItem& item : items) {
    // Entries pushed earlier in this loop are found too, so a link repeated within one batch is
    // added and counted once.
    if (IsAnnounced(item)) continue;
    entries_.push_back({channel, item.title, item.link, item.linkHash});
    ++added;
  }
  channels_.Record(channel).NewCount += added;
  if (entries_.empty()) return;
  if (!visible_) {
    StartShowing();
    return;
  }
  // A running fade-in is left to finish by itself. Otherwise a fade-out is cancelled, and clearing
  // the flag lets the next full cycle start a new countdown.
  if (!fadingIn_) {
    ShowFullOpacity();
    host_.StopTimer(PopupTimer::FadeOut);
    autoHideArmed_ = false;
  }
  // The totals in the header count the new entries at once.
  UpdateTexts();
  host_.StateChanged();
}

void NewsPopupState::StartShowing() {
  opacity_ = 0;
  fadingIn_ = true;
  autoHideArmed_ = false;
  header_.clear();
  title_.clear();
  visible_ = true;
  // From -1 the step of +1 lands on entry 0 without wrapping, so the first display does not count
  // as a full cycle.
  current_ = -1;
  ShowEntry(+1);
  host_.StartTimer(PopupTimer::FadeIn, kFadeInPeriodMs);
  host_.StateChanged();
}

// Step 0 shows the current entry again. With three entries, -1 from index 0 gives 2 and arms
// nothing, while +1 from index 2 gives 3, wraps to 0 and may start the countdown.
void NewsPopupState::ShowEntry(int step) {
  if (entries_.empty()) return;
  const int count = static_cast<int>(entries_.size());
  current_ += step;
  while (current_ < 0) current_ += count;
  if (current_ >= count) {
    current_ %= count;
    // A full cycle has been shown: count down to the fade-out.
    if (!pinned_ && !autoHideArmed_) {
      host_.StartTimer(PopupTimer::AutoHide, kAutoHidePeriodMs);
      autoHideArmed_ = true;
    }
  }
  UpdateTexts();
  host_.StateChanged();
}

void NewsPopupState::UpdateTexts() {
  const PopupEntry* entry = CurrentEntry();
  if (!entry) return;
  const model::ChannelInfo& record = channels_.Record(entry->channel);
  header_ = HeaderText(record.name, record.NewCount, static_cast<int>(entries_.size()));
  title_ = entry->title;
}

void NewsPopupState::ShowFullOpacity() { opacity_ = kFullOpacity; }

void NewsPopupState::OnTimer(PopupTimer timer) {
  if (!visible_) {
    host_.StopTimer(timer);
    return;
  }
  switch (timer) {
    case PopupTimer::FadeIn:
      FadeInStep();
      break;
    case PopupTimer::NextEntry:
      ShowEntry(host_.PointerInside() ? 0 : +1);
      break;
    case PopupTimer::AutoHide:
      AutoHideCheck();
      break;
    case PopupTimer::FadeOut:
      FadeOutStep();
      break;
  }
}

void NewsPopupState::FadeInStep() {
  // From 0, the 26th tick reaches 260, which is cut to 255: about 1.3 seconds at 50 ms a tick.
  if (opacity_ < kFullOpacity) opacity_ += kFadeStep;
  if (opacity_ >= kFullOpacity) {
    opacity_ = kFullOpacity;
    fadingIn_ = false;
    host_.StopTimer(PopupTimer::FadeIn);
    host_.StartTimer(PopupTimer::NextEntry, NewsTimeMs());
  }
  host_.StateChanged();
}

void NewsPopupState::AutoHideCheck() {
  // The timer keeps running here, so the check repeats a period later until the pointer has left.
  if (host_.PointerInside()) return;
  host_.StopTimer(PopupTimer::AutoHide);
  opacity_ = kFullOpacity;
  host_.StartTimer(PopupTimer::FadeOut, kFadeOutPeriodMs);
  // Set again, not only kept: a pointer that passed over the popup during the
  // countdown cleared it, and the fade-out must still be stoppable.
  autoHideArmed_ = true;
  host_.StateChanged();
}

void NewsPopupState::FadeOutStep() {
  // From 255, 25 ticks leave an opacity of 5 and the 26th hides the popup, about 13 seconds at 500
  // ms a tick. The entries go on cycling meanwhile.
  if (opacity_ > kFadeStep) {
    opacity_ -= kFadeStep;
    host_.StateChanged();
    return;
  }
  host_.StopTimer(PopupTimer::FadeOut);
  host_.StopTimer(PopupTimer::NextEntry);
  Empty();
  host_.StateChanged();
}

// Leaves the timers, the pin and enabled_ alone, so callers stop the timers themselves. The counts
// must go back to 0 because AddNews adds to them.
void NewsPopupState::Empty() {
  visible_ = false;
  fadingIn_ = false;
  autoHideArmed_ = false;
  opacity_ = 0;
  entries_.clear();
  current_ = -1;
  header_.clear();
  title_.clear();
  for (int index = 0; index < channels_.RecordCount(); ++index) {
    channels_.Record(index).NewCount = 0;
  }
}

void NewsPopupState::OnMouseMove() {
  if (!visible_ || !autoHideArmed_) return;
  ShowFullOpacity();
  host_.StopTimer(PopupTimer::FadeOut);
  autoHideArmed_ = false;
  host_.StateChanged();
}

void NewsPopupState::OnWheel(int step) {
  if (visible_) ShowEntry(step > 0 ? +1 : -1);
}

// Pinning stops the hiding but not the cycling. Unpinning starts the countdown at once instead of
// waiting for a full cycle.
void NewsPopupState::TogglePin() {
  pinned_ = !pinned_;
  if (pinned_) {
    if (visible_) ShowFullOpacity();
    host_.StopTimer(PopupTimer::AutoHide);
    host_.StopTimer(PopupTimer::FadeOut);
    autoHideArmed_ = false;
  } else if (visible_) {
    // The countdown has started: that is what arms the auto-hide.
    host_.StartTimer(PopupTimer::AutoHide, kAutoHidePeriodMs);
    autoHideArmed_ = true;
  }
  host_.StateChanged();
}

void NewsPopupState::Close() {
  StopAllTimers();
  Empty();
  enabled_ = false;
  host_.StateChanged();
}

void NewsPopupState::Discard() {
  StopAllTimers();
  Empty();
}

void NewsPopupState::StopAllTimers() {
  for (PopupTimer timer : {PopupTimer::AutoHide, PopupTimer::FadeOut, PopupTimer::FadeIn, PopupTimer::NextEntry}) {
    host_.StopTimer(timer);
  }
}

const PopupEntry* NewsPopupState::CurrentEntry() const {
  // The result points into the vector, so it is good only until entries are added or emptied.
  if (current_ < 0 || current_ >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<std::size_t>(current_)];
}

}  // namespace lanternix::ui
