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

model::ListFileState CFavTree::LoadList() {
  model::ListFileState state{};
  model_.Restructure([this, &state] {
    list_ = model::FavoriteList();
    state = model::LoadFavorites(list_);
  });
  return state;
}

void CFavTree::ListReplaced() {
  model_.Restructure([] {});
}

void CFavTree::SaveList() { model::SaveFavorites(list_); }

}  // namespace lanternix::ui
