// CNewsPopup: the new-item popup window. A frameless, topmost tool window shown
// without taking the focus at the corner next to the taskbar, drawn over its
// background picture with a pin and a close button, the header area (which
// channel has how many new items) and the title area (the current item).
//
// It draws what its NewsPopupState says and feeds it the timers, the pointer,
// the wheel and the buttons. A press on the title restores the main window and
// opens the item's link in a new tab through the functions the main window
// sets; a press elsewhere drags the popup. Where the windowing system has no
// per-window opacity, it is shown and hidden without fading.
//
// Owned by the main window (a child window of it), created hidden and deleted
// at shut-down; the channel list and settings belong to the caller and must
// outlive it. GUI thread only.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ui/reading/news_popup_state.h"

namespace lanternix::ui {

class CPopupButton;

class CNewsPopup : public QWidget, public NewsPopupHost {
  Q_OBJECT

 public:
  CNewsPopup(QWidget* owner, model::ChannelList& channels, const app::AppSettings& settings);
  ~CNewsPopup() override;

  NewsPopupState& state() { return state_; }
  const NewsPopupState& state() const { return state_; }

  // Called on a press on the title, in this order, with the entry's link.
  void SetRestoreMainWindow(std::function<void()> restore) { restore_ = std::move(restore); }
  void SetOpenInNewTab(std::function<void(const std::string& link)> open) { openInNewTab_ = std::move(open); }
  // Last: the opened entry's item is to be marked read (channel slot, link).
  void SetMarkRead(std::function<void(int channel, const std::string& link)> mark) { markRead_ = std::move(mark); }

  QRect headerArea() const;
  QRect titleArea() const;
  // Whether the windowing system fades the window (setWindowOpacity has an effect).
  static bool PlatformHasWindowOpacity();

  // NewsPopupHost
  void StartTimer(PopupTimer timer, int periodMs) override;
  void StopTimer(PopupTimer timer) override;
  bool PointerInside() const override;
  void StateChanged() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void CreateButtons();
  void PlaceAtCorner();
  void OpenCurrentEntry();
  void DrawTitle(QPainter& painter, const QString& title) const;

  NewsPopupState state_;
  QPixmap background_;
  CPopupButton* pin_ = nullptr;
  CPopupButton* close_ = nullptr;
  std::array<QTimer, kPopupTimerCount> timers_;  // by PopupTimer
  std::function<void()> restore_;
  std::function<void(const std::string&)> openInNewTab_;
  std::function<void(int, const std::string&)> markRead_;
  bool fades_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace lanternix::ui
