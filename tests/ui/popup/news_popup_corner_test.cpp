/*
 * Checks where the popup goes, given only the screen rectangle and the work area that panels leave
 * free. Each case pairs the two with the expected top-left point of the popup. The taskbar's side
 * is never passed in; it has to follow from where the two rectangles differ.
 */
#include "ui/reading/news_popup_corner.h"

#include <gtest/gtest.h>

namespace lanternix::ui {
namespace {

constexpr int kWidth = 304;
constexpr int kHeight = 114;

struct CornerCase {
  const char* taskbar;
  PopupRect screen;
  PopupRect workArea;
  PopupPoint expected;
};

// For the bottom taskbar x = 1920 - 304 = 1616 and y = 1040 - 114 = 926. On the second screen the
// origin counts too: 1920 + 1280 - 304 = 2896.
TEST(ChoosePopupCorner, PutsThePopupInTheWorkAreaCornerNextToTheTaskbar) {
  const PopupRect screen{0, 0, 1920, 1080};
  const CornerCase cases[] = {
      {"bottom", screen, {0, 0, 1920, 1040}, {1920 - kWidth, 1040 - kHeight}},
      {"top", screen, {0, 40, 1920, 1040}, {1920 - kWidth, 40}},
      {"left", screen, {60, 0, 1860, 1080}, {60, 1080 - kHeight}},
      {"right", screen, {0, 0, 1860, 1080}, {1860 - kWidth, 1080 - kHeight}},
      {"none", screen, screen, {1920 - kWidth, 1080 - kHeight}},
      // A panel at the top and one at the bottom: not a top taskbar.
      {"top and bottom", screen, {0, 30, 1920, 1010}, {1920 - kWidth, 1040 - kHeight}},
      // The second screen of two, right of the first.
      {"left, second screen", {1920, 0, 1280, 1024}, {1980, 0, 1220, 1024}, {1980, 1024 - kHeight}},
      {"top, second screen", {1920, 0, 1280, 1024}, {1920, 32, 1280, 992}, {3200 - kWidth, 32}},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(c.taskbar);
    const PopupPoint corner = ChoosePopupCorner(c.screen, c.workArea, kWidth, kHeight);
    EXPECT_EQ(corner.x, c.expected.x);
    EXPECT_EQ(corner.y, c.expected.y);
  }
}

}  // namespace
}  // namespace lanternix::ui
