// Captions as the desktop shows them: the program's entry runs on a real X
// server (Xvfb) and the start-up message box's title is read back from it.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "app_test_fixture.h"

namespace lanternix::app::testing {
namespace {

QString Run(const QString& program, const QStringList& arguments, const QString& display) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display);
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(10000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The _NET_WM_NAME of every top-level window of the display that has one.
QStringList WindowCaptions(const QString& display) {
  QStringList captions;
  const QString tree = Run("xwininfo", {"-root", "-children"}, display);
  static const QRegularExpression windowId(QStringLiteral("^\\s+(0x[0-9a-f]+)"), QRegularExpression::MultilineOption);
  static const QRegularExpression name(QStringLiteral("_NET_WM_NAME\\(UTF8_STRING\\) = \"(.*)\""));
  for (auto match = windowId.globalMatch(tree); match.hasNext();) {
    const QString property = Run("xprop", {"-id", match.next().captured(1), "_NET_WM_NAME"}, display);
    const auto caption = name.match(property);
    if (caption.hasMatch()) captions << caption.captured(1);
  }
  return captions;
}

// The platform must not add the program's name to a caption: a message box
// titled "警告" is shown as "警告", not "警告 — 拓鲁羽帆宝阅读器".
TEST_F(AppTest, MessageBoxCaptionIsShownExactlyAsGiven) {
  for (const char* tool : {"Xvfb", "xwininfo", "xprop"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " not installed";
  }
  QProcess server;
  server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp"});
  ASSERT_TRUE(server.waitForStarted());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 10000));
  const QString display = ":" + QString::fromUtf8(server.readLine()).trimmed();

  // No updater library lies beside the entry program: it shows the
  // missing-file message and waits for its answer.
  QProcess reader;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display);
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.remove("WAYLAND_DISPLAY");
  reader.setProcessEnvironment(environment);
  reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  reader.start(LANTERNIX_SECOND_INSTANCE_PROGRAM, {});
  ASSERT_TRUE(reader.waitForStarted());

  QStringList captions;
  const bool shown = QTest::qWaitFor(
      [&] {
        captions = WindowCaptions(display);
        return !captions.filter(QStringLiteral("警告")).isEmpty();
      },
      20000);
  reader.kill();
  reader.waitForFinished();
  server.kill();
  server.waitForFinished();
  ASSERT_TRUE(shown) << captions.join(", ").toStdString();
  EXPECT_EQ(captions.filter(QStringLiteral("警告")).join(" | ").toStdString(), "警告");
}

}  // namespace
}  // namespace lanternix::app::testing
