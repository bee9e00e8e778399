// The main window's saved placement: section "Frame" of the settings root,
// holding the show state, the normal window rectangle (relative to the work
// area), the left column's width, the item list's height and the item list's
// column widths. Also the choice of the first window geometry from it.
//
// Plain functions; the registry calls may run on any thread, the frame calls
// them on the GUI thread. Missing values stay empty and the caller falls back
// to its defaults; write failures are not reported.
#pragma once

#include <QRect>
#include <QSize>
#include <array>
#include <optional>

namespace lanternix::platform {
class Registry;
}

namespace lanternix::ui {

inline constexpr const char* kFrameSection = "Software\\Tolu\\Lanternix\\Frame";

// Show states as stored in `Status`.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;

inline constexpr int kDefaultLeftWidth = 200;
inline constexpr int kDefaultListHeight = 150;
inline constexpr std::array<int, 4> kDefaultColumns{25, 450, 100, 200};

struct SavedFramePlacement {
  std::optional<int> status, top, left, bottom, right;
  std::optional<int> rightSP;  // width of the left column
  std::optional<int> leftSP;   // height of the item list
  std::array<std::optional<int>, 4> columns;
};

struct FramePlacement {
  int status = kShowNormal;
  QRect normal;  // relative to the work area
  int leftWidth = kDefaultLeftWidth;
  int listHeight = kDefaultListHeight;
  std::array<int, 4> columns = kDefaultColumns;
};

SavedFramePlacement ReadFramePlacement(const platform::Registry& registry);
void WriteFramePlacement(platform::Registry& registry, const FramePlacement& placement);

struct InitialGeometry {
  bool maximised = true;
  bool minimised = false;
  QRect normal;  // screen coordinates of the normal (restored) window
  int leftWidth = kDefaultLeftWidth;
  int listHeight = kDefaultListHeight;
  std::array<int, 4> columns = kDefaultColumns;
};

// Only when all five window values exist is the saved rectangle used: moved by
// the work area's origin and pulled back so that its position is at most the
// screen size less the icon size; otherwise the window opens maximised over a
// default normal rectangle. Pane sizes and columns replace the defaults where
// they were saved.
InitialGeometry ChooseInitialGeometry(const SavedFramePlacement& saved, const QRect& workArea, const QSize& screen,
                                      const QSize& icon);

}  // namespace lanternix::ui
