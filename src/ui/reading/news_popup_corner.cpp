#include "ui/reading/news_popup_corner.h"

namespace lanternix::ui {

PopupPoint ChoosePopupCorner(const PopupRect& screen, const PopupRect& workArea, int width, int height) {
  const PopupPoint bottomRight{workArea.right() - width, workArea.bottom() - height};
  if (workArea.width < screen.width) {
    // A side taskbar: the work area starts at the screen's left edge when it is
    // on the right.
    if (workArea.x == screen.x) return bottomRight;
    return {workArea.x, workArea.bottom() - height};
  }
  const bool taskbarAtTop =
      workArea.height < screen.height && workArea.y != screen.y && workArea.bottom() == screen.bottom();
  if (taskbarAtTop) return {workArea.right() - width, workArea.y};
  return bottomRight;
}

}  // namespace lanternix::ui
