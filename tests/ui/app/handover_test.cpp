// The hand-over between two processes: the test program runs itself again as
// the second instance, pointed at this process's runtime folder.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/gui/handover_server.h"
#include "app/handover_protocol.h"
#include "app/instance_lock.h"
#include "app_test_fixture.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace lanternix::app::testing {
namespace {

constexpr char kArgumentsVariable[] = "LANTERNIX_SECOND_INSTANCE_ARGS";
constexpr char kRuntimeVariable[] = "LANTERNIX_FIRST_INSTANCE_RUNTIME";

// Runs only when started by the tests below: this process is the second instance.
TEST(SecondInstance, DISABLED_StartAsSecondInstance) {
  const char* arguments = std::getenv(kArgumentsVariable);
  const char* runtime = std::getenv(kRuntimeVariable);
  ASSERT_TRUE(arguments && runtime);
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  AppOptions options;
  std::istringstream split(arguments);
  for (std::string argument; std::getline(split, argument, '\n');) options.arguments.push_back(argument);
  int windowsMade = 0;
  options.createMainWindow = [&](AppContext&, TrayHost&) -> std::unique_ptr<MainWindowInterface> {
    ++windowsMade;
    return nullptr;
  };
  RecordedMessages messages;
  options.messageBoxes = &messages;
  options.makeDefaultSchemeHandler = false;
  CLanternixApp app(std::move(options));
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.stepsTaken().back(), StartStep::SingleInstance);
  EXPECT_EQ(windowsMade, 0);
  EXPECT_TRUE(messages.shown.empty());
}

// Started by the failed hand-over test with a display: the hand-over fails,
// the user is told in a "提示" box and the instance ends with 1.
TEST(SecondInstance, DISABLED_StartAsFailingSecondInstance) {
  const char* arguments = std::getenv(kArgumentsVariable);
  const char* runtime = std::getenv(kRuntimeVariable);
  ASSERT_TRUE(arguments && runtime);
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  AppOptions options;
  std::istringstream split(arguments);
  for (std::string argument; std::getline(split, argument, '\n');) options.arguments.push_back(argument);
  options.createMainWindow = [](AppContext&, TrayHost&) -> std::unique_ptr<MainWindowInterface> { return nullptr; };
  RecordedMessages messages;
  options.messageBoxes = &messages;
  options.makeDefaultSchemeHandler = false;
  CLanternixApp app(std::move(options));
  EXPECT_EQ(app.Run(), 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, platform::Utf8ToCodePage("提示"));
  EXPECT_NE(messages.shown[0].text.find("http://lost.example.org/"), std::string::npos);
}

class HandOverTest : public AppTest {
 protected:
  void StartSecondInstance(QProcess& process, const std::string& arguments,
                           const char* test = "SecondInstance.DISABLED_StartAsSecondInstance") {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kArgumentsVariable, QString::fromStdString(arguments));
    environment.insert(kRuntimeVariable, QString::fromStdString(platform::RuntimeFolder().string()));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_also_run_disabled_tests", QStringLiteral("--gtest_filter=") + test});
    ASSERT_TRUE(process.waitForStarted());
  }

  static bool Finished(QProcess& process) {
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000);
  }

  // The wizard opens from the event loop after the hand-over was answered.
  static bool WizardsShown(const TestMainWindow& window, std::size_t count) {
    return QTest::qWaitFor([&] { return window.wizardAddresses.size() >= count; }, 20000);
  }
};

// The hand-over returns once the running copy has taken the address: the
// second process ends while the wizard it asked for is still open.
TEST_F(HandOverTest, SecondInstanceRestoresTheTrayWindowHandsOverTheAddressAndEndsBeforeTheWizard) {
  SkipUpdaterThroughMarker();
  auto first = MakeApp({"-runmini"});
  ASSERT_TRUE(first->Start());
  TestMainWindow& window = *windows_.last;
  ASSERT_FALSE(window.window()->isVisible());

  QProcess second;
  bool secondEndedWhileTheWizardWasOpen = false;
  bool restoredBeforeTheWizard = false;
  window.whileWizardOpen = [&](const std::string&) {
    restoredBeforeTheWizard = window.window()->isVisible() && !first->trayIconAdded();
    secondEndedWhileTheWizardWasOpen = Finished(second);
  };
  StartSecondInstance(second, "-newchannel\nrssfeed://news.example.org/feed 1.xml");
  ASSERT_TRUE(Finished(second));
  ASSERT_TRUE(WizardsShown(window, 1));

  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(window.wizardAddresses, std::vector<std::string>{"http://news.example.org/feed 1.xml"});
  EXPECT_TRUE(restoredBeforeTheWizard);
  EXPECT_TRUE(secondEndedWhileTheWizardWasOpen);
  EXPECT_TRUE(window.window()->isMaximized());
  EXPECT_EQ(windows_.made, 1);
}

// Many hand-overs while a wizard is open stack no wizards: the addresses wait
// in their order, the open wizard is told how many wait, and each sender is
// answered at once.
TEST_F(HandOverTest, AddressesHandedOverWhileAWizardIsOpenWaitForItInOrder) {
  SkipUpdaterThroughMarker();
  auto first = MakeApp({});
  ASSERT_TRUE(first->Start());
  TestMainWindow& window = *windows_.last;
  constexpr int kSenders = 40;
  std::vector<std::optional<HandOverReply>> replies(kSenders);
  bool allAnsweredWhileTheFirstWasOpen = false;
  window.whileWizardOpen = [&](const std::string& address) {
    if (address != "http://feed/0") return;
    std::atomic<int> answered{0};
    std::thread senders([&] {
      for (int i = 1; i < kSenders; ++i) {
        HandOverConnection connection;
        if (connection.Connect(InstanceLock::SocketFile()))
          replies[i] =
              connection.Send(NewChannelRecord("http://feed/" + std::to_string(i)), std::chrono::milliseconds(10000));
        ++answered;
      }
    });
    allAnsweredWhileTheFirstWasOpen = QTest::qWaitFor([&] { return answered.load() == kSenders - 1; }, 60000);
    senders.join();
  };
  std::thread firstSender([&] {  // the server answers on this thread's event loop
    HandOverConnection connection;
    if (connection.Connect(InstanceLock::SocketFile()))
      replies[0] = connection.Send(NewChannelRecord("http://feed/0"), std::chrono::milliseconds(10000));
  });
  const bool allShown = WizardsShown(window, kSenders);
  firstSender.join();
  ASSERT_TRUE(allShown);
  EXPECT_TRUE(allAnsweredWhileTheFirstWasOpen);
  std::vector<std::string> expected;
  for (int i = 0; i < kSenders; ++i) {
    EXPECT_EQ(replies[i], HandOverReply::Handled) << i;
    expected.push_back("http://feed/" + std::to_string(i));
  }
  EXPECT_EQ(window.wizardAddresses, expected);
  EXPECT_EQ(window.mostWizardsOpen, 1);
  EXPECT_EQ(first->waitingAddresses(), 0u);
  // The open wizard heard the count grow to all the others, then fall by one
  // for each wizard that followed.
  ASSERT_FALSE(window.waitingShown.empty());
  EXPECT_EQ(*std::max_element(window.waitingShown.begin(), window.waitingShown.end()),
            static_cast<std::size_t>(kSenders - 1));
  EXPECT_EQ(window.waitingShown.back(), 0u);
}

TEST_F(HandOverTest, SecondInstanceWithoutAddressOnlyRestores) {
  SkipUpdaterThroughMarker();
  auto first = MakeApp({"-runmini"});
  ASSERT_TRUE(first->Start());
  QProcess second;
  StartSecondInstance(second, "-title\nother");
  ASSERT_TRUE(Finished(second));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(windows_.last->window()->isVisible());
  EXPECT_TRUE(windows_.last->wizardAddresses.empty());
  EXPECT_NE(windows_.last->window()->windowTitle(), QStringLiteral("other"));
}

TEST_F(HandOverTest, ARecordOfAnotherKindIsIgnored) {
  SkipUpdaterThroughMarker();
  auto first = MakeApp({});
  ASSERT_TRUE(first->Start());

  std::optional<HandOverReply> otherKind, malformed, newChannel;
  std::atomic<bool> done{false};
  std::thread client([&] {
    HandOverConnection connection;
    if (connection.Connect(InstanceLock::SocketFile())) {
      const std::chrono::milliseconds wait{10000};
      otherKind = connection.Send({kCopyDataMessage, 0, 2, std::string("http://x/\0", 10)}, wait);
      malformed = connection.Send({kCopyDataMessage, 0, 1, "http://no-zero/"}, wait);
      newChannel = connection.Send(NewChannelRecord("http://y/"), wait);
    }
    done = true;
  });
  const bool finished = QTest::qWaitFor([&] { return done.load(); }, 20000);
  client.join();
  ASSERT_TRUE(finished);
  WizardsShown(*windows_.last, 1);
  EXPECT_EQ(otherKind, HandOverReply::Ignored);
  EXPECT_EQ(malformed, HandOverReply::Ignored);
  EXPECT_EQ(newChannel, HandOverReply::Handled);
  EXPECT_EQ(windows_.last->wizardAddresses, std::vector<std::string>{"http://y/"});
}

// A second instance started as a program of its own with no display: it must
// hand over before (and without) making the Qt application, which would end
// the process there. "nosuchplatform" makes that failure certain.
TEST_F(HandOverTest, SecondInstanceWithoutADisplayHandsOverAndExitsZero) {
  SkipUpdaterThroughMarker();
  auto first = MakeApp({"-runmini"});
  ASSERT_TRUE(first->Start());
  TestMainWindow& window = *windows_.last;
  struct Case {
    const char* name;
    QString program;
    const char* platform;  // QT_QPA_PLATFORM; null: unset
  };
  std::vector<Case> cases = {
      {"entry, no platform", LANTERNIX_SECOND_INSTANCE_PROGRAM, nullptr},
      {"entry, failing platform", LANTERNIX_SECOND_INSTANCE_PROGRAM, "nosuchplatform"},
  };
#ifdef LANTERNIX_READER_PROGRAM
  cases.push_back({"reader, failing platform", LANTERNIX_READER_PROGRAM, "nosuchplatform"});
#endif
  int feed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    first->MinimizeToTray();
    window.wizardAddresses.clear();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(variable);
    }
    if (c.platform) environment.insert("QT_QPA_PLATFORM", c.platform);
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    const std::string address = "news.example.org/feed" + std::to_string(++feed);
    second.start(c.program, {"-newchannel", QString::fromStdString("rssfeed://" + address)});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(Finished(second));
    WizardsShown(window, 1);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(window.window()->isVisible());
    EXPECT_FALSE(first->trayIconAdded());
    EXPECT_EQ(window.wizardAddresses, std::vector<std::string>{"http://" + address});
  }
  EXPECT_EQ(windows_.made, 1);
}

// A first instance with no display cannot make its window: it ends with 0,
// and leaves nothing behind that would keep the next start from being first.
TEST_F(HandOverTest, FirstInstanceWithoutADisplayEndsWithZero) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(variable);
  environment.insert("QT_QPA_PLATFORM", "nosuchplatform");
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    QProcess lone;
    lone.setProcessEnvironment(environment);
    lone.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    lone.start(LANTERNIX_SECOND_INSTANCE_PROGRAM, {"-runmini"});
    ASSERT_TRUE(lone.waitForStarted());
    ASSERT_TRUE(Finished(lone));
    EXPECT_EQ(lone.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lone.exitCode(), 0);
  }
  InstanceLock next;
  EXPECT_TRUE(next.Acquire());
}

// The first instance is still starting: it listens, but shows the
// missing-library message and has no window. The second ends at once; the
// address it brought is lost, so it says so and ends with 1.
TEST_F(HandOverTest, SecondInstanceTellsOfALostAddressWhenTheFirstHasNoWindowYet) {
  auto first = MakeApp({});
  QProcess second;
  bool secondFinished = false;
  messages_.whileShown = [&](const MessageRequest&) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(variable);
    second.setProcessEnvironment(environment);
    second.start(LANTERNIX_SECOND_INSTANCE_PROGRAM, {"-newchannel", "http://dropped/"});
    secondFinished = second.waitForStarted() && Finished(second);
  };
  EXPECT_FALSE(first->Start());
  ASSERT_TRUE(secondFinished);
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_NE(second.readAllStandardError().toStdString().find("http://dropped/"), std::string::npos);
  EXPECT_EQ(windows_.made, 0);
  EXPECT_EQ(messages_.shown.size(), 1u);  // only the missing-library message
}

// A first instance that holds the lock but does not listen (yet): a bare
// restore ends silently with 0, an address is told lost with 1.
TEST_F(HandOverTest, SecondInstanceWithoutAListenerEndsSilentlyUnlessItBringsAnAddress) {
  InstanceLock held;  // a first instance that is still starting: lock taken, no socket yet
  ASSERT_TRUE(held.Acquire());
  QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) headless.remove(variable);
  const struct {
    const char* name;
    QStringList arguments;
    int status;
    bool told;
  } cases[] = {
      {"restore only", {"-title", "x"}, 0, false},
      {"with an address", {"-newchannel", "http://dropped/"}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess second;
    second.setProcessEnvironment(headless);
    second.start(LANTERNIX_SECOND_INSTANCE_PROGRAM, c.arguments);
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(Finished(second));
    EXPECT_EQ(second.exitCode(), c.status);
    EXPECT_EQ(second.readAllStandardError().contains("http://dropped/"), c.told);
  }
}

// A peer that has hung up: its end reads as closed.
bool ClosedByServer(int fd) {
  pollfd waiting{fd, POLLIN, 0};
  if (poll(&waiting, 1, 0) != 1) return false;
  char byte = 0;
  return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// A raw connection to the running instance (-1 when it cannot be made).
int Connected() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = InstanceLock::SocketFile().string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Raw connections that never send anything. They are made on a thread of
// their own, because the listening backlog is short and only the event loop
// of this thread accepts.
std::vector<int> IdleConnections(int count) {
  std::vector<int> fds;
  std::atomic<bool> done{false};
  std::thread connecting([&] {
    for (int i = 0; i < count; ++i) fds.push_back(Connected());
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  connecting.join();
  for (int fd : fds) EXPECT_GE(fd, 0);
  return fds;
}

// Idle connections neither lock the hand-over out nor stay: a hand-over after
// 20 of them is delivered, and each is dropped once it has sent nothing for the
// idle time.
TEST_F(HandOverTest, TwentyIdleConnectionsDoNotLockOutTheHandOver) {
  SkipUpdaterThroughMarker();
  handOverLimits_.idleTimeout = std::chrono::milliseconds(1500);
  auto first = MakeApp({"-runmini"});
  ASSERT_TRUE(first->Start());
  const std::vector<int> idle = IdleConnections(20);
  QTest::qWait(200);  // all of them accepted first

  QProcess second;
  StartSecondInstance(second, "-newchannel\nhttp://after.example.org/idle");
  ASSERT_TRUE(Finished(second));
  WizardsShown(*windows_.last, 1);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(windows_.last->wizardAddresses, std::vector<std::string>{"http://after.example.org/idle"});

  EXPECT_TRUE(QTest::qWaitFor([&] { return std::all_of(idle.begin(), idle.end(), ClosedByServer); }, 10000));
  for (int fd : idle) close(fd);
}

// The server itself, with a cap of one waiting connection: a connection whose
// dialog is open does not hold the slot, and it is freed the moment its peer
// hangs up, while the dialog is still open.
TEST(HandOverServerTest, ConnectionsInADialogDoNotCountAndFreeTheirSlotOnHangUp) {
  InstanceLock lock;
  ASSERT_TRUE(lock.Acquire());
  const int listening = lock.Listen();
  ASSERT_GE(listening, 0);
  std::vector<int> inDialog;
  std::optional<HandOverReply> otherAnswered;
  bool freedWhileOpen = false;
  int dialogsOpened = 0;
  HandOverServer* serverSeen = nullptr;
  // The handler stands for the modal wizard: what happens while it is open
  // runs inside it, in the nested event loop, as it would in the program.
  HandOverServer server(
      listening,
      [&](const HandOverMessage& message) {
        if (message.message != kCopyDataMessage) return HandOverReply::Handled;
        ++dialogsOpened;
        std::atomic<bool> done{false};
        std::thread other([&] {
          HandOverConnection connection;
          if (connection.Connect(InstanceLock::SocketFile()))
            otherAnswered = connection.Send(RestoreMessage(), std::chrono::milliseconds(5000));
          done = true;
        });
        const bool answered = QTest::qWaitFor([&] { return done.load(); }, 10000);
        other.join();
        if (!answered) return HandOverReply::Handled;
        close(inDialog.at(0));
        freedWhileOpen = QTest::qWaitFor([&] { return serverSeen->connections() == 0; }, 5000);
        return HandOverReply::Handled;
      },
      HandOverLimits{std::chrono::milliseconds(60000), 1});
  serverSeen = &server;

  inDialog = IdleConnections(1);
  const std::string record = EncodeFrame(NewChannelRecord("http://dialog/"));
  ASSERT_EQ(send(inDialog[0], record.data(), record.size(), MSG_NOSIGNAL), static_cast<ssize_t>(record.size()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogsOpened == 1; }, 10000));
  EXPECT_EQ(otherAnswered, HandOverReply::Handled);  // the open dialog held no slot
  EXPECT_TRUE(freedWhileOpen);
  EXPECT_EQ(server.connections(), 0u);
}

// A running instance that takes the connection and drops it: the second
// instance tells its user and ends with 1, on the error stream without a
// display and with a "提示" box with one.
TEST_F(HandOverTest, FailedHandOverIsToldAndEndsWithOne) {
  InstanceLock held;
  ASSERT_TRUE(held.Acquire());
  const int listening = held.Listen();
  ASSERT_GE(listening, 0);
  std::atomic<bool> stop{false};
  std::thread dropper([&] {
    while (!stop) {
      pollfd waiting{listening, POLLIN, 0};
      if (poll(&waiting, 1, 50) == 1) {
        const int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) close(fd);
      }
    }
  });

  // Without a display, and with one that cannot be used (the box then fails
  // to appear, but the stream has the message and the status stays 1).
  for (const char* platform : {static_cast<const char*>(nullptr), "nosuchplatform"}) {
    SCOPED_TRACE(platform ? platform : "no display");
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) headless.remove(variable);
    if (platform) headless.insert("QT_QPA_PLATFORM", platform);
    QProcess withoutDisplay;
    withoutDisplay.setProcessEnvironment(headless);
    withoutDisplay.start(LANTERNIX_SECOND_INSTANCE_PROGRAM, {"-newchannel", "http://lost.example.org/"});
    ASSERT_TRUE(withoutDisplay.waitForStarted());
    ASSERT_TRUE(Finished(withoutDisplay));
    EXPECT_EQ(withoutDisplay.exitCode(), 1);
    EXPECT_NE(withoutDisplay.readAllStandardError().toStdString().find("http://lost.example.org/"), std::string::npos);
  }

  QProcess withDisplay;
  StartSecondInstance(withDisplay, "-newchannel\nhttp://lost.example.org/",
                      "SecondInstance.DISABLED_StartAsFailingSecondInstance");
  ASSERT_TRUE(Finished(withDisplay));
  EXPECT_EQ(withDisplay.exitCode(), 0);  // the instance's own checks passed

  stop = true;
  dropper.join();
  close(listening);
}

}  // namespace
}  // namespace lanternix::app::testing
