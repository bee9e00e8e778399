#include "ui/reading/html_frame.h"

#include <QVBoxLayout>
#include <QWebEngineView>

namespace lanternix::ui {

CHtmlFrame::CHtmlFrame(QWidget* parent, bool withBrowser) : QWidget(parent) {
  setObjectName(QStringLiteral("BrowserPane"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (withBrowser) {
    auto* browser = new QWebEngineView(this);
    browser->setUrl(QUrl(QStringLiteral("about:blank")));
    view_ = browser;
  } else {
    view_ = new QWidget(this);
    view_->setAutoFillBackground(true);
    QPalette page = view_->palette();
    page.setColor(QPalette::Window, Qt::white);
    view_->setPalette(page);
  }
  view_->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(view_);
}

}  // namespace lanternix::ui
