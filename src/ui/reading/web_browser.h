// CWebBrowser2: the embedded browser control of one tab, a QWebEngineView
// over a CBrowserPage. The page turns the engine's hooks into the events the
// view class handles: before navigation (which may cancel), new window (which
// hands over the page of a new tab), a page's close request and script errors.
//
// Pages may load remote pictures (as their content policy allows) but never
// reach the user's files: file access from local content is off, and a file:
// address is opened only when the program itself shows one of its own page
// files (or goes back, forward or reloads one). A page drives the window only
// on its user's behalf: it opens new windows only after a click or a key of
// the user on it, at most a few per such input (see UserGesture).
//
// Owned by its CFixedHtmlView; GUI thread only.
#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <functional>

namespace lanternix::ui {

// What one click or key of the user lets a page do for a short while after
// it: open a few new windows and hand over one feed link.
class UserGesture {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kWindowsPerInput = 3;
  static constexpr std::chrono::seconds kLifetime{5};

  void UserActed(Clock::time_point now);
  // A tab opened by the user's click on its opener: its first navigation is
  // that click's, so one feed link is allowed (and no window).
  void OpenedByUser(Clock::time_point now);
  // Each call that returns true uses up part of the input's allowance.
  bool TakeWindow(Clock::time_point now);
  bool TakeFeedLink(Clock::time_point now);

 private:
  bool Active(Clock::time_point now) const;

  Clock::time_point lastInput_{};
  bool hadInput_ = false;
  int windowsLeft_ = 0;
  bool feedLinkLeft_ = false;
};

class CBrowserPage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit CBrowserPage(QObject* parent);

  // False cancels the navigation. Called for main-frame navigations; the
  // type tells a user's click or typed address from a script's navigation.
  std::function<bool(const QUrl&, NavigationType)> beforeNavigate;
  // The page of a new tab for a page's new window, or null to refuse.
  std::function<QWebEnginePage*()> newWindow;

  UserGesture& gesture() { return gesture_; }
  // The engine's "view source" would render the page again in the new tab:
  // the view shows the source itself (see viewSourceRequested).
  void triggerAction(WebAction action, bool checked = false) override;

 signals:
  void scriptError(const QString& message);
  void viewSourceRequested(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  UserGesture gesture_;
};

// True for a file: address the program may show: one of its page files,
// opened by the program (typed), or again through the history or a reload.
bool MayOpenLocalFile(const QUrl& url, QWebEnginePage::NavigationType type);

class CWebBrowser2 : public QWebEngineView {
  Q_OBJECT

 public:
  explicit CWebBrowser2(QWidget* parent);
  CBrowserPage* browserPage() const { return page_; }

 private:
  CBrowserPage* page_;
};

}  // namespace lanternix::ui
