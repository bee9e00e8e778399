/*
 * Decides what a web page may do on its own and passes the rest to the view's callbacks and
 * signals. Navigations go first through the local file check, then through beforeNavigate, then to
 * the engine. New windows are paid for from the allowance in UserGesture, which user input refills
 * and which expires after five seconds.
 */
#include "ui/reading/web_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "ui/reading/paper_page.h"
#include "ui/reading/res_scheme_handler.h"

namespace lanternix::ui {

void UserGesture::UserActed(Clock::time_point now) {
  lastInput_ = now;
  hadInput_ = true;
  // The allowance is reset, not added to: a click after two of the three windows were used brings
  // it back to 3, not to 4.
  windowsLeft_ = kWindowsPerInput;
  feedLinkLeft_ = true;
}

void UserGesture::OpenedByUser(Clock::time_point now) {
  lastInput_ = now;
  hadInput_ = true;
  windowsLeft_ = 0;
  feedLinkLeft_ = true;
}

// Without hadInput_, a steady clock that started less than five seconds ago would make the default
// time point look like recent input. Exactly five seconds still counts.
bool UserGesture::Active(Clock::time_point now) const { return hadInput_ && now - lastInput_ <= kLifetime; }

bool UserGesture::TakeWindow(Clock::time_point now) {
  if (!Active(now) || windowsLeft_ <= 0) return false;
  --windowsLeft_;
  return true;
}

bool UserGesture::TakeFeedLink(Clock::time_point now) {
  if (!Active(now) || !feedLinkLeft_) return false;
  feedLinkLeft_ = false;
  return true;
}

bool MayOpenLocalFile(const QUrl& url, QWebEnginePage::NavigationType type) {
  if (type != QWebEnginePage::NavigationTypeTyped && type != QWebEnginePage::NavigationTypeBackForward &&
      type != QWebEnginePage::NavigationTypeReload) {
    return false;
  }
  const QString folder = PageFolder();
  if (folder.isEmpty()) return false;
  const QFileInfo file(url.toLocalFile());
  // Compares the file's directory with the page folder, so a file in a subfolder is refused. Both
  // sides are cleaned so that "." and ".." parts or doubled separators do not matter.
  return QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(folder);
}

CBrowserPage::CBrowserPage(QObject* parent) : QWebEnginePage(parent) {
  InstallResScheme(profile());
  // The program is Chinese whatever the system's locale; so are the pages it asks for.
  profile()->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh;q=0.9"));
  QWebEngineSettings* s = settings();
  // Pages are built from feed texts; they must not reach the user's files.
  // Their pictures come from the web, within what their content policy allows.
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  // Off means: no pop-up without a user's gesture (the engine's own blocker).
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
}

bool CBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  // Comes before the callback, so beforeNavigate is not asked about a refused file. In a subframe
  // a file address is refused whatever its type.
  if (url.isLocalFile() && !(isMainFrame && MayOpenLocalFile(url, type))) return false;
  if (isMainFrame && beforeNavigate && !beforeNavigate(url, type)) return false;
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void CBrowserPage::triggerAction(WebAction action, bool checked) {
  if (action == ViewSource) {
    emit viewSourceRequested(url());
    return;
  }
  QWebEnginePage::triggerAction(action, checked);
}

QWebEnginePage* CBrowserPage::createWindow(WebWindowType) {
  // The allowance is spent before newWindow is asked, so a null answer uses up one window too.
  if (!gesture_.TakeWindow(UserGesture::Clock::now())) return nullptr;
  return newWindow ? newWindow() : nullptr;
}

void CBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                            const QString&) {
  if (level == ErrorMessageLevel) emit scriptError(message);
}

CWebBrowser2::CWebBrowser2(QWidget* parent) : QWebEngineView(parent), page_(new CBrowserPage(this)) { setPage(page_); }

}  // namespace lanternix::ui
