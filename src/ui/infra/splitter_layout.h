// The arithmetic of the two-pane splitter window: where each pane, its caption,
// its buttons and the bar lie for a given area, how the bar position follows a
// resize, and what a mouse press, move and release on the splitter mean.
//
// Kept free of any window so that it can be driven directly; CBiSplitterWnd
// owns one and applies its rectangles to child widgets. Not thread-safe: used
// on the GUI thread by its owner. Coordinates are those of the area given to
// Layout (normally the splitter's own client rectangle).
#pragma once

#include <QPoint>
#include <QRect>
#include <array>

namespace lanternix::ui {

// Splitter styles.
inline constexpr unsigned kSplitSideBySide = 0x01;  // vertical bar
inline constexpr unsigned kSplitStacked = 0x02;     // horizontal bar
inline constexpr unsigned kResizeRuleMask = 0x1C;
inline constexpr unsigned kResizeKeepSecond = 0x08;    // the second pane keeps its size
inline constexpr unsigned kResizeProportional = 0x10;  // both keep their proportion
inline constexpr unsigned kSplit3DBorders = 0x20;

// Pane flags.
inline constexpr unsigned kPaneBorderMask = 0x03;  // 0 none, 1 one line, 2 two lines
inline constexpr unsigned kPaneCaptionFrameMask = 0x0C;
inline constexpr unsigned kPaneCaptionMask = 0x30;
inline constexpr unsigned kPaneSmallCaption = 0x10;
inline constexpr unsigned kPaneNormalCaption = 0x20;
inline constexpr unsigned kPaneCloseButton = 0x200;
inline constexpr unsigned kPaneBarButtonMask = 0xC00;

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

enum class SplitterHit { None, Bar, Close0, Close1, BarButton0, BarButton1 };
enum class ButtonState { Normal, Hot, Pressed };
enum class Arrow { Left, Right, Up, Down };

// What a mouse release asks the splitter window to do.
enum class SplitterAction { None, PositionSet, ClosePane0, ClosePane1, TogglePane0, TogglePane1 };

struct SplitterMetrics {
  int smallCaption = 18;
  int normalCaption = 22;
  int barButtonLength = 16;
};

struct PaneGeometry {
  QRect pane;         // empty while the pane is not laid out
  QRect caption;      // empty without a caption
  QRect closeButton;  // empty without a close button
  QRect barButton;    // empty without a bar button
  QRect content;      // where the pane's child window goes
};

class SplitterLayout {
 public:
  explicit SplitterLayout(unsigned style = kSplitSideBySide, SplitterMetrics metrics = {});

  unsigned style() const { return style_; }
  void ModifyStyle(unsigned remove, unsigned add);
  bool sideBySide() const { return (style_ & kSplitStacked) == 0; }

  unsigned paneFlags(int index) const { return panes_[Checked(index)].flags; }
  void SetPaneFlags(int index, unsigned flags);
  void ModifyPaneFlags(int index, unsigned remove, unsigned add);
  int BorderWidth(int index) const { return static_cast<int>(paneFlags(index) & kPaneBorderMask); }
  int CaptionHeight(int index) const;

  int barWidth() const { return barWidth_; }
  void SetBarWidth(int pixels);

  // The first pane's extent in pixels. Setting it records the current extent
  // as the base of the next resize and lays out again.
  int position() const { return position_; }
  void SetPosition(int pixels);
  void SetPositionFromEnd(int pixels);
  // Sets the position for an area not known yet: the next layout takes it as
  // it is, without applying the resize rule.
  void SetPendingPosition(int pixels);

  bool IsPaneVisible(int index) const { return panes_[Checked(index)].visible; }
  void SetPaneVisible(int index, bool visible);
  bool IsPaneExpanded(int index) const { return panes_[Checked(index)].expanded; }
  // Expands pane index over the area, or restores both panes and the position.
  void Toggle(int index);
  bool AnyPaneVisible() const { return panes_[0].visible || panes_[1].visible; }

  // Lays the panes out in a new area (applying the resize rule when its extent
  // changed) or again in the current one.
  void Layout(const QRect& area);
  void Recalc() { Layout(area_); }

  const QRect& area() const { return area_; }
  int Extent() const { return sideBySide() ? area_.width() : area_.height(); }
  const PaneGeometry& pane(int index) const { return geometry_[Checked(index)]; }
  const QRect& bar() const { return bar_; }

  SplitterHit HitTest(const QPoint& point) const;
  Arrow BarButtonArrow(int index) const;
  ButtonState StateOf(SplitterHit button) const;

  // Mouse handling. A press on the bar starts a drag, on a button presses it;
  // the release sets the position or asks for a close or toggle, the latter
  // only when released over the button that was pressed.
  void MousePress(const QPoint& point);
  void MouseMove(const QPoint& point);
  SplitterAction MouseRelease(const QPoint& point);
  void MouseLeave();
  bool dragging() const { return mouse_ == SplitterHit::Bar; }
  // The inverted bar drawn while dragging, at the mouse position.
  QRect DragBar() const;

 private:
  struct Pane {
    unsigned flags = 0;
    bool visible = true;
    bool expanded = false;
  };

  static int Checked(int index) { return index == 0 ? 0 : 1; }
  int AxisOf(const QPoint& point) const;
  QRect Span(int from, int to) const;  // a band across the area along the axis
  void ApplyResizeRule(int extent);
  void ClampPosition(int extent);
  void PlacePane(int index, const QRect& rect);
  void PlaceBarButtons();

  unsigned style_;
  SplitterMetrics metrics_;
  std::array<Pane, 2> panes_{};
  std::array<PaneGeometry, 2> geometry_{};
  int barWidth_ = 3;
  int position_ = 0;
  int positionBeforeExpand_ = 0;
  int lastExtent_ = 0;  // extent of the area when the position was last set or followed
  QRect area_;
  QRect bar_;
  SplitterHit mouse_ = SplitterHit::None;  // the bar while dragging, or the pressed button
  SplitterHit hot_ = SplitterHit::None;
  int dragAt_ = 0;
};

}  // namespace lanternix::ui
