// ItemListModel: the rows of the item list, a table of four columns (read
// state, "标题", "发布时间", "作者" or "频道"). Each row carries its RowKey
// (channel slot or 0xFFFF for the shown channel in the high 16 bits, the item's
// index in its document in the low 16 bits), its read image and the texts it
// was made with, so that sorting compares captured keys, not items.
//
// The model mirrors the documents it was filled from; the item list keeps it
// in step. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <cstdint>
#include <string>
#include <vector>

#include "model/row_key.h"
#include "model/rss_item.h"

namespace lanternix::ui {

using model::KeyChannel;
using model::KeyItem;
using model::kShownChannel;
using model::RowKey;
using model::ShownRowKey;

enum ReadImage : int { kImageRead = 0, kImageUnread = 1 };

class ItemListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = 4;
  // Drag data of a row: UTF-8 title, a line break, the link.
  static constexpr char kItemMimeType[] = "application/x-lanternix-item";

  struct Row {
    RowKey key = 0;
    int image = kImageUnread;
    std::string title;  // code-page texts as shown
    std::string date;
    std::string author;  // or the channel's name for search results
    std::string link;
  };

  explicit ItemListModel(QObject* parent = nullptr);

  static Row MakeRow(RowKey key, const model::RssItem& item);
  void SetRows(std::vector<Row> rows);
  void AppendRows(std::vector<Row> rows);
  void Clear() { SetRows({}); }
  const Row& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
  int size() const { return static_cast<int>(rows_.size()); }
  void SetImage(int row, int image);
  void SetAllImages(int image);

  // Sorts by the captured key of a column: column 0 by image number, others
  // byte by byte in the code page; stable for equal keys. Selections follow
  // their rows.
  void Sort(int column, bool ascending);

  // Texts of the header; column 3 reads "频道" for search results.
  void SetSearchHeader(bool search);
  void SetUnreadBold(bool bold) { unreadBold_ = bold; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

 private:
  std::vector<Row> rows_;
  bool searchHeader_ = false;
  bool unreadBold_ = false;
};

// The envelope images: open for read, closed for unread.
const QIcon& ReadIcon(int image);

}  // namespace lanternix::ui
