// CChannelTree: the channel tree view of the left tab window. It owns the
// channel list for the main window; showing the list's nodes, editing and
// drag-and-drop come with the channel tree's own work. GUI thread only.
#pragma once

#include <QTreeWidget>

#include "model/channel_list.h"

namespace lanternix::ui {

class CChannelTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CChannelTree(QWidget* parent);

  model::ChannelList& list() { return list_; }
  const model::ChannelList& list() const { return list_; }
  bool HasSelectedNode() const { return currentItem() != nullptr; }

 private:
  model::ChannelList list_;
};

}  // namespace lanternix::ui
