/*
 * Checks how one parsed menu fills two drop-downs: the QMenu handed to RecommendedMenus and the
 * toolbar menu it offers itself. MenuOf wraps an XML body into the parsed menu that Build takes.
 * Triggering an entry then goes through the callback given at construction, which receives a
 * command number that AddressOf turns back into an address.
 */
#include "ui/tools/recommended_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <vector>

namespace lanternix::ui {
namespace {

app::RecommendedMenu MenuOf(const std::string& body) {
  auto menu = app::ParseRecommendedMenu("<menu>" + body + "</menu>");
  EXPECT_TRUE(menu);
  return menu.value_or(app::RecommendedMenu{});
}

TEST(RecommendedMenus, BothDropDownsOpenTheChosenEntrysCommand) {
  QMenu mainEntry(QStringLiteral("精彩频道(&R)"));
  std::vector<int> chosen;
  RecommendedMenus menus(&mainEntry, [&chosen](int command) { chosen.push_back(command); });
  ASSERT_TRUE(
      menus.Build(MenuOf("<item name=\"a\" url=\"http://a/\"/><block/><item name=\"plain\"/>"
                         "<submenu name=\"s\"><item name=\"b\" url=\"http://b/\"/></submenu>")));
  // Stops the test on a mismatch, because the indexes below need all four actions.
  ASSERT_EQ(mainEntry.actions().size(), 4);
  EXPECT_TRUE(mainEntry.actions()[1]->isSeparator());
  mainEntry.actions()[0]->trigger();
  mainEntry.actions()[2]->trigger();  // no address: nothing
  mainEntry.actions()[3]->menu()->actions()[0]->trigger();
  menus.toolbarMenu()->actions()[0]->trigger();
  // Both drop-downs share one numbering: a is 32800 in each, and b follows with 32801 because
  // neither the separator nor the entry without an address uses up a number.
  EXPECT_EQ(chosen, (std::vector<int>{32800, 32801, 32800}));
  EXPECT_EQ(menus.AddressOf(32801), "http://b/");
  EXPECT_EQ(mainEntry.title(), QStringLiteral("精彩频道(&R)"));
}

TEST(RecommendedMenus, NoUsableMenuLeavesTheDropDownsAsTheyWere) {
  QMenu mainEntry;
  RecommendedMenus menus(&mainEntry, [](int) {});
  EXPECT_FALSE(menus.BuildFromFile("/nonexistent/menu.xml"));
  EXPECT_TRUE(mainEntry.actions().isEmpty());
  EXPECT_TRUE(menus.toolbarMenu()->actions().isEmpty());
  ASSERT_TRUE(menus.Build(MenuOf("<item name=\"a\" url=\"http://a/\"/>")));
  // A refused Build keeps the entry of the successful one before it.
  EXPECT_FALSE(menus.Build(std::nullopt));
  EXPECT_EQ(mainEntry.actions().size(), 1);
}

// The toolbar's drop-down draws a coloured entry in its colour; the main menu
// shows plain text.
TEST(RecommendedMenus, TheToolbarDropDownShowsEntryColours) {
  QMenu mainEntry;
  RecommendedMenus menus(&mainEntry, [](int) {});
  // The colour is written blue, green, red, so 0000FF has to show as red.
  ASSERT_TRUE(menus.Build(MenuOf("<item name=\"WWWWWWWWWWWW\" url=\"http://a/\" color=\"0000FF\"/>")));
  const auto hasRed = [](QWidget* widget) {
    widget->adjustSize();
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 180 && c.green() < 80 && c.blue() < 80) return true;
      }
    return false;
  };
  EXPECT_TRUE(hasRed(menus.toolbarMenu()));
  EXPECT_FALSE(hasRed(&mainEntry));
}

}  // namespace
}  // namespace lanternix::ui
