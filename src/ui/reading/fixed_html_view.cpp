#include "ui/reading/fixed_html_view.h"

#include <QChildEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>

#include "ui/reading/web_browser.h"

namespace lanternix::ui {

CFixedHtmlView::CFixedHtmlView(QWidget* parent, bool withBrowser) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, Qt::white);
  setPalette(page);
  if (!withBrowser) return;
  browser_ = new CWebBrowser2(this);
  browser_->setObjectName(QStringLiteral("WebBrowser2"));
  browser_->installEventFilter(this);
  ConnectBrowser();
}

void CFixedHtmlView::ConnectBrowser() {
  CBrowserPage* page = browser_->browserPage();
  page->beforeNavigate = [this](const QUrl& url, QWebEnginePage::NavigationType type) {
    bool cancel = false;
    OnBeforeNavigate(url, UserInitiated(type), cancel);
    return !cancel;
  };
  page->newWindow = [this]() -> QWebEnginePage* {
    CWebBrowser2* target = OnNewWindow();
    return target ? target->page() : nullptr;
  };
  connect(browser_, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
    OnNavigateComplete(url);
    ReportHistory();
  });
  connect(page, &QWebEnginePage::linkHovered, this, [this](const QString& url) { OnStatusTextChange(url); });
  connect(browser_, &QWebEngineView::loadStarted, this, [this] {
    WatchPageKeys();
    OnProgressChange(1, 100);
  });
  connect(browser_, &QWebEngineView::loadProgress, this, [this](int progress) { OnProgressChange(progress, 100); });
  connect(browser_, &QWebEngineView::titleChanged, this, [this](const QString& title) { OnTitleChange(title); });
  connect(browser_, &QWebEngineView::loadFinished, this, [this](bool) {
    WatchPageKeys();
    OnProgressChange(-1, 100);
    ReportHistory();
    OnDocumentComplete(browser_->url());
  });
  connect(page, &QWebEnginePage::windowCloseRequested, this, [this] { OnWindowClosing(); });
  connect(page, &CBrowserPage::scriptError, this, [this] { OnScriptError(); });
  connect(page, &CBrowserPage::viewSourceRequested, this, [this](const QUrl& url) { OnViewSource(url); });
}

// A typed address is the program's or the user's; a link counts as the user's
// only while a click or key of the user on this page allows it, once.
bool CFixedHtmlView::UserInitiated(int navigationType) {
  if (navigationType == QWebEnginePage::NavigationTypeTyped) return true;
  if (navigationType != QWebEnginePage::NavigationTypeLinkClicked) return false;
  return browser_->browserPage()->gesture().TakeFeedLink(UserGesture::Clock::now());
}

// The engine makes the widget that takes a page's input once a page exists,
// and makes a new one when a navigation moves the page to another process.
void CFixedHtmlView::WatchPageKeys() {
  QWidget* widget = browser_->focusProxy();
  if (!widget || widget == keyWidget_) return;
  keyWidget_ = widget;
  widget->removeEventFilter(this);  // installed once, even when ChildAdded saw it first
  widget->installEventFilter(this);
}

// A press of a mouse button or a key on the page is the user's gesture.
// Esc, the function keys and Ctrl combinations other than the editing ones
// stay with the window's shortcuts; the editing keys and the rest go to the page.
bool CFixedHtmlView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == browser_ && event->type() == QEvent::ChildAdded) {
    // The engine's widget for a new page process: its input counts at once.
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) child->installEventFilter(this);
    QTimer::singleShot(0, this, [this] { WatchPageKeys(); });
  }
  if (watched != browser_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
    browser_->browserPage()->gesture().UserActed(UserGesture::Clock::now());
  if (watched == keyWidget_ && event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const int code = key->key();
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const bool editing = ctrl && (code == Qt::Key_C || code == Qt::Key_V || code == Qt::Key_X || code == Qt::Key_Z ||
                                  code == Qt::Key_Insert);
    const bool kept = code == Qt::Key_Escape || (code >= Qt::Key_F1 && code <= Qt::Key_F12) || (ctrl && !editing);
    if (editing) {
      event->accept();
      return true;
    }
    if (kept) {
      event->ignore();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CFixedHtmlView::ReportHistory() {
  OnHistoryChanged(browser_->history()->canGoBack(), browser_->history()->canGoForward());
}

void CFixedHtmlView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (browser_) browser_->setGeometry(rect().adjusted(-2, -2, 2, 2));
}

void CFixedHtmlView::Navigate(const QUrl& url) {
  if (browser_) {
    browser_->load(url);
  } else {
    blankUrl_ = url;
  }
}

void CFixedHtmlView::Stop() {
  if (browser_) browser_->stop();
}
void CFixedHtmlView::Refresh() {
  if (browser_) browser_->reload();
}
void CFixedHtmlView::GoBack() {
  if (browser_) browser_->back();
}
void CFixedHtmlView::GoForward() {
  if (browser_) browser_->forward();
}
void CFixedHtmlView::Copy() {
  if (browser_) browser_->triggerPageAction(QWebEnginePage::Copy);
}
void CFixedHtmlView::SaveAs() {
  if (!browser_) return;
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("保存网页"), browser_->title() + QStringLiteral(".html"),
                                   QStringLiteral("网页 (*.html *.htm)"));
  if (!path.isEmpty()) browser_->page()->save(path, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

QUrl CFixedHtmlView::locationUrl() const {
  if (!browser_) return blankUrl_;
  // While a navigation is pending the view's address is still the old one; the
  // requested address is what the frame's rules are about.
  const QUrl requested = browser_->page()->requestedUrl();
  return browser_->url().isEmpty() ? requested : browser_->url();
}

QString CFixedHtmlView::locationName() const { return browser_ ? browser_->title() : QString(); }

}  // namespace lanternix::ui
