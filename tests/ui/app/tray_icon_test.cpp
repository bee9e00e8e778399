// The tray icon coming back when the desktop's tray restarts.
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/gui/tray_icon.h"

namespace lanternix::app {
namespace {

using namespace std::chrono_literals;

QIcon SomeIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::darkBlue);
  return QIcon(pixmap);
}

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
    EXPECT_TRUE(icon.isShown());
  }
}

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
  QTest::qWait(100);
  EXPECT_EQ(shownAgain.count(), 0);
  available = true;
  EXPECT_TRUE(shownAgain.wait(5000));
  EXPECT_TRUE(icon.isShown());
}

}  // namespace
}  // namespace lanternix::app
