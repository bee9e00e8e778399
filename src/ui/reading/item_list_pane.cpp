#include "ui/reading/item_list_pane.h"

#include <QAction>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "ui/reading/lanternix_view.h"

namespace lanternix::ui {

CItemListPane::CItemListPane(QWidget* parent, app::ReadingSession& session)
    : QWidget(parent), filter_(new QLineEdit(this)), list_(new CLanternixView(this, session)) {
  setObjectName(QStringLiteral("ItemListPane"));
  filter_->setObjectName(QStringLiteral("QuickFilter"));
  filter_->setAccessibleName(QStringLiteral("筛选新闻"));
  filter_->setPlaceholderText(QStringLiteral("筛选标题、作者或摘要 (Esc 清除)"));
  filter_->setClearButtonEnabled(true);
  filter_->hide();
  filter_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(filter_);
  layout->addWidget(list_, 1);
  connect(filter_, &QLineEdit::textChanged, list_, &CLanternixView::SetFilterText);
  auto* find = new QAction(QStringLiteral("筛选"), this);
  find->setObjectName(QStringLiteral("StartFilter"));
  find->setShortcut(QKeySequence::Find);
  find->setShortcutContext(Qt::WindowShortcut);
  connect(find, &QAction::triggered, this, &CItemListPane::StartFilter);
  addAction(find);
}

void CItemListPane::StartFilter() {
  filter_->show();
  filter_->setFocus(Qt::ShortcutFocusReason);
  filter_->selectAll();
}

void CItemListPane::EndFilter() {
  filter_->clear();
  filter_->hide();
  list_->setFocus(Qt::OtherFocusReason);
}

bool CItemListPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
      EndFilter();
      return true;
    }
    // Down goes on to the rows that are left.
    if (key == Qt::Key_Down) {
      list_->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace lanternix::ui
