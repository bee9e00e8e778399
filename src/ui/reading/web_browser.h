// CWebBrowser2: the embedded browser control of one tab, a QWebEngineView
// over a CBrowserPage. The page turns the engine's hooks into the events the
// view class handles: before navigation (which may cancel), new window (which
// hands over the page of a new tab), a page's close request and script errors.
// Page views may not read local files (file access and remote access from
// local content are both off). Owned by its CFixedHtmlView; GUI thread only.
#pragma once

#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace lanternix::ui {

class CBrowserPage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit CBrowserPage(QObject* parent);

  // False cancels the navigation. Called for main-frame navigations.
  std::function<bool(const QUrl&)> beforeNavigate;
  // The page of a new tab for a page's new window, or null to refuse.
  std::function<QWebEnginePage*()> newWindow;

 signals:
  void scriptError(const QString& message);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;
};

class CWebBrowser2 : public QWebEngineView {
  Q_OBJECT

 public:
  explicit CWebBrowser2(QWidget* parent);
  CBrowserPage* browserPage() const { return page_; }

 private:
  CBrowserPage* page_;
};

}  // namespace lanternix::ui
