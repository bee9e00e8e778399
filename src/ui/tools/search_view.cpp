#include "ui/tools/search_view.h"

#include <QVBoxLayout>

namespace lanternix::ui {

CSearchView::CSearchView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SearchView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  text_ = new QLineEdit(this);
  start_ = new QPushButton(QStringLiteral("搜索"), this);
  start_->setEnabled(false);
  layout->addWidget(text_);
  layout->addWidget(start_);
  layout->addStretch(1);
}

}  // namespace lanternix::ui
