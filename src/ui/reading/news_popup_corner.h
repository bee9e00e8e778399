// Where the new-item popup goes: the corner of the work area (the screen less
// the taskbar) next to the taskbar. A pure function over rectangles, so that
// the four taskbar positions can be checked without a screen; Qt-free.
#pragma once

namespace lanternix::ui {

// A rectangle in screen pixels; right() and bottom() are exclusive.
struct PopupRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool operator==(const PopupRect&) const = default;
};

struct PopupPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PopupPoint&) const = default;
};

// The top-left point at which a popup of the given size puts its corner on the
// work area's corner: bottom-left with the taskbar on the left, top-right with
// it at the top, bottom-right with it on the right, at the bottom or absent.
PopupPoint ChoosePopupCorner(const PopupRect& screen, const PopupRect& workArea, int width, int height);

}  // namespace lanternix::ui
