/*
 * Checks how the window's first rectangle is chosen from stored values, and that a placement
 * survives a trip through the registry. ChooseInitialGeometry gets the work area, screen and icon
 * size as arguments, so its cases need neither a window nor a real screen. The store test begins
 * with nothing stored, writes a FramePlacement and reads it back as a SavedFramePlacement, where
 * single values may be missing.
 */
#include "ui/frame/frame_placement.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry.h"

namespace lanternix::ui {
namespace {

// The order is top, left, bottom, right, unlike QRect: 10, 20, 410, 620 is a window 600 wide and
// 400 high at left 20.
SavedFramePlacement Saved(int status, int top, int left, int bottom, int right) {
  SavedFramePlacement saved;
  saved.status = status;
  saved.top = top;
  saved.left = left;
  saved.bottom = bottom;
  saved.right = right;
  return saved;
}

TEST(ChooseInitialGeometry, WindowRectangleCases) {
  const QRect workArea(0, 30, 1280, 770);  // a panel above the work area
  const QSize screen(1280, 800);
  const QSize icon(32, 32);
  // Stored edges count from the work area's corner, so top 10 becomes 10 + 30 = 40. A window
  // beyond the screen is pulled back until one icon's size still shows: left 5000 becomes 1280 -
  // 32 = 1248, top 3000 becomes 800 - 32 = 768.
  struct Case {
    const char* name;
    SavedFramePlacement saved;
    bool maximised;
    QRect normal;
  } cases[] = {
      {"normal, moved by the work area", Saved(kShowNormal, 10, 20, 410, 620), false, {20, 40, 600, 400}},
      {"maximised keeps its normal rectangle", Saved(kShowMaximized, 10, 20, 410, 620), true, {20, 40, 600, 400}},
      {"beyond the right edge", Saved(kShowNormal, 10, 5000, 410, 5600), false, {1248, 40, 600, 400}},
      {"beyond the bottom edge", Saved(kShowNormal, 3000, 20, 3400, 620), false, {20, 768, 600, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InitialGeometry geometry = ChooseInitialGeometry(c.saved, workArea, screen, icon);
    EXPECT_EQ(geometry.maximised, c.maximised);
    EXPECT_EQ(geometry.normal, c.normal);
  }
}

TEST(ChooseInitialGeometry, MissingWindowValuesOpenMaximisedWithDefaults) {
  SavedFramePlacement saved = Saved(kShowNormal, 10, 20, 410, 620);
  // One missing edge is enough to drop the stored rectangle and the normal state with it, while
  // splitter and column values are still taken one by one.
  saved.bottom.reset();
  saved.leftSP = 99;
  saved.columns[2] = 77;
  const InitialGeometry geometry = ChooseInitialGeometry(saved, QRect(0, 0, 800, 600), QSize(800, 600), QSize(32, 32));
  EXPECT_TRUE(geometry.maximised);
  EXPECT_TRUE(QRect(0, 0, 800, 600).contains(geometry.normal));
  EXPECT_EQ(geometry.leftWidth, 200);
  EXPECT_EQ(geometry.listHeight, 99);
  EXPECT_EQ(geometry.columns, (std::array<int, 4>{25, 450, 77, 200}));
}

TEST(FramePlacementStore, WritesEveryValueAndReadsThemBack) {
  platform::Registry registry(std::filesystem::path(getenv("HOME")) / "placement.sqlite");
  EXPECT_FALSE(ReadFramePlacement(registry).status);

  FramePlacement placement;
  placement.status = kShowMaximized;
  placement.normal = QRect(15, 25, 640, 480);
  placement.leftWidth = 230;
  placement.listHeight = 170;
  placement.columns = {30, 400, 120, 180};
  WriteFramePlacement(registry, placement);

  // The far edges are stored as start plus size, 15 + 640 = 655 and 25 + 480 = 505. QRect::right()
  // would give 654.
  EXPECT_EQ(registry.ReadNumber(platform::Hive::CurrentUser, kFrameSection, "Right"), 655);
  EXPECT_EQ(registry.ReadNumber(platform::Hive::CurrentUser, kFrameSection, "Bottom"), 505);
  const SavedFramePlacement saved = ReadFramePlacement(registry);
  EXPECT_EQ(saved.status, kShowMaximized);
  EXPECT_EQ(saved.top, 25);
  EXPECT_EQ(saved.left, 15);
  // The names run crosswise: RightSP holds the left column's width and LeftSP the item list's
  // height.
  EXPECT_EQ(saved.rightSP, 230);
  EXPECT_EQ(saved.leftSP, 170);
  EXPECT_EQ(saved.columns[1], 400);
  EXPECT_EQ(saved.columns[3], 180);
}

}  // namespace
}  // namespace lanternix::ui
