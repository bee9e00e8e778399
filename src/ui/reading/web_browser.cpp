#include "ui/reading/web_browser.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "ui/reading/res_scheme_handler.h"

namespace lanternix::ui {

CBrowserPage::CBrowserPage(QObject* parent) : QWebEnginePage(parent) {
  InstallResScheme(profile());
  QWebEngineSettings* s = settings();
  // Pages are built from feed texts; they must not reach the user's files.
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
}

bool CBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (isMainFrame && beforeNavigate && !beforeNavigate(url)) return false;
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

QWebEnginePage* CBrowserPage::createWindow(WebWindowType) {
  return newWindow ? newWindow() : nullptr;
}

void CBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                            const QString& message, int, const QString&) {
  if (level == ErrorMessageLevel) emit scriptError(message);
}

CWebBrowser2::CWebBrowser2(QWidget* parent) : QWebEngineView(parent), page_(new CBrowserPage(this)) {
  setPage(page_);
}

}  // namespace lanternix::ui
