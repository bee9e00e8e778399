#include "ui/tools/fav_tree.h"

#include "model/favorites_file.h"

namespace lanternix::ui {

CFavTree::CFavTree(QWidget* parent, model::FavoriteList& list, Prompts prompts, FileChoosers files)
    : CTreeViewEx(parent), prompts_(std::move(prompts)), files_(std::move(files)), list_(list), model_(list_, this) {
  setObjectName(QStringLiteral("FavoritesTree"));
  setAccessibleName(QStringLiteral("收藏夹"));
  SetNodeModel(&model_);
  connect(&model_, &FavTreeModel::renamed, this, [this] { SaveList(); });
  connect(this, &CTreeViewEx::nodeMoved, this, [this] { SaveList(); });
  connect(this, &CTreeViewEx::nodeSelected, this, &CFavTree::OpenSelected);
  setAcceptDrops(true);
  setAutoExpandDelay(kHoverMilliseconds);
}

// A picker holds a copy of the folders: only the main tree's is favorite.xml.
void CFavTree::SaveList() {
  if (!picker_) model::SaveFavorites(list_);
}

}  // namespace lanternix::ui
