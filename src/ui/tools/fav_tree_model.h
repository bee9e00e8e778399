// FavTreeModel: the item model of the favorites tree over the core's
// FavoriteList (which stays the owner): folders with the open and closed
// folder images, favorites with the page image, labels as stored.
// GUI thread only; the list must outlive the model.
#pragma once

#include "model/favorite_list.h"
#include "ui/tools/node_tree_model.h"

namespace lanternix::ui {

class FavTreeModel : public NodeTreeModel {
  Q_OBJECT

 public:
  // Follows the list from now on (it attaches as the list's observer).
  explicit FavTreeModel(model::FavoriteList& list, QObject* parent = nullptr);
  ~FavTreeModel() override;

  const model::NodeTree& nodes() const override { return list_.tree(); }
  bool MoveNode(model::NodeId node, model::NodeId parent, model::NodeId after) override;
  void SetOpen(model::NodeId node, bool open) override;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  void renamed(model::NodeId node);

 private:
  model::FavoriteList& list_;
};

}  // namespace lanternix::ui
