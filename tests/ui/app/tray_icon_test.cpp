// The tray icon coming back when the desktop's tray restarts, and its unread count.
#include "app/gui/tray_icon.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <vector>

namespace lanternix::app {
namespace {

using namespace std::chrono_literals;

// One flat colour, so that a pixel away from the badge can be compared exactly.
QIcon SomeIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::darkBlue);
  return QIcon(pixmap);
}

// Only a change from missing to present counts. The checks false, true, true give 1, since the
// second true is no change, and false, true, false, true give 2.
TEST(TrayIconWatch, ShowsTheIconAgainEachTimeTheTrayComesBack) {
  struct Case {
    const char* name;
    std::vector<bool> availableAtEachCheck;  // the tray was there when the icon was added
    int shownAgain;
  };
  const Case cases[] = {
      {"tray stays", {true, true, true}, 0},
      {"tray goes away", {false, false}, 0},
      {"tray restarts", {false, true, true}, 1},
      {"tray restarts twice", {false, true, false, true}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool available = true;
    TrayIcon icon(SomeIcon(), QStringLiteral("拓鲁羽帆宝阅读器"), {});
    icon.SetAvailabilityProbe([&] { return available; }, 1h);  // checks driven here
    icon.Add();
    QSignalSpy shownAgain(&icon, &TrayIcon::shownAgain);
    for (bool now : c.availableAtEachCheck) {
      available = now;
      icon.CheckTray();
    }
    EXPECT_EQ(shownAgain.count(), c.shownAgain);
    // Holds even in the row where the tray stays away: isShown tells whether the icon was added
    // and not removed, not whether a tray is there.
    EXPECT_TRUE(icon.isShown());
  }
}

// The first check finds the tray still missing and must stay silent. Its arrival then emits
// shownAgain, although the icon could not be seen before.
TEST(TrayIconWatch, ATrayMissingWhenTheIconWasAddedShowsItOnArrival) {
  bool available = false;
  TrayIcon icon(SomeIcon(), QStringLiteral("tip"), {});
  icon.SetAvailabilityProbe([&] { return available; }, 1h);
  icon.Add();
  QSignalSpy shownAgain(&icon, &TrayIcon::shownAgain);
  icon.CheckTray();
  available = true;
  icon.CheckTray();
  EXPECT_EQ(shownAgain.count(), 1);
}

TEST(TrayIconWatch, ARemovedIconStaysAwayWhenTheTrayComesBack) {
  bool available = true;
  TrayIcon icon(SomeIcon(), QStringLiteral("tip"), {});
  icon.SetAvailabilityProbe([&] { return available; }, 1h);
  icon.Add();
  available = false;
  icon.CheckTray();
  // Removed while the tray is gone, so the return that follows must not bring the icon back.
  icon.Remove();
  QSignalSpy shownAgain(&icon, &TrayIcon::shownAgain);
  available = true;
  icon.CheckTray();
  EXPECT_EQ(shownAgain.count(), 0);
  EXPECT_FALSE(icon.isShown());
}

TEST(TrayIconWatch, TheTimerNoticesTheTrayComingBack) {
  bool available = true;
  TrayIcon icon(SomeIcon(), QStringLiteral("tip"), {});
  icon.SetAvailabilityProbe([&] { return available; }, 20ms);
  icon.Add();
  QSignalSpy shownAgain(&icon, &TrayIcon::shownAgain);
  available = false;
  // Long enough for several 20 ms checks to see the tray missing. If it came back between two
  // checks, no change would be noticed and the signal would not come.
  QTest::qWait(100);
  EXPECT_EQ(shownAgain.count(), 0);
  available = true;
  EXPECT_TRUE(shownAgain.wait(5000));
  EXPECT_TRUE(icon.isShown());
}

TEST(TrayIconCount, TheIconCarriesTheUnreadTotalAndTheTooltipTheChannelsWithMost) {
  TrayIcon icon(SomeIcon(), QStringLiteral("拓鲁羽帆宝阅读器"), {});
  const QImage plain = icon.icon().pixmap(32, 32).toImage();
  icon.SetUnread(12, {QStringLiteral("新闻(7)"), QStringLiteral("体育(3)"), QStringLiteral("科技(2)")});
  EXPECT_EQ(icon.unread(), 12);
  EXPECT_EQ(icon.toolTip(), QStringLiteral("拓鲁羽帆宝阅读器 - 12 条未读\n新闻(7)\n体育(3)\n科技(2)"));
  const QImage counted = icon.icon().pixmap(32, 32).toImage();
  // QIcon does not enlarge a pixmap, so the plain image may be only 16x16. Scaling it to the
  // counted image's size keeps a mere difference in size from passing as a badge.
  EXPECT_NE(counted, plain.scaled(counted.size()));
  // The badge is red at the lower right; the top left keeps the icon.
  EXPECT_GT(QColor(counted.pixel(28, 24)).red(), 150);
  EXPECT_EQ(QColor(counted.pixel(2, 2)), QColor(Qt::darkBlue));

  // Past 99 the badge says so; at 0 the icon and tip are the plain ones again.
  icon.SetUnread(1234, {});
  EXPECT_NE(icon.icon().pixmap(32, 32).toImage(), counted);
  icon.SetUnread(0, {});
  EXPECT_EQ(icon.unread(), 0);
  EXPECT_EQ(icon.toolTip(), QStringLiteral("拓鲁羽帆宝阅读器"));
  // Full equality shows that the badge is drawn on a copy of the original icon; after 12 and 1234
  // nothing of either is left.
  EXPECT_EQ(icon.icon().pixmap(32, 32).toImage(), plain);
}

}  // namespace
}  // namespace lanternix::app
