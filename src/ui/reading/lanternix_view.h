// CLanternixView: the item list, a report-style view over an ItemListModel of
// the shown channel's items (or search results), with the read-state icon,
// "标题", "发布时间" and "作者" columns. It shows what the reading session
// holds and hands the reading rules to it: ShowChannel, FillList, the rows of
// new items, sorting, marking read (with the read timer), showing, deleting,
// previous and next item, recommending by mail and dragging a row.
//
// GUI thread only. The session outlives the view. Documents are saved
// synchronously by the session; file errors are not reported, as the files'
// writers say.
#pragma once

#include <QTimer>
#include <QTreeView>
#include <array>
#include <memory>

#include "app/session/reading_session.h"
#include "model/channel_list.h"
#include "model/newspaper_page.h"
#include "ui/reading/item_list_model.h"
#include "ui/reading/recommend_mail_send.h"

namespace lanternix::ui {

class CommandTable;

// Whether an item's link may be opened: an http or https address with a host.
bool IsWebAddress(const QString& link);

class CLanternixView : public QTreeView {
  Q_OBJECT

 public:
  enum class SortMode { Neither, Column, Order, Both };

  // The document behind a row: the shown document, or one loaded for the row
  // (owned here and saved by the caller when changed). `item` is null when the
  // row's channel is gone or its item index is out of range.
  struct DocRef {
    model::RssDoc* doc = nullptr;
    std::unique_ptr<model::RssDoc> loaded;
    model::RssItem* item = nullptr;
    int index = -1;
  };

  CLanternixView(QWidget* parent, app::ReadingSession& session);

  void MapCommands(CommandTable& commands);
  std::array<int, 4> ColumnWidths() const;
  void SetColumnWidths(const std::array<int, 4>& widths);
  // -1 and 1 until the settings are applied, then ListColumn and ListAsc.
  int sortColumn() const { return sortColumn_; }
  int ascending() const { return ascending_; }
  void ApplySortSettings(int column, int ascending);
  // The bold-unread option as the settings hold it now, shown at once.
  void ApplyUnreadBold();
  // The width the date column needs for "2026/12/18 20:30" in the list's font.
  int DateColumnWidth() const;
  bool HasSelectedRows() const;
  bool CanDelete() const { return HasSelectedRows() && !state_.searchResults; }
  ItemListModel& rows() { return model_; }
  const QString& emptyText() const { return emptyText_; }

  // The tree selected this node (also the same node again).
  void ShowChannel(model::NodeId node);
  void FillList(const model::RssDoc& doc);
  // The session's shown document took new items from `first` on: their rows
  // are appended.
  void ShowAddedItems(int first);
  // The session read the shown document anew: every row anew.
  void ShowReloadedDocument();
  // Items found in stored channels (keys: channel slot, item index; the author
  // column holds the channel's name and reads "频道"); cleared by ShowChannel.
  void ShowSearchResults(std::vector<ItemListModel::Row> rows);
  // The shown channel lost every item.
  void ShowEmptyChannel();
  void SortItems(SortMode mode, int column = 0, int ascending = 1);
  DocRef DocForRow(int row);
  // The rows as a newspaper page takes them, in list order (only the selected
  // ones when asked); documents loaded for rows of other channels stay in
  // `holders` for as long as the rows are used.
  std::vector<model::PaperRow> PaperRows(std::vector<DocRef>& holders, bool selectedOnly);
  std::vector<std::uint32_t> RowKeys() const;
  // A page's SetRead: marks the row the page means (found by key and link,
  // whatever the order now) as read, recounts and saves.
  bool SetReadFromPage(std::string_view link, std::uint32_t key);
  void ShowItem();
  void MarkSelected(bool read);
  void MarkAll(bool read);
  void DeleteSelectedItems();
  // The quick filter: rows whose item does not match the text are hidden;
  // the filter holds across new rows, sorting and other channels.
  void SetFilterText(const QString& text);
  const std::string& filterKey() const { return filterKey_; }
  int VisibleRowCount() const;
  // "撤销删除": the session's last deleted items come back.
  void UndoDeletion();
  // Opens the first selected row's item, as a double click does.
  void OpenSelectedItem();
  void PreviousItem();
  void NextItem();
  void RecommendSelected();
  // How "推荐给好友" reaches the mail program (and tells when there is none).
  MailRecommender& mail() { return mail_; }
  // The remembered row, which the read timer marks.
  int rememberedRow() const { return rememberedRow_; }
  bool readTimerRunning() const { return readTimer_.isActive(); }

 signals:
  // The session stored new counts of the shown document's channel (node, or
  // kNoNode: by address).
  void recount(const lanternix::model::RssDoc& doc, lanternix::model::NodeId node);
  void statusText(const QString& text);
  // Show the address in the current browser tab, a new tab, or favorites.
  void navigate(const QString& link);
  void openInNewTab(const QString& link);
  void addToFavorites(const QString& title, const QString& link);
  // The browser should show the channel's newspaper page, or the selected
  // item's own page.
  void channelPageWanted();
  void itemPageWanted();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void OnSelectionChanged(const QItemSelection& selected);
  void OnHeaderClicked(int column);
  void Navigate(const QString& link);
  void MarkRememberedRead();
  void SetRowRead(int row, bool read);
  void MarkRows(const std::vector<int>& rows, bool read);
  void ApplyDocumentOrder(const model::RssDoc& doc);
  void SelectRow(int row);
  std::vector<int> SelectedRows() const;
  void UpdateHeaderArrow(bool shown);
  bool CanRecommend() const;
  void ApplyFilter();
  model::RssItem FilterItem(int row) const;

  app::ReadingSession& session_;
  app::ReadingState& state_;
  model::ChannelList& channels_;
  ItemListModel model_;
  QTimer readTimer_;
  QString emptyText_;
  int sortColumn_ = -1;
  int ascending_ = 1;
  int rememberedRow_ = -1;
  MailRecommender mail_;
  std::string filterKey_;
};

}  // namespace lanternix::ui
