/*
 * Carries the window's placement between the registry and the frame. Reading keeps each value
 * optional, so ChooseInitialGeometry can tell a missing value from a stored zero and fall back
 * piece by piece. The rectangle is stored relative to the work area and the choice adds the work
 * area's origin back, so a window follows a work area that has moved.
 */
#include "ui/frame/frame_placement.h"

#include <algorithm>
#include <string>

#include "platform/registry.h"

namespace lanternix::ui {
namespace {

using platform::Hive;

constexpr const char* kColumnNames[4] = {"Col0", "Col1", "Col2", "Col3"};

std::optional<int> Read(const platform::Registry& registry, const char* name) {
  return registry.ReadNumber(Hive::CurrentUser, kFrameSection, name);
}

void Write(platform::Registry& registry, const char* name, int value) {
  registry.WriteNumber(Hive::CurrentUser, kFrameSection, name, value);
}

}  // namespace

SavedFramePlacement ReadFramePlacement(const platform::Registry& registry) {
  SavedFramePlacement saved;
  saved.status = Read(registry, "Status");
  saved.top = Read(registry, "Top");
  saved.left = Read(registry, "Left");
  saved.bottom = Read(registry, "Bottom");
  saved.right = Read(registry, "Right");
  saved.rightSP = Read(registry, "RightSP");
  saved.leftSP = Read(registry, "LeftSP");
  for (int column = 0; column < 4; ++column) saved.columns[column] = Read(registry, kColumnNames[column]);
  return saved;
}

void WriteFramePlacement(platform::Registry& registry, const FramePlacement& placement) {
  Write(registry, "Status", placement.status);
  Write(registry, "Top", placement.normal.top());
  Write(registry, "Left", placement.normal.left());
  // QRect::bottom() is top + height - 1, so the edge is computed from the height: top 10 and
  // height 600 store 610, and reading gets 610 - 10 = 600 back. With bottom() the window would
  // lose a pixel at each save and start.
  Write(registry, "Bottom", placement.normal.top() + placement.normal.height());
  Write(registry, "Right", placement.normal.left() + placement.normal.width());
  Write(registry, "RightSP", placement.leftWidth);
  Write(registry, "LeftSP", placement.listHeight);
  for (int column = 0; column < 4; ++column) {
    Write(registry, kColumnNames[column], placement.columns[column]);
  }
}

InitialGeometry ChooseInitialGeometry(const SavedFramePlacement& saved, const QRect& workArea, const QSize& screen,
                                      const QSize& icon) {
  InitialGeometry geometry;
  if (saved.rightSP) geometry.leftWidth = *saved.rightSP;
  if (saved.leftSP) geometry.listHeight = *saved.leftSP;
  for (int column = 0; column < 4; ++column) {
    if (saved.columns[column]) geometry.columns[column] = *saved.columns[column];
  }
  // Tests presence, not value: a stored 0 counts as saved.
  const bool complete = saved.status && saved.top && saved.left && saved.bottom && saved.right;
  if (!complete) {
    // A normal rectangle to restore to: three quarters of the work area, centred.
    const QSize size(workArea.width() * 3 / 4, workArea.height() * 3 / 4);
    geometry.normal = QRect(
        workArea.topLeft() + QPoint((workArea.width() - size.width()) / 2, (workArea.height() - size.height()) / 2),
        size);
    geometry.maximised = true;
    return geometry;
  }
  // Edges in the wrong order still give a valid size: left 500 and right 300 give width 1.
  const int width = std::max(1, *saved.right - *saved.left);
  const int height = std::max(1, *saved.bottom - *saved.top);
  // With a 1920 wide screen and a 32 wide icon, a position of 2500 becomes 1888.
  const int x = std::min(*saved.left + workArea.left(), screen.width() - icon.width());
  const int y = std::min(*saved.top + workArea.top(), screen.height() - icon.height());
  geometry.normal = QRect(x, y, width, height);
  // maximised starts out true, so it must be assigned here; a status matching neither line opens a
  // normal window.
  geometry.maximised = *saved.status == kShowMaximized;
  geometry.minimised = *saved.status == kShowMinimized || *saved.status == 6 || *saved.status == 7;
  return geometry;
}

}  // namespace lanternix::ui
