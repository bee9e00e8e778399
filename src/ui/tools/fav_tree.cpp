#include "ui/tools/fav_tree.h"

namespace lanternix::ui {

CFavTree::CFavTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("FavoritesTree"));
  setHeaderHidden(true);
  setColumnCount(1);
}

}  // namespace lanternix::ui
