// CHtmlViewEx: the view of one browser tab. It remembers the page title, the
// history flags and whether a page opened it, carries an identity number that
// names its newspaper page file, and reports its browser's events to the
// frame that holds it (caption, address box, status, progress, interception,
// new windows, close requests).
//
// Created and destroyed by CHtmlFrame, which it points back to. GUI thread only.
#pragma once

#include <QPointF>
#include <QString>
#include <optional>

#include "ui/reading/fixed_html_view.h"

namespace lanternix::ui {

class CHtmlFrame;

class CHtmlViewEx : public CFixedHtmlView {
  Q_OBJECT

 public:
  CHtmlViewEx(CHtmlFrame& frame, QWidget* parent, bool withBrowser);

  // Shows the address in this tab; see the frame's rules for the caption and
  // the address box. "about:new" loads nothing (a page's new window follows).
  void NavigateUrl(const QString& address);

  const QString& title() const { return title_; }
  bool canGoBack() const { return canGoBack_; }
  bool canGoForward() const { return canGoForward_; }
  bool openedByPage() const { return openedByPage_; }
  // opener: the view whose page asked for this one.
  void SetOpenedByPage(const CHtmlViewEx& opener);
  // Distinct among the views that exist at the same time.
  int identity() const { return identity_; }
  // The page loaded next is scrolled to where the current one is now (a
  // rebuilt page keeps the reading position).
  void KeepScrollForNextLoad();

 protected:
  void OnBeforeNavigate(const QUrl& url, bool userInitiated, bool& cancel) override;
  void OnStatusTextChange(const QString& text) override;
  void OnProgressChange(int progress, int maximum) override;
  void OnHistoryChanged(bool canGoBack, bool canGoForward) override;
  void OnTitleChange(const QString& title) override;
  CWebBrowser2* OnNewWindow() override;
  void OnDocumentComplete(const QUrl& url) override;
  void OnWindowClosing() override;
  void OnScriptError() override;
  void OnViewSource(const QUrl& url) override;

 private:
  CHtmlFrame& frame_;
  QString title_;
  bool canGoBack_ = false;
  bool canGoForward_ = false;
  bool openedByPage_ = false;
  // A local page's new window: the engine would not load a web address into
  // it, so its first navigation is started again from the program.
  bool restartFirstNavigation_ = false;
  int identity_;
  std::optional<QPointF> keptScroll_;
};

}  // namespace lanternix::ui
