// The new-item popup's behaviour without its window: the announced entries,
// the header and title texts, visibility, opacity, pin and the four timers
// (fade in, next entry, auto-hide check, fade out) that move it from hidden
// through fading in and cycling to fading out and hidden again.
//
// The state reads channel names and keeps each channel's NewCount in the
// channel list, and reads ShowNews and NewsTime from the settings; both belong
// to the caller and must outlive the state. The host (the popup window, or a
// test with a fake clock) runs the timers, answers where the pointer is and
// redraws when told. Qt-free; GUI thread only. Calls that do not apply in the
// current state (a timer after Close, AddNews while disabled) do nothing.
//
//   NewsPopupState state(list, settings, host);
//   state.Enable();                         // an update run starts
//   state.AddNews(items, channelIndex);     // fades in, then cycles
//   host fires state.OnTimer(PopupTimer::FadeIn) every 50 ms, ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "model/channel_list.h"
#include "model/rss_item.h"

namespace lanternix::ui {

enum class PopupTimer { AutoHide, FadeOut, FadeIn, NextEntry };
inline constexpr std::size_t kPopupTimerCount = 4;

class NewsPopupHost {
 public:
  virtual ~NewsPopupHost() = default;
  // Starts the timer, or restarts it when it runs; it fires until stopped.
  virtual void StartTimer(PopupTimer timer, int periodMs) = 0;
  virtual void StopTimer(PopupTimer timer) = 0;
  virtual bool PointerInside() const = 0;
  // Something drawn changed: visibility, opacity, the texts or the pin.
  virtual void StateChanged() = 0;
};

// One announced item. Texts are code-page bytes.
struct PopupEntry {
  int channel = -1;  // slot index in the channel list
  std::string title;
  std::string link;
  std::int32_t linkHash = 0;
};

class NewsPopupState {
 public:
  static constexpr int kFullOpacity = 255;
  static constexpr int kFadeStep = 10;
  static constexpr int kFadeInPeriodMs = 50;
  static constexpr int kFadeOutPeriodMs = 500;
  static constexpr int kAutoHidePeriodMs = 3000;
  // Channel names longer than this many bytes are shortened in the header.
  static constexpr std::size_t kNameBytes = 8;

  NewsPopupState(model::ChannelList& channels, const app::AppSettings& settings, NewsPopupHost& host);

  // An update run starts: announcements are accepted again after Close.
  void Enable() { enabled_ = true; }
  // The new items of one channel update, in feed order.
  void AddNews(const std::vector<model::RssItem>& items, int channel);
  void OnTimer(PopupTimer timer);
  // The pointer moved over the popup.
  void OnMouseMove();
  // The wheel: +1 for the next entry (a turn away from the user), -1 for the previous.
  void OnWheel(int step);
  void TogglePin();
  // The close button: hidden and disabled until the next Enable.
  void Close();
  // The window goes away: entries and NewCounts are emptied, timers stopped,
  // and the host is not told.
  void Discard();

  // The entry whose title is shown; null when there is none.
  const PopupEntry* CurrentEntry() const;

  bool enabled() const { return enabled_; }
  bool visible() const { return visible_; }
  bool pinned() const { return pinned_; }
  bool fadingIn() const { return fadingIn_; }
  bool autoHideArmed() const { return autoHideArmed_; }
  int opacity() const { return opacity_; }
  int currentIndex() const { return current_; }
  const std::vector<PopupEntry>& entries() const { return entries_; }
  // Code-page texts of the header and title areas.
  const std::string& header() const { return header_; }
  const std::string& title() const { return title_; }

 private:
  bool IsValidChannel(int channel) const;
  bool IsAnnounced(const model::RssItem& item) const;
  void StartShowing();
  void ShowEntry(int step);
  void UpdateTexts();
  void ShowFullOpacity();
  void FadeInStep();
  void AutoHideCheck();
  void FadeOutStep();
  // Hidden with no entries; every channel's NewCount back to 0.
  void Empty();
  void StopAllTimers();
  int NewsTimeMs() const;

  model::ChannelList& channels_;
  const app::AppSettings& settings_;
  NewsPopupHost& host_;
  std::vector<PopupEntry> entries_;
  int current_ = -1;
  bool enabled_ = false;
  bool visible_ = false;
  bool pinned_ = false;
  bool fadingIn_ = false;
  bool autoHideArmed_ = false;
  int opacity_ = 0;
  std::string header_;
  std::string title_;
};

// The header's channel name: at most kNameBytes bytes, cut before a character
// that would not fit, then "..." when it was cut.
std::string ShortChannelName(const std::string& name);

}  // namespace lanternix::ui
