// The item list's commands: marking rows read or unread, deleting, moving
// to the previous or next item, recommending by mail and the context menu.
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <numeric>

#include "ui/infra/code_page_text.h"
#include "ui/reading/lanternix_view.h"

namespace lanternix::ui {
void CLanternixView::MarkSelected(bool read) { MarkRows(SelectedRows(), read); }

// Works on every row of the model, selected or not: with 3 rows, iota fills in 0, 1, 2.
void CLanternixView::MarkAll(bool read) {
  std::vector<int> rows(static_cast<std::size_t>(model_.size()));
  std::iota(rows.begin(), rows.end(), 0);
  MarkRows(rows, read);
  viewport()->update();
}

// Rows are turned into item indexes through their keys, because sorting can put an item on another
// row than its index. The list is then refilled from the document and the row now in the first
// one's place is selected: deleting rows 8 and 9 of 10 leaves 8 rows, so min(8, 7) selects row 7.
void CLanternixView::DeleteSelectedItems() {
  const std::vector<int> selected = SelectedRows();
  if (selected.empty()) return;
  const int first = selected.front();
  std::vector<int> items;
  for (int row : selected) {
    const RowKey key = model_.row(row).key;
    // The return comes before any deletion, so one key of another channel leaves the whole
    // selection untouched.
    if (KeyChannel(key) != kShownChannel) return;  // search results are not deleted here
    items.push_back(KeyItem(key));
  }
  session_.DeleteShownItems(std::move(items));
  const model::RssDoc& doc = state_.shownDoc;
  // Repainting is held back so that the list is not seen without a selection between the refill
  // and SelectRow.
  setUpdatesEnabled(false);
  FillList(doc);
  if (model_.size() > 0) SelectRow(std::min(first, model_.size() - 1));
  setUpdatesEnabled(true);
  emit recount(doc, model::kNoNode);
}

void CLanternixView::UndoDeletion() {
  if (!session_.UndoDeletion()) return;
  // The shown document was read anew when the items came back to it.
  emit recount(state_.shownDoc, model::kNoNode);
  emit statusText(QStringLiteral("已撤销删除"));
}

// Replaces whatever was selected by this one whole row, which must exist.
void CLanternixView::SelectRow(int row) {
  const QModelIndex index = model_.index(row, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

// Steps back from the last selected row and wraps round: in a list of 5, row 3 leads to 2, while
// row 0 or no selection leads to 4. The selection is read before it is cleared, or the starting
// point would be lost.
void CLanternixView::PreviousItem() {
  const std::vector<int> selected = SelectedRows();
  const int last = selected.empty() ? -1 : selected.back();
  selectionModel()->clearSelection();
  if (model_.size() == 0) return;
  const int target = last <= 0 ? model_.size() - 1 : last - 1;
  SelectRow(target);
}

void CLanternixView::NextItem() {
  const std::vector<int> selected = SelectedRows();
  const int last = selected.empty() ? -1 : selected.back();
  selectionModel()->clearSelection();
  if (model_.size() == 0) return;
  // In a list of 5, row 2 leads to 3, and row 4 or no selection leads to 0.
  const int target = last < 0 || last + 1 >= model_.size() ? 0 : last + 1;
  SelectRow(target);
}

bool CLanternixView::CanRecommend() const { return SelectedRows().size() == 1; }

void CLanternixView::RecommendSelected() {
  const std::vector<int> selected = SelectedRows();
  if (selected.empty()) return;
  // ref may own a document loaded for this row, with ref.item pointing into it, so ref has to live
  // until Recommend returns.
  DocRef ref = DocForRow(selected.front());
  if (!ref.item) return;
  mail_.Recommend(this, *ref.item, state_.app.servers.webSite);
}

void CLanternixView::contextMenuEvent(QContextMenuEvent* event) {
  // From the keyboard the menu opens at the current row.
  QPoint at = event->pos();
  if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
    at = visualRect(currentIndex()).center();
  }
  const std::vector<int> selected = SelectedRows();
  if (!indexAt(at).isValid() || selected.empty()) {
    // Off the rows only the undo is offered, so that a list emptied by a
    // deletion can have its items back.
    if (!session_.CanUndoDeletion()) return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ItemListMenu"));
    menu.addAction(QStringLiteral("撤销删除(&Z)"), this, [this] { UndoDeletion(); });
    menu.exec(viewport()->mapToGlobal(at));
    return;
  }
  // A mixed selection sets both flags and enables both marking entries; an all-read one enables
  // only marking as unread.
  bool anyUnread = false, anyRead = false;
  for (int row : selected) {
    (model_.row(row).image == kImageUnread ? anyUnread : anyRead) = true;
  }
  const bool single = selected.size() == 1;
  // Capturing the local selected by reference holds because exec returns only after the menu has
  // closed.
  const auto link = [this, &selected] { return Shown(model_.row(selected.front()).link); };
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("ItemListMenu"));
  menu.addAction(QStringLiteral("在新窗口中打开(&B)"), this,
                 [this, link] {
                   if (IsWebAddress(link())) emit openInNewTab(link());
                 })
      ->setEnabled(single);
  // Only a web address reaches the desktop, which would otherwise start whatever program handles
  // the link's scheme.
  menu.addAction(QStringLiteral("在外部浏览器中打开(&O)"), this, [link] {
    if (IsWebAddress(link())) QDesktopServices::openUrl(QUrl(link()));
  });
  menu.addSeparator();
  menu.addAction(QStringLiteral("标记为已读(&R)"), this, [this] { MarkSelected(true); })->setEnabled(anyUnread);
  menu.addAction(QStringLiteral("标记为未读(&U)"), this, [this] { MarkSelected(false); })->setEnabled(anyRead);
  menu.addAction(QStringLiteral("全部标记为已读(&Y)"), this, [this] { MarkAll(true); });
  menu.addAction(QStringLiteral("全部标记为未读(&N)"), this, [this] { MarkAll(false); });
  menu.addSeparator();
  menu.addAction(QStringLiteral("添加到收藏夹(&F)..."), this,
                 [this, &selected, link] { emit addToFavorites(Shown(model_.row(selected.front()).title), link()); })
      ->setEnabled(single);
  menu.addAction(QStringLiteral("推荐给好友(&M)..."), this, [this] { RecommendSelected(); })
      ->setEnabled(CanRecommend());
  menu.addSeparator();
  menu.addAction(QStringLiteral("删除(&D)"), this, [this] { DeleteSelectedItems(); })->setEnabled(CanDelete());
  menu.addAction(QStringLiteral("撤销删除(&Z)"), this, [this] { UndoDeletion(); })
      ->setEnabled(session_.CanUndoDeletion());
  menu.exec(viewport()->mapToGlobal(at));
}

}  // namespace lanternix::ui
