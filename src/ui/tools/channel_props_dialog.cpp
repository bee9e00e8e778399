/*
 * Fills a form from one channel's record and checks it again on OK. The record is read in the
 * constructor and not written here: accept() puts the converted input into values_, which the
 * caller reads after the dialog was accepted. A refused input warns, moves the focus to the field
 * at fault and leaves both values_ and the dialog as they were.
 */
#include "ui/tools/channel_props_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/interval_table.h"
#include "ui/infra/code_page_text.h"
#include "ui/tools/channel_address.h"
#include "ui/tools/interval_box.h"
#include "ui/tools/range_spin_box.h"

namespace lanternix::ui {
namespace {

constexpr int kAddressChars = 64;

}  // namespace

// The index must name an existing record, since the initializers already read its name and link.
CChannelPropsDialog::CChannelPropsDialog(QWidget* parent, const model::ChannelList& list, int index, Prompts prompts)
    : QDialog(parent),
      list_(list),
      index_(index),
      name_(new QLineEdit(Shown(list.Record(index).name), this)),
      address_(new QLineEdit(Shown(list.Record(index).link), this)),
      interval_(new QComboBox(this)),
      maximum_(new RangeSpinBox(app::kMinSavedItems, app::kMaxSavedItems, this)),
      prompts_(std::move(prompts)) {
  const model::ChannelInfo& record = list.Record(index);
  setObjectName(QStringLiteral("ChannelPropsDialog"));
  setWindowTitle(QStringLiteral("频道属性"));
  // The choices must be there before the position is set, because an empty combo box accepts no
  // current index.
  FillIntervalChoices(*interval_);
  interval_->setCurrentIndex(app::IntervalPosition(record.TTU));
  maximum_->setValue(record.MaxNewsNum);
  // A feed address of common length shows whole.
  address_->setMinimumWidth(address_->fontMetrics().averageCharWidth() * kAddressChars);
  // Setting the text leaves the cursor at its end; moved to the front, a long address shows its
  // beginning.
  address_->setCursorPosition(0);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("频道名称："), name_);
  form->addRow(QStringLiteral("频道地址："), address_);
  form->addRow(QStringLiteral("更新间隔："), interval_);
  form->addRow(QStringLiteral("保存条目："), maximum_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CChannelPropsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CChannelPropsDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void CChannelPropsDialog::accept() {
  const auto refuse = [this](const QString& text, QWidget* field) {
    prompts_.warn(this, QStringLiteral("提示"), text);
    field->setFocus(Qt::OtherFocusReason);
  };
  if (!maximum_->InRange()) {
    refuse(maximum_->RangeMessage(), maximum_);
    return;
  }
  if (name_->text().isEmpty()) {
    refuse(QStringLiteral("请输入频道名称。"), name_);
    return;
  }
  if (address_->text().isEmpty()) {
    refuse(QStringLiteral("请输入频道地址。"), address_);
    return;
  }
  // Converted first, because records hold code-page bytes and the search compares byte for byte.
  const std::string link = Stored(address_->text());
  // Finding the channel itself is no conflict: with index_ 3, a hit at 3 passes as an unchanged
  // address, while a hit at 5 is refused.
  if (const int other = FindLiveChannel(list_, link); other >= 0 && other != index_) {
    refuse(QStringLiteral("此地址对应频道\"%1\"已经存在，请重新输入！").arg(Shown(list_.Record(other).name)), address_);
    return;
  }
  // Filled by position, so the order must follow the members of ChannelProperties. The interval
  // goes back from combo position to minutes, the reverse of IntervalPosition in the constructor.
  values_ = {Stored(name_->text()), link, app::IntervalMinutes(interval_->currentIndex()), maximum_->value()};
  QDialog::accept();
}

}  // namespace lanternix::ui
