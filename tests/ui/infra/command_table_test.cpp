/*
 * Exercises commands that tie a number to a handler and to optional rules for the enabled and
 * checked states. Actions made for a number share its handler, and Execute reaches the same
 * handler directly. Rules read live variables, but actions show a change only after a refresh,
 * either explicit or when the event loop goes idle.
 */
#include "ui/infra/command_table.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTimer>

namespace lanternix::ui {
namespace {

TEST(CommandTable, HandlersRunOnlyWhileEnabled) {
  CommandTable table;
  int runs = 0;
  bool allowed = false;
  table.Map(
      32776, [&] { ++runs; }, [&] { return allowed; });
  QAction* menu = table.NewAction(32776, "全部更新(&U)");
  QAction* button = table.NewAction(32776, "全部更新");

  EXPECT_FALSE(menu->isEnabled());
  button->trigger();
  EXPECT_FALSE(table.Execute(32776));
  EXPECT_EQ(runs, 0);

  allowed = true;
  table.RefreshStates();
  EXPECT_TRUE(menu->isEnabled());
  EXPECT_TRUE(button->isEnabled());
  menu->trigger();
  button->trigger();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(CommandOf(menu), 32776);
}

TEST(CommandTable, UnmappedCommandsAreDisabledAndRangesReceiveTheirNumber) {
  CommandTable table;
  QAction* unbuilt = table.NewAction(32779, "频道属性(&A)...");
  EXPECT_FALSE(unbuilt->isEnabled());
  EXPECT_FALSE(table.Execute(32779));

  std::vector<int> opened;
  // Both ends belong to the range, so 33000 runs and 33001 does not; 32900 is inside but its rule
  // refuses it.
  table.MapRange(
      32800, 33000, [&](int command) { opened.push_back(command); }, [](int command) { return command != 32900; });
  EXPECT_TRUE(table.Execute(32800));
  EXPECT_TRUE(table.Execute(33000));
  EXPECT_FALSE(table.Execute(32900));
  EXPECT_FALSE(table.Execute(33001));
  EXPECT_EQ(opened, (std::vector<int>{32800, 33000}));
}

TEST(CommandTable, CheckRulesAndIdleRefresh) {
  CommandTable table;
  bool shown = true;
  int hooks = 0;
  // The empty enable rule leaves the command enabled, so the trigger below reaches the handler.
  table.Map(
      59392, [&] { shown = !shown; }, {}, [&] { return shown; });
  QAction* toolbar = table.NewAction(59392, "工具栏(&T)");
  table.AddIdleHook([&] { ++hooks; });
  table.RefreshWhenIdle();
  EXPECT_TRUE(toolbar->isCheckable());

  toolbar->trigger();
  EXPECT_FALSE(shown);
  // The event loop going idle refreshes the check mark.
  QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
  // Idle work needs a running loop; the timer ends it after 50 ms.
  QCoreApplication::exec();
  EXPECT_FALSE(toolbar->isChecked());
  EXPECT_GT(hooks, 0);
}

}  // namespace
}  // namespace lanternix::ui
