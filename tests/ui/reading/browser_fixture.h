// A browser pane on the real engine (offscreen) for the reading tests, with the
// test's own listeners in every page: script errors, content-policy reports,
// dialogs and the resources a page fetched, recorded where the test can read
// them, since the pages' own handlers would swallow errors.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "ui/reading/html_frame.h"
#include "ui/reading/web_browser.h"

namespace lanternix::ui::testing {

inline bool WaitUntil(const std::function<bool()>& done, int milliseconds = 15000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Lets the event loop run for a while (for "nothing happens" checks).
inline void Settle(int milliseconds = 300) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

inline QVariant RunJs(QWebEnginePage* page, const QString& code) {
  // Shared, so that a result arriving after the wait gave up has a home.
  struct Result {
    QVariant value;
    bool done = false;
  };
  auto result = std::make_shared<Result>();
  page->runJavaScript(code, [result](const QVariant& value) {
    result->value = value;
    result->done = true;
  });
  WaitUntil([&] { return result->done; }, 10000);
  return result->value;
}

// Clicks the first element the selector finds as the user would, with the
// mouse on the page where the element lies: a script's click() is no user's
// gesture, and the window follows only those. False when there is no such
// element.
inline bool ClickAsTheUser(QWebEngineView* browser, const QString& selector) {
  const QVariantList centre =
      RunJs(browser->page(), QStringLiteral("(function () { var e = document.querySelector(%1);"
                                            " if (!e) return null; e.scrollIntoView();"
                                            " var r = e.getBoundingClientRect();"
                                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                 .arg(QStringLiteral("'%1'").arg(selector)))
          .toList();
  QWidget* page = browser->focusProxy();
  if (centre.size() != 2 || !page) return false;
  Settle(150);  // the engine routes input by what it has drawn: let it draw the page first
  const QPoint at(static_cast<int>(centre[0].toDouble()), static_cast<int>(centre[1].toDouble()));
  QTest::mouseMove(page, at);
  QTest::mouseClick(page, Qt::LeftButton, {}, at);
  return true;
}

inline QWebEngineScript TestListeners() {
  QWebEngineScript script;
  script.setName(QStringLiteral("test-listeners"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(QStringLiteral(
      "window.__errors = []; window.__violations = []; window.__ran = 0;"
      "window.addEventListener('error', function (e) { window.__errors.push(String(e.message)); }, true);"
      "document.addEventListener('securitypolicyviolation', function (e) {"
      "  window.__violations.push(e.violatedDirective + ' ' + e.blockedURI); });"
      "window.alert = window.confirm = window.prompt = function () { window.__ran++; };"));
  return script;
}

class BrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Page files go to this test program's own temporary folder.
    const std::filesystem::path tmp = std::filesystem::path(std::getenv("HOME")) / "tmp";
    std::filesystem::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
  }

  void SetUp() override {
    frame = std::make_unique<CHtmlFrame>(nullptr, true);
    frame->resize(900, 700);
    frame->show();
    Listen(frame->currentView());
    ASSERT_TRUE(WaitLoaded(frame->currentView()));
  }

  void TearDown() override { frame.reset(); }

  static QWebEnginePage* PageOf(CHtmlViewEx* view) { return view->browser()->page(); }

  static void Listen(CHtmlViewEx* view) { PageOf(view)->scripts().insert(TestListeners()); }

  // Waits for the view's next or current load to finish.
  bool WaitLoaded(CHtmlViewEx* view) {
    bool loaded = false;
    auto connection = QObject::connect(view->browser(), &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    const bool ok = WaitUntil([&] { return loaded; });
    QObject::disconnect(connection);
    return ok;
  }

  // Runs the action and waits for the load it starts in the view.
  bool LoadWith(CHtmlViewEx* view, const std::function<void()>& action) {
    bool loaded = false;
    auto connection = QObject::connect(view->browser(), &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    action();
    const bool ok = WaitUntil([&] { return loaded; });
    QObject::disconnect(connection);
    return ok;
  }

  std::unique_ptr<CHtmlFrame> frame;
};

}  // namespace lanternix::ui::testing
