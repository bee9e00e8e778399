/*
 * Translates the channel list into what the tree view draws and writes edits back into the list.
 * data() computes labels, fonts and images from the list on request, so a change needs no cached
 * text updated, just a Changed() call that makes the view ask again. State kept here is small: the
 * map of running updates, which ImageOf() reads, the bare-name switch and a pointer to the
 * failures. The model attaches itself to the list as an observer and detaches at its end.
 */
#include "ui/tools/channel_tree_model.h"

#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <array>

#include "app/session/group_totals.h"
#include "ui/infra/code_page_text.h"

namespace lanternix::ui {
namespace {

// Small flat drawings: a folder (open or closed), a page, a page with arrows.
QIcon DrawNodeIcon(int image) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (image == kImageOpenGroup || image == kImageClosedGroup) {
    painter.setPen(QColor(160, 120, 20));
    painter.setBrush(QColor(240, 200, 90));
    painter.drawRect(1, 3, 6, 3);
    painter.drawRect(1, 5, 13, 9);
    // The open folder is the closed one with a lighter front flap drawn over it.
    if (image == kImageOpenGroup) {
      painter.setBrush(QColor(252, 228, 150));
      painter.drawPolygon(QPolygon({QPoint(3, 8), QPoint(15, 8), QPoint(13, 14), QPoint(1, 14)}));
    }
  } else {
    painter.setPen(QColor(70, 90, 130));
    painter.setBrush(Qt::white);
    painter.drawRect(3, 1, 10, 14);
    painter.setPen(QColor(230, 120, 20));
    for (int y : {5, 8, 11}) painter.drawLine(5, y, 11, y);
    if (image == kImageUpdating) {
      painter.setPen(QPen(QColor(20, 150, 40), 2));
      // Qt counts arc angles in sixteenths of a degree: the arc starts at 30 degrees and spans
      // 270, leaving a quarter of the circle open.
      painter.drawArc(QRect(6, 6, 9, 9), 30 * 16, 270 * 16);
    }
  }
  return QIcon(pixmap);
}

// From its SVG source, so that it is drawn at the screen's pixel ratio; the
// small drawing stands in where the resources are not linked in.
QIcon NodeIconOf(int image) {
  // Indexed directly by the image number, so the order must match NodeImage.
  static constexpr const char* kSources[] = {":/icons/node_group_open.svg", ":/icons/node_group_closed.svg",
                                             ":/icons/node_channel.svg", ":/icons/node_channel_updating.svg"};
  const QString source = QString::fromLatin1(kSources[image]);
  return QFile::exists(source) ? QIcon(source) : DrawNodeIcon(image);
}

// The channel's image with a red mark at its lower right: its last update failed.
QIcon FailedIcon(const QIcon& base) {
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) {
    QPixmap pixmap = base.pixmap(QSize(16, 16), ratio);
    // Set before the painter opens, so that drawing uses logical units: at ratio 2 a 32 by 32
    // pixel image is still painted in 16 by 16 coordinates, and the numbers below fit both sizes.
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(210, 30, 30));
    painter.drawEllipse(QRectF(8, 8, 8, 8));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawLine(QPointF(12, 9.5), QPointF(12, 12.5));
    painter.drawPoint(QPointF(12, 14.3));
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

const QIcon& NodeIcon(int image) {
  // Made on the first call, which must come after the GUI application exists, since pixmaps need
  // it.
  static const std::array<QIcon, 4> icons = {NodeIconOf(0), NodeIconOf(1), NodeIconOf(2), NodeIconOf(3)};
  // The mask keeps the index within 0 to 3 (5 becomes 1), so at() does not throw.
  return icons.at(static_cast<std::size_t>(image & 3));
}

ChannelTreeModel::ChannelTreeModel(model::ChannelList& list, QObject* parent) : NodeTreeModel(parent), list_(list) {
  list_.Attach(this);
}

ChannelTreeModel::~ChannelTreeModel() {
  // Once listGone_ is set the list is not touched, since the reference may no longer be valid.
  if (!listGone_) list_.Detach(this);
}

bool ChannelTreeModel::MoveNode(model::NodeId node, model::NodeId parent, model::NodeId after) {
  if (!list_.Contains(node)) return false;
  // A node placed in itself or in its own subtree would form a loop cut off from the top level:
  // with B inside A, moving A under B is refused.
  if (node == parent || list_.tree().IsInSubtree(parent, node)) return false;
  return list_.MoveNode(node, parent, after);
}

void ChannelTreeModel::SetOpen(model::NodeId node, bool open) {
  if (list_.IsGroup(node)) list_.SetOpen(node, open);
}

// Walks up to the top level without stopping at the first hit, so the last one found is the
// highest. For a channel in C (closed) in B (open) in A (closed), found is first C, then A. It
// gives kNoNode when all groups above are open. The node must be in the list.
model::NodeId ChannelTreeModel::HighestCollapsedAncestor(model::NodeId node) const {
  model::NodeId found = model::kNoNode;
  for (model::NodeId at = list_.Parent(node); at != model::kTopLevel; at = list_.Parent(at)) {
    if (!list_.IsOpen(at)) found = at;
  }
  return found;
}

void ChannelTreeModel::SetUpdating(model::NodeId node, bool updating) {
  if (!updating && !list_.Contains(node)) {
    updating_.erase(node);  // deleted while it was updated
    return;
  }
  if (!list_.Contains(node) || list_.IsGroup(node)) return;
  if (updating) {
    const model::NodeId ancestor = HighestCollapsedAncestor(node);
    // The ancestor is remembered as it is now, so the end of the update clears the same group's
    // mark even if groups were opened, closed or moved meanwhile.
    updating_[node] = ancestor;
    Changed(ancestor);
  } else {
    const auto found = updating_.find(node);
    if (found == updating_.end()) return;
    const model::NodeId ancestor = found->second;
    // Erased before the notices go out, because the view then asks ImageOf() again and must find
    // the update ended. The ancestor is copied first, as the iterator is invalid afterwards.
    updating_.erase(found);
    Changed(ancestor);
  }
  Changed(node);
}

int ChannelTreeModel::ImageOf(model::NodeId node) const {
  if (list_.IsGroup(node)) {
    // Several channels can be marked on one group, so it keeps the updating image until the last
    // of their entries is gone.
    for (const auto& [channel, ancestor] : updating_) {
      if (ancestor == node) return kImageUpdating;
    }
    return list_.IsOpen(node) ? kImageOpenGroup : kImageClosedGroup;
  }
  return updating_.count(node) ? kImageUpdating : kImageChannel;
}

void ChannelTreeModel::Changed(model::NodeId node) {
  NodeTreeModel::Changed(node);
  if (!list_.Contains(node)) return;
  // Group totals cover whole subtrees, so a change is passed on to each group above: for a channel
  // in B in A, the notices go to the channel, B and A. A node not in the list, such as kNoNode,
  // stops before this loop.
  for (model::NodeId at = list_.Parent(node); at != model::kTopLevel && list_.Contains(at); at = list_.Parent(at)) {
    NodeTreeModel::Changed(at);
  }
}

QVariant ChannelTreeModel::GroupLabel(model::NodeId node) const {
  const QString name = Shown(list_.Label(node));
  if (bareNames_) return name;
  return QStringLiteral("%1(%2)").arg(name).arg(app::SubtreeUnread(list_, node));
}

QVariant ChannelTreeModel::ToolTip(model::NodeId node) const {
  const app::UpdateFailures::Failure* failure = failures_ ? failures_->Of(node) : nullptr;
  if (!failure) return {};
  const QString when = QDateTime::fromSecsSinceEpoch(failure->when).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
  // The two-argument arg() replaces both places in one pass, so a "%1" within the failure text is
  // left alone.
  return QStringLiteral("上次更新失败（%1）：\n%2").arg(when, Shown(failure->text));
}

QVariant ChannelTreeModel::data(const QModelIndex& index, int role) const {
  const model::NodeId node = NodeOf(index);
  if (!list_.Contains(node)) return {};
  const bool group = list_.IsGroup(node);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
      if (group) return GroupLabel(node);
      if (bareNames_) return Shown(list_.Record(list_.Payload(node)).name);
      return Shown(list_.Label(node));
    }
    // The editor starts from the plain name; with the label, the counts would be stored by
    // setData() as part of the name.
    case Qt::EditRole:
      if (group) return Shown(list_.Label(node));
      return Shown(list_.Record(list_.Payload(node)).name);
    case Qt::FontRole: {
      // A group is bold for unread items anywhere below it, but not in bare-name mode, where its
      // total is not shown either.
      const bool bold = group ? !bareNames_ && app::SubtreeUnread(list_, node) > 0 : list_.IsBold(node);
      if (!bold) return {};
      QFont font;
      font.setBold(true);
      return font;
    }
    case Qt::ToolTipRole:
      return group ? QVariant() : ToolTip(node);
    case Qt::DecorationRole: {
      const int image = ImageOf(node);
      // A running update goes before the failure mark: its image is kImageUpdating, so this test
      // fails and the plain updating icon is returned.
      if (!group && image == kImageChannel && failures_ && failures_->Of(node)) {
        static const QIcon failed = FailedIcon(NodeIcon(kImageChannel));
        return failed;
      }
      return NodeIcon(image);
    }
    case kImageRole:
      return ImageOf(node);
    case kOpenRole:
      return list_.IsOpen(node);
    case kGroupRole:
      return group;
    default:
      return {};
  }
}

bool ChannelTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const model::NodeId node = NodeOf(index);
  if (role != Qt::EditRole || !list_.Contains(node)) return false;
  const std::string text = Stored(value.toString());
  // An empty name is refused and the old one stays.
  if (text.empty()) return false;
  if (list_.IsGroup(node)) {
    list_.RenameGroup(node, text);
  } else {
    // The name is written straight into the record, so the list must be told by RecordChanged()
    // for its observers to follow.
    list_.Record(list_.Payload(node)).name = text;
    list_.RecordChanged(list_.Payload(node));
  }
  // Sent after the list holds the new name, because the tree answers by saving the list.
  emit renamed(node);
  return true;
}

}  // namespace lanternix::ui
