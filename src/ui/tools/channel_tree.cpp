#include "ui/tools/channel_tree.h"

#include <QHeaderView>

namespace lanternix::ui {

CChannelTree::CChannelTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("ChannelTree"));
  setHeaderHidden(true);
  setColumnCount(1);
}

}  // namespace lanternix::ui
