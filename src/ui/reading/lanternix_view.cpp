#include "ui/reading/lanternix_view.h"

#include <QHeaderView>

namespace lanternix::ui {

CLanternixView::CLanternixView(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("ItemList"));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setColumnCount(4);
  setHeaderLabels({QString(), QStringLiteral("标题"), QStringLiteral("发布时间"),
                   QStringLiteral("作者")});
  header()->setStretchLastSection(false);
  header()->setMinimumSectionSize(8);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

std::array<int, 4> CLanternixView::ColumnWidths() const {
  std::array<int, 4> widths{};
  for (int column = 0; column < 4; ++column) widths[column] = columnWidth(column);
  return widths;
}

void CLanternixView::SetColumnWidths(const std::array<int, 4>& widths) {
  for (int column = 0; column < 4; ++column) setColumnWidth(column, widths[column]);
}

void CLanternixView::ApplySortSettings(int column, int ascending) {
  sortColumn_ = column;
  ascending_ = ascending ? 1 : 0;
}

}  // namespace lanternix::ui
