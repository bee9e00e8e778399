#include "ui/reading/item_list_model.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QUrl>
#include <algorithm>
#include <numeric>

#include "fetch/feed_date.h"
#include "platform/codepage.h"
#include "ui/infra/code_page_text.h"

namespace lanternix::ui {
namespace {

QIcon DrawEnvelope(bool open) {
  QPixmap pixmap(16, 18);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QColor(90, 90, 110));
  painter.setBrush(open ? QColor(250, 250, 250) : QColor(255, 226, 120));
  if (open) {
    painter.drawPolygon(QPolygon({QPoint(1, 8), QPoint(8, 3), QPoint(15, 8), QPoint(15, 16), QPoint(1, 16)}));
    painter.drawLine(1, 8, 8, 13);
    painter.drawLine(15, 8, 8, 13);
  } else {
    painter.drawRect(1, 5, 14, 10);
    painter.drawLine(1, 5, 8, 11);
    painter.drawLine(15, 5, 8, 11);
  }
  return QIcon(pixmap);
}

// From its SVG source, so that it is drawn at the screen's pixel ratio; the
// small drawing stands in where the resources are not linked in.
QIcon EnvelopeOf(bool open) {
  const QString source = open ? QStringLiteral(":/icons/item_read.svg") : QStringLiteral(":/icons/item_unread.svg");
  return QFile::exists(source) ? QIcon(source) : DrawEnvelope(open);
}

}  // namespace

const QIcon& ReadIcon(int image) {
  static const QIcon read = EnvelopeOf(true);
  static const QIcon unread = EnvelopeOf(false);
  return image == kImageRead ? read : unread;
}

ItemListModel::ItemListModel(QObject* parent) : QAbstractTableModel(parent) {}

ItemListModel::Row ItemListModel::MakeRow(RowKey key, const model::RssItem& item) {
  return Row{key,         item.read ? kImageRead : kImageUnread,
             item.title,  fetch::FormatFeedDate(item.pubDate),
             item.author, item.link};
}

void ItemListModel::SetRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void ItemListModel::AppendRows(std::vector<Row> rows) {
  if (rows.empty()) return;
  beginInsertRows({}, size(), size() + static_cast<int>(rows.size()) - 1);
  for (Row& row : rows) rows_.push_back(std::move(row));
  endInsertRows();
}

void ItemListModel::SetImage(int row, int image) {
  if (row < 0 || row >= size() || rows_[static_cast<std::size_t>(row)].image == image) return;
  rows_[static_cast<std::size_t>(row)].image = image;
  emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void ItemListModel::SetAllImages(int image) {
  for (Row& row : rows_) row.image = image;
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(size() - 1, kColumns - 1));
}

void ItemListModel::Sort(int column, bool ascending) {
  if (column < 0 || column >= kColumns || rows_.size() < 2) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // One captured key per row; the comparison never touches the items.
  std::vector<std::string_view> keys(rows_.size());
  std::vector<int> images(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    images[i] = row.image;
    keys[i] = column == 1 ? row.title : column == 2 ? row.date : row.author;
  }
  std::vector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
    // std::string_view compares bytes as unsigned char: a lower byte first,
    // a shorter prefix first.
    const int result = column == 0 ? images[ia] - images[ib] : keys[ia].compare(keys[ib]);
    return ascending ? result < 0 : result > 0;
  });
  std::vector<Row> sorted;
  sorted.reserve(rows_.size());
  std::vector<int> newRowOf(rows_.size());
  for (std::size_t to = 0; to < order.size(); ++to) {
    newRowOf[static_cast<std::size_t>(order[to])] = static_cast<int>(to);
    sorted.push_back(std::move(rows_[static_cast<std::size_t>(order[to])]));
  }
  rows_ = std::move(sorted);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& old : before) {
    after.push_back(index(newRowOf[static_cast<std::size_t>(old.row())], old.column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ItemListModel::SetSearchHeader(bool search) {
  if (searchHeader_ == search) return;
  searchHeader_ = search;
  emit headerDataChanged(Qt::Horizontal, 3, 3);
}

int ItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : size(); }

int ItemListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= size()) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  const bool unread = row.image == kImageUnread;
  switch (role) {
    case Qt::DisplayRole:
      if (column == 1) return Shown(row.title);
      if (column == 2) return Shown(row.date);
      if (column == 3) return Shown(row.author);
      return {};
    case Qt::AccessibleTextRole:
      if (column == 0) return unread ? QStringLiteral("未读") : QStringLiteral("已读");
      return data(index, Qt::DisplayRole);
    case Qt::DecorationRole:
      return column == 0 ? QVariant(ReadIcon(row.image)) : QVariant();
    case Qt::FontRole: {
      if (column != 1 || !unread || !unreadBold_) return {};
      QFont font;
      font.setWeight(QFont::Bold);
      return font;
    }
    case Qt::ForegroundRole:
      if (unreadBold_) return QColor(Qt::black);
      return unread ? QColor(0, 0, 123) : QColor(121, 120, 122);
    case Qt::BackgroundRole:
      return index.row() % 2 == 0 ? QColor(236, 236, 236) : QColor(Qt::white);
    default:
      return {};
  }
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case 1:
      return QStringLiteral("标题");
    case 2:
      return QStringLiteral("发布时间");
    case 3:
      return searchHeader_ ? QStringLiteral("频道") : QStringLiteral("作者");
    default:
      return QString();
  }
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList ItemListModel::mimeTypes() const {
  return {QString::fromLatin1(kItemMimeType), QStringLiteral("text/uri-list")};
}

QMimeData* ItemListModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty() || indexes.first().row() >= size()) return nullptr;
  const Row& row = rows_[static_cast<std::size_t>(indexes.first().row())];
  auto* mime = new QMimeData;
  const QString title = Shown(row.title);
  const QString link = Shown(row.link);
  mime->setData(QString::fromLatin1(kItemMimeType), (title + QLatin1Char('\n') + link).toUtf8());
  mime->setUrls({QUrl(link)});
  mime->setText(title);
  return mime;
}

}  // namespace lanternix::ui
