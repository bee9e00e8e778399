/*
 * Drives the whole application object through its start, tray handling and exit, with the fixture
 * supplying registry, program folder, message boxes and window factory. A test builds the app with
 * MakeApp, calls Start or Run, then reads the steps taken, the recorded messages and the window
 * kept in windows_.last. Tests that go through Run set up timers beforehand, since Run does not
 * return until the loop has ended. A test that expects to get past the updater step either writes
 * the old-installation marker first or needs the built updater library.
 */
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <filesystem>

#include "app/gui/tray_icon.h"
#include "app/old_installation.h"
#include "app/shell_registration.h"
#include "app_test_fixture.h"
#include "platform/folder_lock.h"
#include "platform/registry.h"

namespace lanternix::app::testing {

using platform::Hive;
using platform::Registry;

// The registry is reached through the shared Registry::User(), so whatever an earlier test
// registered or stored under these keys is removed before the next one begins.
void AppTest::SetUp() {
  Registry& registry = Registry::User();
  registry.DeleteKey(Hive::ClassesRoot, "CLSID");
  registry.DeleteKey(Hive::ClassesRoot, kProtocolKey);
  registry.DeleteKey(Hive::CurrentUser, "Software");
}

// Lets Qt deliver events that are still queued, so that they do not run in the middle of the next
// test.
void AppTest::TearDown() { QTest::qWait(0); }

// The marker has two halves: a registry value naming the DLL and a file of the same name in the
// program folder. The folder in the value is a different one, so only the file name agrees.
void AppTest::SkipUpdaterThroughMarker() {
  Registry::User().WriteString(Hive::ClassesRoot, kOldInstallationKey, "", "/opt/old/ToluRss.dll");
  WriteFile(program_.path() / "ToluRss.dll", "old component");
}

// The app gets a pointer to messages_ and a factory bound to windows_, so the fixture must outlive
// it. The data folder wait keeps its default here; the test that needs a short one builds its own
// options.
std::unique_ptr<CLanternixApp> AppTest::MakeApp(std::vector<std::string> arguments, bool trayAvailable) {
  AppOptions options;
  options.arguments = std::move(arguments);
  options.createMainWindow = windows_.Factory();
  options.messageBoxes = &messages_;
  options.makeDefaultSchemeHandler = false;
  options.trayAvailable = trayAvailable;
  options.handOverLimits = handOverLimits_;
  return std::make_unique<CLanternixApp>(std::move(options));
}

namespace {

// Relies on the StartStep values running from 1 without gaps: a last step of value 3 gives the
// steps 1, 2, 3. Comparing against the whole list catches a skipped, repeated or reordered step as
// well as a wrong last one.
std::vector<StartStep> StepsUpTo(StartStep last) {
  std::vector<StartStep> steps;
  for (int step = 1; step <= static_cast<int>(last); ++step) {
    steps.push_back(static_cast<StartStep>(step));
  }
  return steps;
}

// The rows with two switches show that the first one decides: "/register" followed by
// "-unregister" leaves the protocol registered, and "-getyfbconfig" followed by "-runmini" still
// ends without a window.
TEST_F(AppTest, MaintenanceSwitchesDoTheirWorkAndEndBeforeAnyWindow) {
  struct Case {
    std::vector<std::string> arguments;
    bool protocolRegisteredBefore;
    bool protocolRegisteredAfter;
  };
  const Case cases[] = {
      {{"-register"}, false, true},
      {{"/register", "-unregister"}, false, true},
      {{"-unregister"}, true, false},
      {{"-unregister", "-getyfbconfig"}, true, false},
      {{"-getyfbconfig", "-runmini"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
    Registry& registry = Registry::User();
    // The rows share one registry, so the key is cleared to let each row begin from its own state
    // and not from what the row before left.
    registry.DeleteKey(Hive::ClassesRoot, kProtocolKey);
    if (c.protocolRegisteredBefore) registry.WriteString(Hive::ClassesRoot, kProtocolKey, "", "x");
    auto app = MakeApp(c.arguments);
    EXPECT_FALSE(app->Start());
    EXPECT_EQ(app->stepsTaken(), StepsUpTo(StartStep::MaintenanceSwitch));
    EXPECT_EQ(registry.KeyExists(Hive::ClassesRoot, "rssfeed\\shell\\open\\command"), c.protocolRegisteredAfter);
    EXPECT_EQ(windows_.made, 0);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(app->Run(), 0);
  }
}

// NewChannel counts as a step taken even when no such switch was given; the empty wizardAddresses
// shows that it opened nothing.
TEST_F(AppTest, NormalStartTakesEveryStepInOrderAndShowsTheWindow) {
  SkipUpdaterThroughMarker();
  auto app = MakeApp({});
  ASSERT_TRUE(app->Start());
  EXPECT_EQ(app->stepsTaken(), StepsUpTo(StartStep::NewChannel));
  ASSERT_EQ(windows_.made, 1);
  EXPECT_TRUE(windows_.last->window()->isVisible());
  EXPECT_FALSE(app->trayIconAdded());
  EXPECT_TRUE(windows_.last->wizardAddresses.empty());
  // Step 10 registered the shell integration again.
  EXPECT_TRUE(Registry::User().KeyExists(Hive::ClassesRoot, "rssfeed\\shell\\open\\command"));
  EXPECT_TRUE(messages_.shown.empty());
}

// A command-line update holding the data folder is waited for; then the user
// chooses: waiting on opens the window once the folder is free, "No" quits
// without a window.
TEST_F(AppTest, ADataFolderHeldByAnUpdateIsWaitedForOrTheStartEnds) {
  SkipUpdaterThroughMarker();
  // MakeApp does not set dataFolderWait. With 100 ms the app soon gives up waiting for the held
  // folder and asks the user.
  const auto makeApp = [this] {
    AppOptions options;
    options.createMainWindow = windows_.Factory();
    options.messageBoxes = &messages_;
    options.makeDefaultSchemeHandler = false;
    options.trayAvailable = true;
    options.handOverLimits = handOverLimits_;
    options.dataFolderWait = std::chrono::milliseconds(100);
    return std::make_unique<CLanternixApp>(std::move(options));
  };
  // The test itself plays the update: two FolderLock objects exclude each other even inside one
  // process.
  platform::FolderLock update;
  ASSERT_EQ(update.Acquire(program_.path()), platform::FolderLock::Result::Held);
  {
    messages_.answer = MessageAnswer::No;
    auto app = makeApp();
    EXPECT_FALSE(app->Start());
    EXPECT_EQ(windows_.made, 0);
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_NE(messages_.Texts()[0].find("lanternix-cli update"), std::string::npos);
    // Giving up on the folder leaves status 1, whereas Run returns 0 after a maintenance switch or
    // a missing updater library.
    EXPECT_EQ(app->exitStatus(), 1);
  }
  // The first app's message must go, or the count of one further down would include it.
  messages_.shown.clear();
  messages_.answer = MessageAnswer::Yes;
  // The lock is released from inside the message box, so the folder is already free when the
  // answer Yes is acted on. A single message in the end shows that the question was not repeated.
  messages_.whileShown = [&](const MessageRequest&) { update.Release(); };
  auto app = makeApp();
  ASSERT_TRUE(app->Start());
  EXPECT_EQ(windows_.made, 1);
  EXPECT_EQ(messages_.shown.size(), 1u);
  // The window holds the folder now, as an update would find it.
  platform::FolderLock another;
  EXPECT_EQ(another.Acquire(program_.path()), platform::FolderLock::Result::Busy);
  // Exit has to give the folder back by itself, as the app object is still alive when the lock is
  // taken again.
  app->Exit();
  EXPECT_EQ(another.Acquire(program_.path()), platform::FolderLock::Result::Held);
}

// The start stops at the updater step, before the new channel step, so the address on the command
// line leads to no window or wizard.
TEST_F(AppTest, MissingUpdaterLibraryShowsTheMessageAndNoWindow) {
  auto app = MakeApp({"-newchannel", "http://a/b"});
  EXPECT_FALSE(app->Start());
  EXPECT_EQ(app->stepsTaken(), StepsUpTo(StartStep::Updater));
  EXPECT_EQ(windows_.made, 0);
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_EQ(messages_.Texts()[0],
            "缺少文件\"" + (program_.path() / "YFBUpdate.so").string() + "\"，\r\n请重新安装拓鲁羽帆宝阅读器！");
  EXPECT_EQ(app->Run(), 0);
}

TEST_F(AppTest, OldInstallationMarkerStartsWithoutTheLibrary) {
  SkipUpdaterThroughMarker();
  // Makes sure that it is the marker, and not a library lying in the folder, that lets the start
  // pass.
  ASSERT_FALSE(std::filesystem::exists(program_.path() / "YFBUpdate.so"));
  auto app = MakeApp({});
  EXPECT_TRUE(app->Start());
  EXPECT_EQ(windows_.made, 1);
  EXPECT_TRUE(messages_.shown.empty());
}

// No marker is written here, so the updater step can only be passed by means of the library
// itself.
TEST_F(AppTest, RealUpdaterLibraryLetsTheWindowOpen) {
  if (!program_.AddUpdaterLibrary()) GTEST_SKIP() << "YFBUpdate.so has not been built";
  auto app = MakeApp({});
  EXPECT_TRUE(app->Start());
  EXPECT_EQ(windows_.made, 1);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(AppTest, CaptionRunminiAndNewChannelSwitches) {
  SkipUpdaterThroughMarker();
  auto app = MakeApp({"-title", "我的新闻", "ignored", "-runmini", "-newchannel", "rssfeed://news.example.org/rss"});
  ASSERT_TRUE(app->Start());
  TestMainWindow& window = *windows_.last;
  EXPECT_FALSE(window.window()->isVisible());
  EXPECT_EQ(window.window()->windowTitle(), QStringLiteral("我的新闻"));
  EXPECT_TRUE(app->trayIconAdded());
  EXPECT_EQ(window.wizardAddresses, std::vector<std::string>{"http://news.example.org/rss"});
}

// Window and tray icon take turns: at each check after a message or MinimizeToTray, exactly one of
// them is present. 0x204 opens the menu without changing that, while 0x202 brings the window back
// maximised and removes the icon.
TEST_F(AppTest, TrayMessagesRestoreMaximisedOrOpenTheMenu) {
  SkipUpdaterThroughMarker();
  auto app = MakeApp({"-runmini"});
  ASSERT_TRUE(app->Start());
  QMainWindow* window = windows_.last->window();
  ASSERT_FALSE(window->isVisible());

  app->OnTrayMessage(0x200);  // mouse move: nothing
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(app->trayIconAdded());

  app->OnTrayMessage(0x204);
  EXPECT_TRUE(app->trayIcon()->menu()->isVisible());
  app->trayIcon()->menu()->hide();

  app->OnTrayMessage(0x202);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isMaximized());
  EXPECT_FALSE(app->trayIconAdded());

  app->MinimizeToTray();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(app->trayIconAdded());
}

// Without a tray, "-runmini" minimises the window instead of hiding it, because a hidden window
// with no icon would leave the user no way back.
TEST_F(AppTest, WithoutANotificationAreaMinimiseKeepsTheWindowReachable) {
  SkipUpdaterThroughMarker();
  auto app = MakeApp({"-runmini"}, /*trayAvailable=*/false);
  ASSERT_TRUE(app->Start());
  QMainWindow* window = windows_.last->window();
  EXPECT_TRUE(window->isMinimized());
  EXPECT_FALSE(app->trayIconAdded());
  app->RestoreFromTray();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());
}

TEST_F(AppTest, TrayMenuHoldsTheFourCommandsInOrder) {
  SkipUpdaterThroughMarker();
  auto app = MakeApp({"-runmini"});
  ASSERT_TRUE(app->Start());
  TestMainWindow& window = *windows_.last;
  const QList<QAction*> actions = app->trayIcon()->menu()->actions();
  ASSERT_EQ(actions.size(), 4);
  struct Expected {
    const char* text;
    int command;
  };
  const Expected expected[] = {
      {"恢复窗口(&R)", 32797}, {"全部更新(&U)", 32776}, {"关于拓鲁羽帆宝阅读器(&A)...", 57664}, {"退出(&X)", 57665}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(actions[i]->text(), QString::fromUtf8(expected[i].text));
    EXPECT_EQ(actions[i]->data().toInt(), expected[i].command);
  }
  // Updating and the about box are triggered while the window is still in the tray, so neither
  // depends on restoring it first.
  actions[1]->trigger();
  actions[2]->trigger();
  EXPECT_EQ(window.updateAllCalls, 1);
  EXPECT_EQ(window.aboutCalls, 1);
  actions[0]->trigger();
  EXPECT_TRUE(window.window()->isMaximized());
  EXPECT_FALSE(app->trayIconAdded());
  // Exit comes last because RequestExit closes the window that the checks above look at.
  actions[3]->trigger();
  EXPECT_EQ(window.exitRequests, 1);
}

// Run performs the start itself here. The signal is raised from a timer so that it arrives while
// the loop is running, about 50 ms in.
TEST_F(AppTest, SigtermLeadsToTheOrderlyShutDownAndStatusZero) {
  SkipUpdaterThroughMarker();
  auto app = MakeApp({});
  QTimer::singleShot(50, [] { std::raise(SIGTERM); });
  EXPECT_EQ(app->Run(), 0);
  EXPECT_EQ(app->stepsTaken().back(), StartStep::MessageLoop);
  EXPECT_EQ(app->mainWindow(), nullptr);  // the exit released it
  EXPECT_EQ(windows_.made, 1);
}

// The dialog is the only visible window, and by default Qt quits when the last visible window
// closes. If that happened here, Run would return before the 200 ms timer fires and stillRunning
// would stay false.
TEST_F(AppTest, ClosingADialogWhileTheWindowIsInTheTrayKeepsTheProgramRunning) {
  SkipUpdaterThroughMarker();
  auto app = MakeApp({"-runmini"});
  bool stillRunning = false;
  QTimer::singleShot(20, [] {
    auto* dialog = new QWidget;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->close();
  });
  QTimer::singleShot(200, [&] {
    stillRunning = true;
    app->mainWindow()->RequestExit();
  });
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(stillRunning);
}

// The refusal lasts for one close only: the close at 20 ms is ignored, the window must still be
// visible at 150 ms, and RequestExit then closes it for good so that Run can return.
TEST_F(AppTest, AWindowThatRefusesToCloseKeepsTheLoopRunning) {
  SkipUpdaterThroughMarker();
  auto app = MakeApp({});
  bool runningAfterRefusal = false;
  QTimer::singleShot(20, [&] {
    windows_.last->RefuseNextClose();
    windows_.last->window()->close();
  });
  QTimer::singleShot(150, [&] {
    runningAfterRefusal = windows_.last->window()->isVisible();
    app->mainWindow()->RequestExit();
  });
  EXPECT_EQ(app->Run(), 0);
  EXPECT_TRUE(runningAfterRefusal);
  EXPECT_EQ(windows_.made, 1);
}

}  // namespace
}  // namespace lanternix::app::testing
