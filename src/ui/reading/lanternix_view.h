// CLanternixView: the item list, a report-style list of the shown channel's
// items with the columns read state, "标题", "发布时间" and "作者". Filling,
// sorting and the item commands come with the item list's own work; the frame
// restores and saves its column widths and its sort settings. GUI thread only.
#pragma once

#include <QTreeWidget>

#include <array>

namespace lanternix::ui {

class CLanternixView : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CLanternixView(QWidget* parent);

  std::array<int, 4> ColumnWidths() const;
  void SetColumnWidths(const std::array<int, 4>& widths);
  // -1 and 1 until the settings are applied, then ListColumn and ListAsc.
  int sortColumn() const { return sortColumn_; }
  int ascending() const { return ascending_; }
  void ApplySortSettings(int column, int ascending);
  bool HasSelectedRows() const { return !selectedItems().isEmpty(); }

 private:
  int sortColumn_ = -1;
  int ascending_ = 1;
};

}  // namespace lanternix::ui
