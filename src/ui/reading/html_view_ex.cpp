#include "ui/reading/html_view_ex.h"

#include <QTimer>
#include <QWebEnginePage>

#include "ui/reading/html_frame.h"
#include "ui/reading/web_browser.h"

namespace lanternix::ui {
namespace {

// Numbers are never reused during a run, which keeps them distinct among the
// views that exist at the same time.
int NextIdentity() {
  static int last = 0;
  return ++last;
}

bool IsWebAddress(const QString& address) {
  return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
         address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

CHtmlViewEx::CHtmlViewEx(CHtmlFrame& frame, QWidget* parent, bool withBrowser)
    : CFixedHtmlView(parent, withBrowser), frame_(frame), identity_(NextIdentity()) {
  setObjectName(QStringLiteral("HtmlViewEx"));
  setFocusPolicy(Qt::StrongFocus);
  if (browser()) setFocusProxy(browser());
}

void CHtmlViewEx::NavigateUrl(const QString& address) {
  QString target = address;
  if (IsWebAddress(target)) {
    frame_.SetAddressText(this, target);
    frame_.SetViewCaption(this, QStringLiteral("正在载入..."));
  } else if (!target.isEmpty()) {
    frame_.SetAddressText(this, QString());
    frame_.SetViewCaption(this, QStringLiteral("正在载入..."));
    if (target == QLatin1String("about:new")) return;
  } else {
    target = QStringLiteral("about:blank");
    frame_.SetAddressText(this, QString());
    frame_.SetViewCaption(this, target);
  }
  // Text without a scheme is what a user typed; the engine needs one added.
  QUrl url(target);
  if (url.scheme().isEmpty()) url = QUrl::fromUserInput(target);
  Navigate(url);
}

void CHtmlViewEx::SetOpenedByPage(const CHtmlViewEx& opener) {
  openedByPage_ = true;
  // Pages open windows only on a user's gesture (see CBrowserPage).
  if (browser()) browser()->browserPage()->gesture().OpenedByUser(UserGesture::Clock::now());
  restartFirstNavigation_ = opener.locationUrl().isLocalFile();
}

void CHtmlViewEx::OnBeforeNavigate(const QUrl& url, bool userInitiated, bool& cancel) {
  cancel = frame_.InterceptNavigation(this, url, userInitiated);
  if (cancel || !restartFirstNavigation_) return;
  restartFirstNavigation_ = false;
  cancel = true;
  QTimer::singleShot(0, this, [this, url] { Navigate(url); });
}

void CHtmlViewEx::OnStatusTextChange(const QString& text) { frame_.ShowStatusText(text); }

void CHtmlViewEx::OnProgressChange(int progress, int maximum) { frame_.ShowProgress(this, progress, maximum); }

void CHtmlViewEx::OnHistoryChanged(bool canGoBack, bool canGoForward) {
  canGoBack_ = canGoBack;
  canGoForward_ = canGoForward;
  frame_.RefreshButtons();
}

void CHtmlViewEx::OnTitleChange(const QString& title) {
  title_ = title;
  frame_.SetViewCaption(this, title);
  if (openedByPage_ && browser()) {
    // Scroll bars always available, whatever the opener asked for.
    browser()->page()->runJavaScript(QStringLiteral("document.body && document.body.setAttribute('scroll', 'yes');"));
    browser()->setGeometry(rect().adjusted(-2, -2, 2, 2));
  }
}

CWebBrowser2* CHtmlViewEx::OnNewWindow() {
  CHtmlViewEx* view = frame_.NewWindowForPage(*this);
  return view ? view->browser() : nullptr;
}

void CHtmlViewEx::KeepScrollForNextLoad() {
  if (browser()) keptScroll_ = browser()->page()->scrollPosition();
}

void CHtmlViewEx::OnDocumentComplete(const QUrl&) {
  // A page loaded again under the same title tells no title change: the
  // caption "正在载入..." would stay.
  if (browser() && !browser()->title().isEmpty()) {
    title_ = browser()->title();
    frame_.SetViewCaption(this, title_);
  }
  if (keptScroll_ && browser()) {
    browser()->page()->runJavaScript(
        QStringLiteral("window.scrollTo(%1, %2);").arg(keptScroll_->x()).arg(keptScroll_->y()));
  }
  keptScroll_.reset();
  frame_.ViewLoaded(this);
}

void CHtmlViewEx::OnWindowClosing() { frame_.PostCloseView(this); }

// The source opens in a tab of its own, as text.
void CHtmlViewEx::OnViewSource(const QUrl& url) {
  if (url.isEmpty() || url.scheme() == QLatin1String("view-source")) return;
  frame_.NewWindow(QStringLiteral("view-source:") + url.toString(QUrl::FullyEncoded), true);
}

void CHtmlViewEx::OnScriptError() { frame_.ShowStatusText(QStringLiteral("网页上有错误!")); }

}  // namespace lanternix::ui
