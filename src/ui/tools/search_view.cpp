/*
 * Turns the pane's fields into a query and runs it over stored channel documents on a background
 * thread. RunLocalSearch checks the input, copies the channel records and starts the thread; the
 * thread fills a shared outcome and queues Finish to the GUI thread, which restores the controls
 * and emits resultsReady. A valid running_ marks the whole span from start to Finish, so that a
 * second search is refused meanwhile. The web search just checks its keyword and emits it.
 */
#include "ui/tools/search_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ui/infra/code_page_text.h"

namespace lanternix::ui {
namespace {

std::time_t LocalMidnight(const QDate& date) { return static_cast<std::time_t>(date.startOfDay().toSecsSinceEpoch()); }

QComboBox* Choices(QWidget* parent, std::initializer_list<const char*> texts, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  for (const char* text : texts) combo->addItem(QString::fromUtf8(text));
  return combo;
}

// A date field whose check box says whether the date is set.
QHBoxLayout* DateRow(QWidget* parent, QCheckBox*& use, QDateEdit*& date, const char* name) {
  use = new QCheckBox(parent);
  use->setObjectName(QStringLiteral("%1Set").arg(QString::fromLatin1(name)));
  date = new QDateEdit(QDate::currentDate(), parent);
  date->setObjectName(QString::fromLatin1(name));
  date->setCalendarPopup(true);
  date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  // Matches the unchecked box; from here on the toggled signal keeps the two in step.
  date->setEnabled(false);
  QObject::connect(use, &QCheckBox::toggled, date, &QDateEdit::setEnabled);
  auto* row = new QHBoxLayout;
  row->addWidget(use);
  row->addWidget(date, 1);
  return row;
}

}  // namespace

CSearchView::CSearchView(QWidget* parent, SearchPaneContext context) : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("SearchView"));
  setAccessibleName(QStringLiteral("搜索"));
  keyword_ = new QLineEdit(this);
  keyword_->setObjectName(QStringLiteral("keyword"));
  // The order of these texts matters: QueryOfFields casts the current index straight to
  // app::SearchField and app::ReadFilter, and RunLocalSearch takes scope index 1 as all channels.
  field_ = Choices(this, {"标题", "摘要", "作者", "地址"}, "field");
  scope_ = Choices(this, {"当前频道", "全部频道"}, "scope");
  readFilter_ = Choices(this, {"全部", "已读", "未读"}, "readFilter");
  search_ = new QPushButton(QStringLiteral("立即搜索"), this);
  webKeyword_ = new QLineEdit(this);
  webKeyword_->setObjectName(QStringLiteral("webKeyword"));
  webSearch_ = new QPushButton(QStringLiteral("百度"), this);
  for (QLineEdit* line : {keyword_, webKeyword_}) line->installEventFilter(this);

  auto* keywordRow = new QHBoxLayout;
  keywordRow->addWidget(keyword_, 1);
  keywordRow->addWidget(field_);
  auto* webRow = new QHBoxLayout;
  webRow->addWidget(webKeyword_, 1);
  webRow->addWidget(webSearch_);
  auto* form = new QFormLayout(this);
  form->setContentsMargins(4, 4, 4, 4);
  form->addRow(QStringLiteral("搜索关键字："), keywordRow);
  form->addRow(QStringLiteral("搜索范围："), scope_);
  form->addRow(QStringLiteral("阅读标识："), readFilter_);
  form->addRow(QStringLiteral("开始时间："), DateRow(this, useStart_, start_, "startDate"));
  form->addRow(QStringLiteral("截止时间："), DateRow(this, useEnd_, end_, "endDate"));
  form->addRow(search_);
  form->addRow(QStringLiteral("添加搜索频道："), webRow);

  // The keyboard follows the form top to bottom (the date fields are made
  // after the buttons).
  QWidget* const chain[] = {keyword_, field_, scope_,  readFilter_, useStart_, start_,
                            useEnd_,  end_,   search_, webKeyword_, webSearch_};
  for (std::size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);

  connect(search_, &QPushButton::clicked, this, [this] { RunLocalSearch(); });
  connect(webSearch_, &QPushButton::clicked, this, &CSearchView::AddWebSearchChannel);
  connect(keyword_, &QLineEdit::returnPressed, this, [this] { RunLocalSearch(); });
  connect(webKeyword_, &QLineEdit::returnPressed, this, &CSearchView::AddWebSearchChannel);

  // The fields stay readable however narrow the column: the keyword field
  // holds about sixteen characters beside its field box, as does the web one.
  keyword_->setMinimumWidth(fontMetrics().averageCharWidth() * 16);
  webKeyword_->setMinimumWidth(fontMetrics().averageCharWidth() * 16);
  setMinimumWidth(minimumSizeHint().width());
}

// The thread uses this object and the locks it was given, so destruction blocks until it has
// ended.
CSearchView::~CSearchView() { WaitForSearch(); }

// Both dates start unset each time the pane appears.
void CSearchView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Unchecking also disables the date field through toggled; the date in it is kept.
  useStart_->setChecked(false);
  useEnd_->setChecked(false);
}

// Enter belongs to the pane: the fields act on it, and it never travels on
// to the column's painted buttons (which would close the pane).
void CSearchView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Keys typed in the keyword fields are the fields', not the window's shortcuts.
bool CSearchView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && (watched == keyword_ || watched == webKeyword_)) {
    // Accepting the override makes Qt deliver the key to the field as an ordinary key press
    // instead of firing a shortcut.
    event->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

app::SearchQuery CSearchView::QueryOfFields() const {
  app::SearchQuery query;
  query.keyword = Stored(keyword_->text());
  query.field = static_cast<app::SearchField>(field_->currentIndex());
  query.read = static_cast<app::ReadFilter>(readFilter_->currentIndex());
  // An unchecked date is not passed on, whatever the date field still shows.
  if (useStart_->isChecked()) query.start = LocalMidnight(start_->date());
  if (useEnd_->isChecked()) query.end = LocalMidnight(end_->date());
  return app::NormaliseQuery(query);
}

// "当前频道": the selected channel, or the channels directly in the selected
// group; "全部频道": every slot of the channel table.
std::vector<CSearchView::ScopedChannel> CSearchView::ChannelsInScope(bool allChannels) const {
  const model::ChannelList& list = context_.channels;
  std::vector<ScopedChannel> channels;
  const auto add = [&](int slot) { channels.push_back({slot, list.Record(slot)}); };
  if (allChannels) {
    for (int slot = 0; slot < list.RecordCount(); ++slot) add(slot);
    return channels;
  }
  const model::NodeId node = context_.selectedNode();
  if (!list.Contains(node)) return channels;
  if (!list.IsGroup(node)) {
    add(list.Payload(node));
    return channels;
  }
  // Not recursive: a group holding channel A and a subgroup with channel B yields A alone.
  for (model::NodeId child : list.Children(node)) {
    if (!list.IsGroup(child)) add(list.Payload(child));
  }
  return channels;
}

bool CSearchView::RunLocalSearch() {
  // Still true when the thread has ended but its queued Finish has not run yet.
  if (searching()) return false;
  const app::SearchQuery query = QueryOfFields();
  if (query.Empty()) {
    Warn(QStringLiteral("请输入搜索关键字！"), keyword_);
    return false;
  }
  const bool allChannels = scope_->currentIndex() == 1;
  if (!allChannels && !context_.channels.Contains(context_.selectedNode())) {
    Warn(QStringLiteral("请您选择一个频道！"), nullptr);
    return false;
  }
  // Comes after the checks, so that a refused search does not trigger it, and before the thread
  // starts reading the files.
  if (context_.beforeSearch) context_.beforeSearch();
  // Copies of the records: the list may change while the search runs.
  auto channels = std::make_shared<std::vector<ScopedChannel>>(ChannelsInScope(allChannels));
  // Only the search over all channels is given a limit, kResultLimit; one channel or group is
  // searched without one.
  const std::optional<int> limit = allChannels ? std::optional<int>(kResultLimit) : std::nullopt;
  outcome_ = std::make_shared<app::SearchOutcome>();
  search_->setEnabled(false);
  // Override cursors stack for the whole application, so this one needs the matching restore in
  // Finish.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  model::DataFileLocks& locks = context_.dataFileLocks;
  running_ = std::async(std::launch::async, [this, query, channels, limit, outcome = outcome_, &locks] {
    std::vector<app::SearchChannel> targets;
    // The targets point into the copied records, which the captured shared pointer keeps alive
    // until the search ends.
    for (const ScopedChannel& channel : *channels) targets.push_back({channel.slot, &channel.record});
    const app::DocumentLoader load = [&locks](const model::ChannelInfo& channel, model::RssDoc& doc) {
      return doc.LoadDocument(channel.link, channel.MaxNewsNum, locks).empty();
    };
    *outcome = app::SearchChannels(query, targets, load, limit);
    // Queued because Finish touches widgets and waits for this very thread, so it must run on the
    // GUI thread.
    QMetaObject::invokeMethod(this, &CSearchView::Finish, Qt::QueuedConnection);
  });
  return true;
}

void CSearchView::Finish() {
  // After WaitForSearch has finished the search itself, the queued call can still arrive and then
  // finds nothing to do.
  if (!running_.valid()) return;
  // Waits for the thread to end, so the outcome can be read here, and leaves running_ invalid,
  // which ends searching().
  running_.get();
  QApplication::restoreOverrideCursor();
  search_->setEnabled(true);
  const app::SearchOutcome& outcome = *outcome_;
  if (outcome.limitReached) Warn(QStringLiteral("符合要求的条目多于1000条，只返回部分结果。"), nullptr);
  emit resultsReady(outcome.hits, outcome.total, outcome.limitReached);
}

void CSearchView::WaitForSearch() {
  if (!running_.valid()) return;
  running_.wait();
  // Called directly, as the queued call cannot be delivered while this thread blocks in wait.
  Finish();
}

void CSearchView::AddWebSearchChannel() {
  // Blanks alone count as no keyword, and the emitted keyword carries none at its ends.
  const QString keyword = webKeyword_->text().trimmed();
  if (keyword.isEmpty()) {
    Warn(QStringLiteral("请输入搜索关键字！"), webKeyword_);
    return;
  }
  emit webSearchChannelWanted(Stored(keyword));
}

void CSearchView::Warn(const QString& text, QWidget* focus) {
  context_.prompts.warn(this, QStringLiteral("提示"), text);
  // Focus moves only after the prompt has returned; null leaves it alone.
  if (focus) focus->setFocus(Qt::OtherFocusReason);
}

}  // namespace lanternix::ui
