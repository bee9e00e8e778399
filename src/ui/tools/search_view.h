// CSearchView: the search pane below the tab window (caption "搜索"): the
// search text and its button. Searching itself comes with the search work.
// GUI thread only.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace lanternix::ui {

class CSearchView : public QWidget {
  Q_OBJECT

 public:
  explicit CSearchView(QWidget* parent);

  QLineEdit* searchText() const { return text_; }

 private:
  QLineEdit* text_;
  QPushButton* start_;
};

}  // namespace lanternix::ui
