#include "ui/tools/fav_tree.h"

#include "model/favorites_file.h"

namespace lanternix::ui {

CFavTree::CFavTree(QWidget* parent) : CTreeViewEx(parent), model_(list_, this) {
  setObjectName(QStringLiteral("FavoritesTree"));
  setAccessibleName(QStringLiteral("收藏夹"));
  SetNodeModel(&model_);
  connect(&model_, &FavTreeModel::renamed, this, [this] { SaveList(); });
  connect(this, &CTreeViewEx::nodeMoved, this, [this] { SaveList(); });
}

void CFavTree::LoadList() {
  model_.Restructure([this] {
    list_ = model::FavoriteList();
    model::LoadFavorites(list_);
  });
}

void CFavTree::SaveList() { model::SaveFavorites(list_); }

}  // namespace lanternix::ui
