// CFavTree: the favorites tree view of the left tab window. It owns the
// favorites for the main window; showing and editing them come with the
// favorites tree's own work. GUI thread only.
#pragma once

#include <QTreeWidget>

#include "model/favorite_list.h"

namespace lanternix::ui {

class CFavTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CFavTree(QWidget* parent);

  model::FavoriteList& list() { return list_; }
  const model::FavoriteList& list() const { return list_; }
  bool HasSelectedNode() const { return currentItem() != nullptr; }

 private:
  model::FavoriteList list_;
};

}  // namespace lanternix::ui
