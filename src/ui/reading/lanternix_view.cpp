#include "ui/reading/lanternix_view.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>
#include <algorithm>
#include <map>

#include "app/session/quick_filter.h"
#include "model/set_read_row.h"
#include "platform/codepage.h"
#include "ui/infra/code_page_text.h"
#include "ui/infra/command_table.h"
#include "ui/infra/empty_view_text.h"
#include "ui/reading/command_ids.h"

namespace lanternix::ui {
namespace {

// Documents of this category keep the order of the feed.
const std::string& BookCategory() {
  static const std::string category = platform::Utf8ToCodePage("拓鲁图书");
  return category;
}

}  // namespace

bool IsWebAddress(const QString& link) {
  const QUrl url(link, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

namespace {

// Selected rows in the list's own colours, by whether the list has the focus.
class ListColoursDelegate : public QStyledItemDelegate {
 public:
  explicit ListColoursDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->state & QStyle::State_Selected)) return;
    option->state &= ~QStyle::State_Selected;
    const bool focused = view_->hasFocus();
    option->backgroundBrush = focused ? QColor(49, 107, 198) : QColor(205, 202, 198);
    option->palette.setColor(QPalette::Text, focused ? Qt::white : Qt::black);
  }

 private:
  QAbstractItemView* view_;
};

}  // namespace

CLanternixView::CLanternixView(QWidget* parent, app::ReadingSession& session)
    : QTreeView(parent), session_(session), state_(session.state()), channels_(session.channels()), model_(this) {
  setObjectName(QStringLiteral("ItemList"));
  setAccessibleName(QStringLiteral("新闻列表"));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setItemDelegate(new ListColoursDelegate(this));
  setModel(&model_);
  header()->setStretchLastSection(false);
  // The title takes the width the other columns leave.
  header()->setSectionResizeMode(1, QHeaderView::Stretch);
  header()->setMinimumSectionSize(8);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  connect(header(), &QHeaderView::sectionClicked, this, &CLanternixView::OnHeaderClicked);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) { OnSelectionChanged(selected); });
  readTimer_.setSingleShot(true);
  connect(&readTimer_, &QTimer::timeout, this, &CLanternixView::MarkRememberedRead);
  auto* undo = new QAction(QStringLiteral("撤销删除"), this);
  undo->setObjectName(QStringLiteral("UndoDeletion"));
  undo->setShortcut(QKeySequence::Undo);
  undo->setShortcutContext(Qt::WindowShortcut);
  connect(undo, &QAction::triggered, this, &CLanternixView::UndoDeletion);
  addAction(undo);
  // New rows, a new order or another channel: the filter is applied again.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { ApplyFilter(); });
  connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] { ApplyFilter(); });
  connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { ApplyFilter(); });
}

void CLanternixView::SetFilterText(const QString& text) {
  const std::string key = app::QuickFilterKey(text.toStdString());
  if (key == filterKey_) return;
  filterKey_ = key;
  ApplyFilter();
}

// The shown channel's rows are matched with their summaries; rows of other
// channels (search results) by what the row shows, without loading their files.
model::RssItem CLanternixView::FilterItem(int row) const {
  const ItemListModel::Row& shown = model_.row(row);
  const RowKey key = shown.key;
  if (KeyChannel(key) == kShownChannel && KeyItem(key) < state_.shownDoc.TotalCount()) {
    return state_.shownDoc.items[static_cast<std::size_t>(KeyItem(key))];
  }
  model::RssItem item;
  item.title = shown.title;
  item.author = shown.author;
  return item;
}

void CLanternixView::ApplyFilter() {
  for (int row = 0; row < model_.size(); ++row) {
    bool kept = true;
    if (!filterKey_.empty()) kept = app::QuickFilterMatches(FilterItem(row), filterKey_);
    setRowHidden(row, {}, !kept);
    if (!kept && selectionModel()->isRowSelected(row, {})) {
      selectionModel()->select(model_.index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
  }
  // The current row, back in view with nothing selected, is selected again:
  // the keyboard's commands and menu act on it as before the filter hid it.
  const QModelIndex current = currentIndex();
  if (current.isValid() && !isRowHidden(current.row(), {}) && !selectionModel()->hasSelection()) {
    selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  viewport()->update();
}

int CLanternixView::VisibleRowCount() const {
  int visible = 0;
  for (int row = 0; row < model_.size(); ++row) visible += isRowHidden(row, {}) ? 0 : 1;
  return visible;
}

void CLanternixView::MapCommands(CommandTable& commands) {
  const std::pair<int, int> columns[] = {
      {cmd::kSortByState, 0}, {cmd::kSortByTitle, 1}, {cmd::kSortByDate, 2}, {cmd::kSortByAuthor, 3}};
  for (const auto& entry : columns) {
    const int column = entry.second;  // a named copy: lambdas cannot capture a structured binding in C++20
    commands.Map(
        entry.first, [this, column] { SortItems(SortMode::Column, column); }, {},
        [this, column] { return sortColumn_ == column; });
  }
  commands.Map(
      cmd::kSortAscending, [this] { SortItems(SortMode::Order, 0, 1); }, {}, [this] { return ascending_ == 1; });
  commands.Map(
      cmd::kSortDescending, [this] { SortItems(SortMode::Order, 0, 0); }, {}, [this] { return ascending_ == 0; });
  commands.Map(cmd::kPreviousItem, [this] { PreviousItem(); });
  commands.Map(cmd::kNextItem, [this] { NextItem(); });
}

std::array<int, 4> CLanternixView::ColumnWidths() const {
  std::array<int, 4> widths{};
  for (int column = 0; column < 4; ++column) widths[column] = columnWidth(column);
  return widths;
}

void CLanternixView::SetColumnWidths(const std::array<int, 4>& widths) {
  for (int column = 0; column < 4; ++column) setColumnWidth(column, widths[column]);
  // A stored width from before never cuts the date.
  setColumnWidth(2, std::max(widths[2], DateColumnWidth()));
}

int CLanternixView::DateColumnWidth() const {
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 12;
  return fontMetrics().horizontalAdvance(QStringLiteral("2026/12/18 20:30")) + margins;
}

void CLanternixView::changeEvent(QEvent* event) {
  QTreeView::changeEvent(event);
  if (event->type() == QEvent::FontChange && columnWidth(2) < DateColumnWidth()) setColumnWidth(2, DateColumnWidth());
}

void CLanternixView::ApplyUnreadBold() {
  model_.SetUnreadBold(state_.settings().UnReadBold != 0);
  if (model_.size() > 0)
    emit model_.dataChanged(model_.index(0, 0), model_.index(model_.size() - 1, ItemListModel::kColumns - 1));
  viewport()->update();
}

void CLanternixView::ApplySortSettings(int column, int ascending) {
  sortColumn_ = column;
  ascending_ = ascending ? 1 : 0;
  model_.SetUnreadBold(state_.settings().UnReadBold != 0);
}

bool CLanternixView::HasSelectedRows() const { return selectionModel() && selectionModel()->hasSelection(); }

std::vector<int> CLanternixView::SelectedRows() const {
  std::vector<int> rows;
  // Rows the quick filter hides are never acted on, whatever the selection holds.
  for (const QModelIndex& index : selectionModel()->selectedRows()) {
    if (!isRowHidden(index.row(), {})) rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CLanternixView::ShowChannel(model::NodeId node) {
  // After search results the list holds no channel's rows: it is filled anew.
  if (state_.searchResults) model_.SetSearchHeader(false);
  if (session_.ShowsAlready(node)) {
    // The same channel again keeps its rows; only the selection goes.
    if (state_.settings().bShowMemo && channels_.Contains(node) && !channels_.IsGroup(node)) {
      selectionModel()->clearSelection();
      emit channelPageWanted();
    }
    return;
  }
  emptyText_.clear();
  readTimer_.stop();
  if (state_.settings().LeaveRead) MarkAll(true);
  if (!channels_.Contains(node) || channels_.IsGroup(node)) {
    if (session_.ShowChannel(node) == app::ShowOutcome::Group) model_.Clear();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const app::ShowOutcome shown = session_.ShowChannel(node);
  if (shown == app::ShowOutcome::Loaded) {
    FillList(state_.shownDoc);
    emit recount(state_.shownDoc, node);
  }
  if (shown != app::ShowOutcome::Loaded || state_.shownDoc.items.empty()) ShowEmptyChannel();
  const model::ChannelInfo& record = channels_.Record(channels_.Payload(node));
  emit statusText(QStringLiteral("频道\"%1\"共有%2条新闻，其中%3条未读")
                      .arg(Shown(record.name))
                      .arg(record.AllNewsNum)
                      .arg(record.UnReadNewsNum));
  QApplication::restoreOverrideCursor();
  if (state_.settings().bShowMemo) emit channelPageWanted();
}

void CLanternixView::ShowSearchResults(std::vector<ItemListModel::Row> rows) {
  readTimer_.stop();
  rememberedRow_ = -1;
  emptyText_.clear();
  // No rows: the empty-list text, and the channel's header stays.
  state_.searchResults = true;
  if (rows.empty()) {
    model_.Clear();
    emptyText_ = QStringLiteral("对不起，没有找到您需要的内容！");
    viewport()->update();
    return;
  }
  model_.SetSearchHeader(true);
  model_.SetRows(std::move(rows));
  SortItems(SortMode::Neither);
}

void CLanternixView::ShowEmptyChannel() {
  model_.Clear();
  emptyText_ = QStringLiteral("当前频道内容为空，请更新！");
  viewport()->repaint();
}

void CLanternixView::FillList(const model::RssDoc& doc) {
  std::vector<ItemListModel::Row> rows;
  rows.reserve(doc.items.size());
  for (std::size_t i = 0; i < doc.items.size(); ++i) {
    rows.push_back(ItemListModel::MakeRow(ShownRowKey(static_cast<int>(i)), doc.items[i]));
  }
  rememberedRow_ = -1;
  model_.SetRows(std::move(rows));
  ApplyDocumentOrder(doc);
}

void CLanternixView::ApplyDocumentOrder(const model::RssDoc& doc) {
  if (doc.channel[model::kChannelCategory] == BookCategory()) {
    UpdateHeaderArrow(false);
  } else {
    SortItems(SortMode::Neither);
  }
}

void CLanternixView::ShowAddedItems(int first) {
  const model::RssDoc& doc = state_.shownDoc;
  std::vector<ItemListModel::Row> rows;
  for (int i = std::max(first, 0); i < doc.TotalCount(); ++i) {
    rows.push_back(ItemListModel::MakeRow(ShownRowKey(i), doc.items[static_cast<std::size_t>(i)]));
  }
  if (rows.empty()) return;
  emptyText_.clear();
  model_.AppendRows(std::move(rows));
  ApplyDocumentOrder(doc);
}

void CLanternixView::ShowReloadedDocument() {
  emptyText_.clear();
  FillList(state_.shownDoc);
}

void CLanternixView::SortItems(SortMode mode, int column, int ascending) {
  if (mode == SortMode::Column || mode == SortMode::Both) sortColumn_ = column;
  if (mode == SortMode::Order || mode == SortMode::Both) ascending_ = ascending ? 1 : 0;
  if (sortColumn_ < 0 || sortColumn_ >= ItemListModel::kColumns) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  UpdateHeaderArrow(true);
  model_.Sort(sortColumn_, ascending_ != 0);
  QApplication::restoreOverrideCursor();
}

void CLanternixView::UpdateHeaderArrow(bool shown) {
  header()->setSortIndicatorShown(shown && sortColumn_ >= 0);
  if (shown && sortColumn_ >= 0) {
    header()->setSortIndicator(sortColumn_, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

void CLanternixView::OnHeaderClicked(int column) {
  if (column == sortColumn_) {
    ascending_ = ascending_ ? 0 : 1;
  } else {
    sortColumn_ = column;
  }
  SortItems(SortMode::Neither);
  const std::vector<int> selected = SelectedRows();
  if (!selected.empty()) scrollTo(model_.index(selected.front(), 0));
}

CLanternixView::DocRef CLanternixView::DocForRow(int row) {
  DocRef ref;
  if (row < 0 || row >= model_.size()) return ref;
  const RowKey key = model_.row(row).key;
  const std::uint32_t channel = KeyChannel(key);
  if (channel == kShownChannel) {
    ref.doc = &state_.shownDoc;
  } else if (static_cast<int>(channel) < channels_.RecordCount() &&
             !channels_.Record(static_cast<int>(channel)).Deleted) {
    const model::ChannelInfo& record = channels_.Record(static_cast<int>(channel));
    ref.loaded = std::make_unique<model::RssDoc>();
    // A file that cannot be read gives no item, so nothing writes over it.
    if (!ref.loaded->LoadDocument(record.link, record.MaxNewsNum, state_.DataFileLock()).empty()) {
      ref.loaded.reset();
      return ref;
    }
    ref.doc = ref.loaded.get();
  } else {
    return ref;
  }
  ref.index = KeyItem(key);
  if (ref.index < ref.doc->TotalCount()) ref.item = &ref.doc->items[static_cast<std::size_t>(ref.index)];
  return ref;
}

void CLanternixView::SetRowRead(int row, bool read) { MarkRows({row}, read); }

// Each document is marked once, by the session: the shown channel's in
// memory, another channel's (search results) loaded, marked and saved.
void CLanternixView::MarkRows(const std::vector<int>& rows, bool read) {
  const int image = read ? kImageRead : kImageUnread;
  std::vector<int> shownItems;
  std::map<std::uint32_t, std::vector<int>> otherChannels;
  for (int row : rows) {
    const RowKey key = model_.row(row).key;
    if (KeyChannel(key) != kShownChannel) {
      otherChannels[KeyChannel(key)].push_back(row);
    } else if (KeyItem(key) < state_.shownDoc.TotalCount()) {
      shownItems.push_back(KeyItem(key));
      model_.SetImage(row, image);
    }
  }
  session_.MarkShownItems(shownItems, read);
  if (!shownItems.empty()) emit recount(state_.shownDoc, model::kNoNode);
  for (const auto& [channel, channelRows] : otherChannels) {
    std::vector<int> items;
    for (int row : channelRows) items.push_back(KeyItem(model_.row(row).key));
    const int count = session_.MarkStoredItems(static_cast<int>(channel), items, read);
    for (int row : channelRows) {
      if (KeyItem(model_.row(row).key) < count) model_.SetImage(row, image);
    }
  }
}

void CLanternixView::OnSelectionChanged(const QItemSelection& selected) {
  readTimer_.stop();
  if (selected.isEmpty()) return;
  const QModelIndexList indexes = selected.indexes();
  int row = indexes.last().row();
  for (const QModelIndex& index : indexes) {
    if (index.row() == currentIndex().row()) row = index.row();
  }
  rememberedRow_ = row;
  if (model_.row(row).image == kImageUnread) {
    if (state_.settings().bReadTimer) {
      readTimer_.start(std::max(0, state_.settings().nReadTimer) * 1000);
    } else {
      MarkRememberedRead();
    }
  }
  ShowItem();
}

void CLanternixView::MarkRememberedRead() {
  readTimer_.stop();
  const int row = rememberedRow_;
  if (row < 0 || row >= model_.size() || model_.row(row).image != kImageUnread) return;
  SetRowRead(row, true);
}

void CLanternixView::ShowItem() {
  const std::vector<int> selected = SelectedRows();
  if (selected.empty()) return;
  DocRef ref = DocForRow(selected.front());
  if (!ref.item) return;
  // A summary is shown on a page of its own unless the user reads the article itself.
  if (!ref.item->description.empty() && state_.settings().ReadType != 1) {
    emit itemPageWanted();
  } else {
    Navigate(Shown(ref.item->link));
  }
}

std::vector<model::PaperRow> CLanternixView::PaperRows(std::vector<DocRef>& holders, bool selectedOnly) {
  std::vector<int> rows;
  if (selectedOnly) {
    rows = SelectedRows();
  } else {
    for (int row = 0; row < model_.size(); ++row) rows.push_back(row);
  }
  holders.clear();
  holders.reserve(rows.size());
  std::vector<model::PaperRow> paper;
  paper.reserve(rows.size());
  for (int row : rows) {
    holders.push_back(DocForRow(row));
    paper.push_back({model_.row(row).key, holders.back().item});
  }
  return paper;
}

std::vector<std::uint32_t> CLanternixView::RowKeys() const {
  std::vector<std::uint32_t> keys;
  keys.reserve(static_cast<std::size_t>(model_.size()));
  for (int row = 0; row < model_.size(); ++row) keys.push_back(model_.row(row).key);
  return keys;
}

bool CLanternixView::SetReadFromPage(std::string_view link, std::uint32_t key) {
  const std::optional<std::size_t> row = model::FindSetReadRow(RowKeys(), state_.shownDoc, link, key);
  if (!row) return false;
  const int index = static_cast<int>(*row);
  if (model_.row(index).image == kImageUnread) {
    SetRowRead(index, true);
  } else {
    state_.SaveShownDocument();
  }
  return true;
}

void CLanternixView::Navigate(const QString& link) {
  // A feed decides the address: only web pages are opened, never local files or scripts.
  if (IsWebAddress(link)) emit navigate(link);
}

void CLanternixView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  OpenSelectedItem();
}

void CLanternixView::OpenSelectedItem() {
  const std::vector<int> selected = SelectedRows();
  if (selected.empty()) return;
  DocRef ref = DocForRow(selected.front());
  if (ref.item) Navigate(Shown(ref.item->link));
}

void CLanternixView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    OpenSelectedItem();
    return;
  }
  // Shift+F10 and the Menu key: the menu of the current row.
  if ((key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) || key == Qt::Key_Menu) {
    const QPoint at = currentIndex().isValid() ? visualRect(currentIndex()).center() : QPoint(4, 4);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
    contextMenuEvent(&menu);
    return;
  }
  QTreeView::keyPressEvent(event);
}

void CLanternixView::paintEvent(QPaintEvent* event) {
  if (model_.size() == 0 && !emptyText_.isEmpty()) {
    PaintEmptyViewText(*this, emptyText_);
    return;
  }
  if (model_.size() > 0 && !filterKey_.empty() && VisibleRowCount() == 0) {
    PaintEmptyViewText(*this, QStringLiteral("没有符合筛选条件的新闻"));
    return;
  }
  QTreeView::paintEvent(event);
}

}  // namespace lanternix::ui
