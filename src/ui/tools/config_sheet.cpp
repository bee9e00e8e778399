/*
 * Builds a three-tab settings dialog whose widgets act as a working copy of one AppSettings
 * object. Load fills the widgets at construction and after a reset, and Store writes them back
 * only from accept, once the number fields have passed their checks. shownPage_ remembers the page
 * last accepted as shown, so a tab change can check the page being left and switch back to it on
 * failure. The enabled state of dependent fields follows their check boxes and radio buttons, and
 * is recomputed after each Load and each user click on them.
 */
#include "ui/tools/config_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/interval_table.h"
#include "ui/infra/code_page_text.h"
#include "ui/tools/interval_box.h"
#include "ui/tools/range_spin_box.h"

namespace lanternix::ui {
namespace {

// These values are the tab indexes, so they must follow the order of the addTab calls in the
// constructor. accept also loops from kGeneral to kNetwork and relies on them being consecutive.
enum Page { kGeneral = 0, kReading = 1, kNetwork = 2 };

// The id is the number kept in the settings: Load checks the button with that id and Store reads
// it back through checkedId, so renumbering would change the meaning of saved values.
QRadioButton* AddRadio(QButtonGroup* group, QLayout* layout, const char* text, int id) {
  auto* button = new QRadioButton(QString::fromUtf8(text));
  group->addButton(button, id);
  layout->addWidget(button);
  return button;
}

// The line edit starts without a parent and gets one when the form becomes part of a widget's
// layout.
QLineEdit* AddLine(QFormLayout* form, const char* label, const char* name) {
  auto* line = new QLineEdit;
  line->setObjectName(QString::fromLatin1(name));
  form->addRow(QString::fromUtf8(label), line);
  return line;
}

}  // namespace

CConfigSheet::CConfigSheet(app::AppSettings& settings, QWidget* parent, ConfigSheetHooks hooks)
    : QDialog(parent), settings_(settings), hooks_(std::move(hooks)) {
  setWindowTitle(QStringLiteral("设置"));
  setObjectName(QStringLiteral("CConfigSheet"));
  pages_ = new QTabWidget;
  pages_->addTab(CreateGeneralPage(), QStringLiteral("常规"));
  pages_->addTab(CreateReadingPage(), QStringLiteral("阅读"));
  pages_->addTab(CreateNetworkPage(), QStringLiteral("网络"));
  // Connected after the tabs are in place, because adding the first tab already emits
  // currentChanged.
  connect(pages_, &QTabWidget::currentChanged, this, &CConfigSheet::OnPageChanged);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  // This reaches the override, so OK runs the range checks and may leave the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, &CConfigSheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CConfigSheet::reject);
  // At the left edge, 100 pixels wide, with Cancel's font and height.
  restore_ = new QPushButton(QStringLiteral("恢复默认设置"));
  restore_->setObjectName(QStringLiteral("restoreDefaults"));
  restore_->setFixedWidth(100);
  restore_->setFont(buttons->button(QDialogButtonBox::Cancel)->font());
  connect(restore_, &QPushButton::clicked, this, &CConfigSheet::RestoreDefaults);
  auto* row = new QHBoxLayout;
  row->addWidget(restore_);
  row->addStretch();
  row->addWidget(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(row);
  // Load touches the widgets of all three pages, so it has to come after they have been created.
  Load(settings_);
}

QWidget* CConfigSheet::CreateGeneralPage() {
  auto* page = new QWidget;
  page->setAccessibleName(QStringLiteral("常规"));
  auto* channels = new QGroupBox(QStringLiteral("频道"));
  auto* channelForm = new QFormLayout(channels);
  interval_ = new QComboBox;
  interval_->setObjectName(QStringLiteral("TTU"));
  // The row number doubles as the position in the interval table: Load turns minutes into a row
  // and Store turns the row back into minutes.
  FillIntervalChoices(*interval_);
  channelForm->addRow(QStringLiteral("默认更新间隔："), interval_);
  maxSave_ = new RangeSpinBox(app::kMinSavedItems, app::kMaxSavedItems);
  maxSave_->setObjectName(QStringLiteral("MaxSave"));
  maxSave_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  channelForm->addRow(QStringLiteral("默认保存条目："), maxSave_);
  updateAll_ = new QCheckBox(QStringLiteral("开启程序后立即更新全部频道"));
  channelForm->addRow(updateAll_);

  auto* popup = new QGroupBox(QStringLiteral("新消息提示框"));
  auto* popupForm = new QFormLayout(popup);
  newsTime_ = new RangeSpinBox(1, 60);
  newsTime_->setObjectName(QStringLiteral("NewsTime"));
  popupForm->addRow(QStringLiteral("显示更新速度(秒)："), newsTime_);
  showNews_ = new QCheckBox(QStringLiteral("显示新消息提示框"));
  popupForm->addRow(showNews_);

  newViewAt_ = new QComboBox;
  newViewAt_->setObjectName(QStringLiteral("NewViewAtBack"));
  // The order matters, since row 0 is stored as 0 and row 1 as 1 in NewViewAtBack.
  newViewAt_->addItems({QStringLiteral("前面"), QStringLiteral("后面")});
  auto* tabs = new QFormLayout;
  tabs->addRow(QStringLiteral("分页浏览时新的分页总是显示在"), newViewAt_);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(channels);
  layout->addWidget(popup);
  layout->addLayout(tabs);
  layout->addStretch();
  return page;
}

QWidget* CConfigSheet::CreateReadingPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("CConfigP2"));
  page->setAccessibleName(QStringLiteral("阅读"));
  auto* summary = new QGroupBox(QStringLiteral("提要显示"));
  auto* summaryLayout = new QVBoxLayout(summary);
  // A button group is no widget and no layout adopts it, so the page is made its parent and
  // deletes it.
  readType_ = new QButtonGroup(page);
  AddRadio(readType_, summaryLayout, "单击标题显示提要，如果没有提要再显示详细内容", 0);
  AddRadio(readType_, summaryLayout, "单击标题直接显示详细内容", 1);

  unreadBold_ = new QCheckBox(QStringLiteral("将未读标题加粗显示"));
  leaveRead_ = new QCheckBox(QStringLiteral("读取下一频道时将该频道内容全部标记为已读"));
  readTimer_ = new QCheckBox(QStringLiteral("标题读取"));
  readSeconds_ = new RangeSpinBox(0, 10);
  readSeconds_->setObjectName(QStringLiteral("nReadTimer"));
  readSeconds_->setAccessibleName(QStringLiteral("秒后标记为已读"));
  auto* timerRow = new QHBoxLayout;
  timerRow->addWidget(readTimer_);
  timerRow->addWidget(readSeconds_);
  timerRow->addWidget(new QLabel(QStringLiteral("秒后标记为已读")));
  timerRow->addStretch();
  showMemo_ = new QCheckBox(QStringLiteral("读取频道时在内容区显示该频道未读信息的剪报"));
  memoCount_ = new RangeSpinBox(1, 500);
  memoCount_->setObjectName(QStringLiteral("nShowMemo"));
  auto* memoForm = new QFormLayout;
  memoForm->addRow(QStringLiteral("剪报内显示的信息数量"), memoCount_);
  scrollRead_ = new QCheckBox(QStringLiteral("滚动时标为已读"));
  // clicked is emitted for user actions but not for setChecked, which is why Load calls
  // UpdateReadingEnabled itself.
  connect(readTimer_, &QCheckBox::clicked, this, &CConfigSheet::UpdateReadingEnabled);
  connect(showMemo_, &QCheckBox::clicked, this, &CConfigSheet::UpdateReadingEnabled);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(summary);
  layout->addWidget(unreadBold_);
  layout->addWidget(leaveRead_);
  layout->addLayout(timerRow);
  layout->addWidget(showMemo_);
  layout->addLayout(memoForm);
  layout->addWidget(scrollRead_);
  layout->addStretch();
  return page;
}

QWidget* CConfigSheet::CreateNetworkPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("CConfigProxy"));
  page->setAccessibleName(QStringLiteral("网络"));
  auto* frame = new QGroupBox(QStringLiteral("代理设置"));
  auto* layout = new QVBoxLayout(frame);
  proxyType_ = new QButtonGroup(page);
  AddRadio(proxyType_, layout, "直接连接", 0);
  AddRadio(proxyType_, layout, "使用系统代理设置", 1);
  AddRadio(proxyType_, layout, "手动设置", 2);
  auto* form = new QFormLayout;
  proxyServer_ = AddLine(form, "服务器：", "ProxySvr");
  proxyPort_ = AddLine(form, "端口：", "ProxyPort");
  proxyUser_ = AddLine(form, "用户名：", "ProxyUsr");
  proxyPassword_ = AddLine(form, "密码：", "ProxyPwd");
  proxyPassword_->setEchoMode(QLineEdit::Password);
  layout->addLayout(form);
  // Like clicked, idClicked stays silent when Load checks a button from code, so Load repeats both
  // steps. Choosing id 1 copies the browser's proxy into the lines, which then stay disabled
  // because only id 2 makes them editable.
  connect(proxyType_, &QButtonGroup::idClicked, this, [this](int id) {
    if (id == 1) FillBrowserProxy();
    UpdateProxyEnabled();
  });
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(frame);
  pageLayout->addStretch();
  return page;
}

void CConfigSheet::Load(const app::AppSettings& from) {
  interval_->setCurrentIndex(app::IntervalPosition(from.TTU));
  maxSave_->setValue(from.MaxSave);
  updateAll_->setChecked(from.UpdateAll != 0);
  newsTime_->setValue(from.NewsTime);
  showNews_->setChecked(from.ShowNews != 0);
  // Any value other than 1 falls back to the first row; the read type below is treated the same
  // way.
  newViewAt_->setCurrentIndex(from.NewViewAtBack == 1 ? 1 : 0);

  if (auto* button = readType_->button(from.ReadType == 1 ? 1 : 0)) button->setChecked(true);
  unreadBold_->setChecked(from.UnReadBold != 0);
  leaveRead_->setChecked(from.LeaveRead != 0);
  readTimer_->setChecked(from.bReadTimer != 0);
  readSeconds_->setValue(from.nReadTimer);
  showMemo_->setChecked(from.bShowMemo != 0);
  memoCount_->setValue(from.nShowMemo);
  scrollRead_->setChecked(from.ScrollRead != 0);

  // A value outside 0 to 2 selects direct connection: a stored 7 checks button 0, so one button is
  // checked after loading.
  if (auto* button = proxyType_->button(from.ProxyType >= 0 && from.ProxyType <= 2 ? from.ProxyType : 0))
    button->setChecked(true);
  proxyServer_->setText(Shown(from.ProxySvr));
  proxyPort_->setText(Shown(from.ProxyPort));
  proxyUser_->setText(Shown(from.ProxyUsr));
  proxyPassword_->setText(Shown(from.ProxyPwd));
  // Runs after the stored texts are set, so that the browser's server and port win over them. User
  // name and password keep their stored values.
  if (from.ProxyType == 1) FillBrowserProxy();
  // Both updates read the check states set above and therefore come last.
  UpdateReadingEnabled();
  UpdateProxyEnabled();
}

// Reads the widgets without checking them; accept must have done so first. Disabled fields are
// written too, so a manual proxy server stays in the settings after the user switches to a direct
// connection.
void CConfigSheet::Store(app::AppSettings& to) const {
  to.TTU = app::IntervalMinutes(interval_->currentIndex());
  to.MaxSave = maxSave_->value();
  to.UpdateAll = updateAll_->isChecked() ? 1 : 0;
  to.NewsTime = newsTime_->value();
  to.ShowNews = showNews_->isChecked() ? 1 : 0;
  to.NewViewAtBack = newViewAt_->currentIndex() == 1 ? 1 : 0;
  to.ReadType = readType_->checkedId() == 1 ? 1 : 0;
  to.UnReadBold = unreadBold_->isChecked() ? 1 : 0;
  to.LeaveRead = leaveRead_->isChecked() ? 1 : 0;
  to.bReadTimer = readTimer_->isChecked() ? 1 : 0;
  to.nReadTimer = readSeconds_->value();
  to.bShowMemo = showMemo_->isChecked() ? 1 : 0;
  to.nShowMemo = memoCount_->value();
  to.ScrollRead = scrollRead_->isChecked() ? 1 : 0;
  // checkedId is -1 when no button is checked, and that is stored as 0.
  to.ProxyType = proxyType_->checkedId() < 0 ? 0 : proxyType_->checkedId();
  // Spaces around the text are dropped, so " host " is stored as "host".
  to.ProxySvr = Stored(proxyServer_->text().trimmed());
  to.ProxyPort = Stored(proxyPort_->text().trimmed());
  to.ProxyUsr = Stored(proxyUser_->text().trimmed());
  to.ProxyPwd = Stored(proxyPassword_->text().trimmed());
}

// Returns the first failing field in the order listed here, or null when the page passes. The
// network page has no number fields, so its list stays empty and it passes. A new RangeSpinBox has
// to be added here to be checked at all.
RangeSpinBox* CConfigSheet::FirstOutOfRange(int page) const {
  std::vector<RangeSpinBox*> fields;
  if (page == kGeneral) fields = {maxSave_, newsTime_};
  if (page == kReading) fields = {readSeconds_, memoCount_};
  for (RangeSpinBox* field : fields) {
    // A disabled field is skipped, so the seconds value cannot hold up the user while its check
    // box is off.
    if (field->isEnabled() && !field->InRange()) return field;
  }
  return nullptr;
}

bool CConfigSheet::CheckPage(int page) {
  RangeSpinBox* field = FirstOutOfRange(page);
  if (!field) return true;
  {
    // Without the blocker, setCurrentIndex would call OnPageChanged, which would start another
    // check in the middle of this one. The tab widget still switches its visible page.
    const QSignalBlocker block(pages_);
    pages_->setCurrentIndex(page);
  }
  // Set by hand because the blocked signal could not do it.
  shownPage_ = page;
  Warn(field->RangeMessage());
  // Focus and selection come after the message, so the user returns to the wrong number ready to
  // be overtyped.
  field->setFocus();
  field->selectAll();
  return false;
}

// A page is left only when its values pass their checks.
void CConfigSheet::OnPageChanged(int page) {
  // The tab widget has already switched when this runs, so the page to check is the old one in
  // shownPage_. Going from page 0 to page 1 with 90 in newsTime_ (1 to 60) makes CheckPage(0) fail
  // and show page 0 again, and shownPage_ stays 0.
  if (page == shownPage_ || !CheckPage(shownPage_)) return;
  shownPage_ = page;
  if (page == kReading) UpdateReadingEnabled();
  // The browser's proxy is read again on each visit to the page, so a change made while the dialog
  // is open is picked up.
  if (page == kNetwork && proxyType_->checkedId() == 1) FillBrowserProxy();
}

void CConfigSheet::accept() {
  // The visible page goes first, so that its own error is reported before the user is taken to
  // another tab.
  if (!CheckPage(pages_->currentIndex())) return;
  // Pages the user never opened were not checked by OnPageChanged, so all of them are checked
  // here. The settings stay untouched until every page has passed.
  for (int page = kGeneral; page <= kNetwork; ++page) {
    if (!CheckPage(page)) return;
  }
  Store(settings_);
  QDialog::accept();
}

void CConfigSheet::UpdateReadingEnabled() {
  readSeconds_->setEnabled(readTimer_->isChecked());
  memoCount_->setEnabled(showMemo_->isChecked());
}

void CConfigSheet::UpdateProxyEnabled() {
  const bool manual = proxyType_->checkedId() == 2;
  for (QLineEdit* line : {proxyServer_, proxyPort_, proxyUser_, proxyPassword_}) line->setEnabled(manual);
}

// The browser's proxy replaces server and port only when it names one.
void CConfigSheet::FillBrowserProxy() {
  // An unset hook converts to false, and the lookup then goes to the desktop's own settings.
  const fetch::BrowserProxy proxy = hooks_.readBrowserProxy ? hooks_.readBrowserProxy() : fetch::ReadBrowserProxy();
  if (proxy.server.empty()) return;
  proxyServer_->setText(QString::fromStdString(proxy.server));
  // The port is replaced even when it is empty, so an old port never stays beside a new server.
  proxyPort_->setText(QString::fromStdString(proxy.port));
}

void CConfigSheet::RestoreDefaults() {
  app::ResetSettings(settings_);
  // Refills every widget from the reset settings, which also discards edits not yet confirmed with
  // OK.
  Load(settings_);
}

void CConfigSheet::Warn(const QString& text) {
  if (hooks_.warn) return hooks_.warn(text);
  QMessageBox::warning(this, QStringLiteral("提示"), text);
}

}  // namespace lanternix::ui
