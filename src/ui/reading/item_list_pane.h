// CItemListPane: the item list with its quick filter field above it. The
// field is hidden until Ctrl+F; as the user types it narrows the list's rows
// (see CLanternixView::SetFilterText); Esc clears it, hides it and gives the
// list the focus back. GUI thread only.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "app/session/reading_session.h"

namespace lanternix::ui {

class CLanternixView;

class CItemListPane : public QWidget {
  Q_OBJECT

 public:
  CItemListPane(QWidget* parent, app::ReadingSession& session);

  CLanternixView* list() const { return list_; }
  QLineEdit* filterField() const { return filter_; }
  // Ctrl+F: the field is shown and takes the focus.
  void StartFilter();
  // Esc: the filter is cleared and hidden.
  void EndFilter();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* filter_;
  CLanternixView* list_;
};

}  // namespace lanternix::ui
