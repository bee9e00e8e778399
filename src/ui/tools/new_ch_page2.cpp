/*
 * Shows the values the first page and the context left in the sheet and writes the user's changes
 * back. initializePage fills the fields and the group list, and validatePage stores them once the
 * item limit is in range. A group can be picked or typed; picked_ remembers which came last and
 * decides whether the stored group node is renewed along with the text.
 */
#include "ui/tools/new_ch_page2.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <functional>

#include "app/interval_table.h"
#include "ui/infra/code_page_text.h"
#include "ui/tools/channel_tree_model.h"
#include "ui/tools/interval_box.h"
#include "ui/tools/new_ch_sheet.h"
#include "ui/tools/range_spin_box.h"

namespace lanternix::ui {
namespace {

// Qt::UserRole itself holds the entry's node id, the data given to addItem, so the depth needs a
// role of its own.
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndent = 16;
constexpr const char* kTopLevelEntry = "(根目录)";

// Entries of the group list are indented by their depth in the tree.
class GroupIndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    // Only the left edge moves: a group at depth 2 starts 32 pixels further right. The root entry
    // has no depth stored, which reads as 0.
    indented.rect.adjust(kIndent * index.data(kDepthRole).toInt(), 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
  }
};

}  // namespace

CNewChPage2::CNewChPage2(CNewChSheet& sheet)
    : sheet_(sheet),
      name_(new QLineEdit(this)),
      group_(new QComboBox(this)),
      interval_(new QComboBox(this)),
      maximum_(new RangeSpinBox(app::kMinSavedItems, app::kMaxSavedItems, this)),
      count_(new QLabel(this)) {
  setObjectName(QStringLiteral("NewChPage2"));
  setTitle(QStringLiteral("频道属性"));
  setSubTitle(QStringLiteral("请确认频道的名称、所在频道组、更新间隔和保存条目。"));
  setFinalPage(true);
  name_->setObjectName(QStringLiteral("ChannelName"));
  group_->setObjectName(QStringLiteral("ChannelGroup"));
  group_->setEditable(true);
  // Typed text must not become a row, since each row stands for an existing node.
  group_->setInsertPolicy(QComboBox::NoInsert);
  group_->setItemDelegate(new GroupIndentDelegate(group_));
  interval_->setObjectName(QStringLiteral("ChannelInterval"));
  FillIntervalChoices(*interval_);
  maximum_->setObjectName(QStringLiteral("ChannelMaximum"));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("频道名称："), name_);
  form->addRow(QStringLiteral("频道组："), group_);
  form->addRow(QStringLiteral("更新间隔："), interval_);
  form->addRow(QStringLiteral("保存条目："), maximum_);
  form->addRow(count_);
  // Both signals come from the user's actions, not from setCurrentIndex or clear, so filling the
  // list does not disturb picked_.
  connect(group_, &QComboBox::activated, this, [this] { picked_ = true; });
  connect(group_->lineEdit(), &QLineEdit::textEdited, this, [this] { picked_ = false; });
}

// Runs when the wizard enters the page by Next, after the first page has stored the name and the
// item count in the sheet.
void CNewChPage2::initializePage() {
  const NewChannelValues& values = sheet_.values();
  name_->setText(Shown(values.name));
  interval_->setCurrentIndex(app::IntervalPosition(values.TTU));
  maximum_->setValue(values.MaxNewsNum);
  count_->setText(QStringLiteral("该频道当前共有%1条内容。").arg(values.itemCount));
  FillGroups();
}

void CNewChPage2::FillGroups() {
  const model::ChannelList& channels = *sheet_.context().channels;
  group_->clear();
  group_->addItem(NodeIcon(kImageOpenGroup), QString::fromUtf8(kTopLevelEntry),
                  QVariant::fromValue<quint32>(model::kNoNode));
  // Row 0, the root entry, stays selected when the sheet's group is not among the channel list's
  // groups.
  int selected = 0;
  // Adds each group before its subgroups and skips channels. With A holding B, and C beside A, the
  // rows are root 0, A 1, B 2 and C 3, with depth 1 for B and 0 for A and C. It is a std::function
  // so that it can call itself.
  const std::function<void(model::NodeId, int)> walk = [&](model::NodeId parent, int depth) {
    for (model::NodeId node : channels.Children(parent)) {
      if (!channels.IsGroup(node)) continue;
      group_->addItem(NodeIcon(kImageOpenGroup), Shown(channels.Label(node)), QVariant::fromValue<quint32>(node));
      group_->setItemData(group_->count() - 1, depth, kDepthRole);
      if (node == sheet_.values().groupNode) selected = group_->count() - 1;
      walk(node, depth + 1);
    }
  };
  walk(model::kTopLevel, 0);
  group_->setCurrentIndex(selected);
  picked_ = true;
}

bool CNewChPage2::validatePage() {
  // Checked before anything is stored, so a refused page leaves the sheet's values untouched.
  if (!maximum_->InRange()) {
    sheet_.context().prompts.warn(&sheet_, QStringLiteral("提示"), maximum_->RangeMessage());
    maximum_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  NewChannelValues& values = sheet_.values();
  values.name = Stored(name_->text());
  values.groupText = Stored(group_->currentText());
  values.TTU = app::IntervalMinutes(interval_->currentIndex());
  values.MaxNewsNum = maximum_->value();
  // For a typed name groupNode keeps its earlier value, and groupText alone carries what was
  // entered.
  if (picked_ && group_->currentIndex() >= 0) values.groupNode = group_->currentData().value<quint32>();
  return true;
}

}  // namespace lanternix::ui
