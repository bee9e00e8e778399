// CFixedHtmlView: a view that hosts one CWebBrowser2, 2 pixels larger than the
// view on every side so that the control's own border is hidden, and turns the
// browser's reports into virtual operations that subclasses override. Without
// a browser engine (tests of other panes) it is a blank page that only
// remembers the address it was asked to show.
//
// Owns its browser. GUI thread only.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace lanternix::ui {

class CWebBrowser2;

class CFixedHtmlView : public QWidget {
  Q_OBJECT

 public:
  CFixedHtmlView(QWidget* parent, bool withBrowser);

  CWebBrowser2* browser() const { return browser_; }
  // Loads the address in this view's browser.
  void Navigate(const QUrl& url);
  void Stop();
  void Refresh();
  void GoBack();
  void GoForward();
  void Copy();
  void SaveAs();
  QUrl locationUrl() const;
  QString locationName() const;

 protected:
  virtual void OnNavigateComplete(const QUrl&) {}
  // Sets cancel to stop the navigation. userInitiated: a click or a key of
  // the user on this page, or an address the program or the user typed; not a
  // script's own navigation.
  virtual void OnBeforeNavigate(const QUrl&, bool /*userInitiated*/, bool& /*cancel*/) {}
  virtual void OnStatusTextChange(const QString&) {}
  virtual void OnProgressChange(int /*progress*/, int /*maximum*/) {}
  virtual void OnHistoryChanged(bool /*canGoBack*/, bool /*canGoForward*/) {}
  virtual void OnTitleChange(const QString&) {}
  // Returns the browser that receives the page's new window, or null.
  virtual CWebBrowser2* OnNewWindow() { return nullptr; }
  virtual void OnDocumentComplete(const QUrl&) {}
  virtual void OnWindowClosing() {}
  virtual void OnScriptError() {}
  // The page's "查看页面源代码" (view source) entry.
  virtual void OnViewSource(const QUrl&) {}

  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WatchPageKeys();
  void ConnectBrowser();
  void ReportHistory();
  bool UserInitiated(int navigationType);

  CWebBrowser2* browser_ = nullptr;
  QUrl blankUrl_;                // the address of a view without a browser
  QPointer<QWidget> keyWidget_;  // the engine's widget that receives the page's input
};

}  // namespace lanternix::ui
