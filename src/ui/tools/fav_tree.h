// CFavTree: the favorites tree of the left tab window, a CTreeViewEx over a
// FavTreeModel of the favorites it holds for the main window. Moving by drag
// and renaming by command are the shared view's. GUI thread only.
#pragma once

#include "model/favorite_list.h"
#include "model/list_file_safety.h"
#include "ui/tools/fav_tree_model.h"
#include "ui/tools/tree_view_ex.h"

namespace lanternix::ui {

class CFavTree : public CTreeViewEx {
  Q_OBJECT

 public:
  explicit CFavTree(QWidget* parent);

  model::FavoriteList& list() { return list_; }
  const model::FavoriteList& list() const { return list_; }
  FavTreeModel& treeModel() { return model_; }
  // Loads favorite.xml into the tree and says how the file was found.
  model::ListFileState LoadList();
  // The list was changed behind the tree's back (a backup restored): show it anew.
  void ListReplaced();
  void SaveList();

 private:
  model::FavoriteList list_;
  FavTreeModel model_;
};

}  // namespace lanternix::ui
