// The favorites tree's own commands and its drop of list items.
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <filesystem>

#include "model/favorites_file.h"
#include "ui/infra/code_page_text.h"
#include "ui/tools/fav_tree.h"
#include "ui/tools/new_folder_dialog.h"

namespace lanternix::ui {
namespace {

// The title and address an item row carries ("title\nlink", UTF-8).
bool ItemOf(const QMimeData* mime, QString& title, QString& link) {
  if (!mime || !mime->hasFormat(QString::fromLatin1(CFavTree::kItemMimeType))) return false;
  const QString text = QString::fromUtf8(mime->data(QString::fromLatin1(CFavTree::kItemMimeType)));
  // Only the first line break separates: "A\nB" gives title "A" and link "B", and further breaks
  // would stay in the link. Without one the data is refused and both outputs keep their old
  // values.
  const qsizetype split = text.indexOf(QLatin1Char('\n'));
  if (split < 0) return false;
  title = text.left(split);
  link = text.mid(split + 1);
  return true;
}

}  // namespace

// The flag turns off saving, the context menu and the drop handlers, while the other two calls
// stop selection notices, so that choosing a folder opens nothing, and drops. All three have to
// change together.
void CFavTree::SetPicker(bool picker) {
  picker_ = picker;
  SetNotifySelection(!picker);
  setAcceptDrops(!picker);
}

void CFavTree::OpenSelected() {
  const model::NodeId node = SelectedNode();
  // Folders have no address to open, and the opener may not have been set yet.
  if (!list_.Contains(node) || list_.IsFolder(node) || !openLink_) return;
  openLink_(Shown(list_.Address(node)));
}

void CFavTree::NewFolder() {
  CNewFolderDialog dialog(this, prompts_);
  if (dialog.exec() == QDialog::Accepted) AddFolderHere(Stored(dialog.name()));
}

model::NodeId CFavTree::AddFolderHere(const std::string& name) {
  const model::NodeId parent = SelectedGroup();
  // SelectedGroup decides the parent from the current selection, so the folder lands where the
  // user is working.
  const model::NodeId folder = list_.AddFolder(name, true, parent);
  // The top level has no row of its own to expand or select. Otherwise the selection goes to the
  // parent, not to the new folder, so another new folder becomes its sibling.
  if (parent != model::kTopLevel) {
    expand(model_.IndexOf(parent));
    SelectNode(parent);
  }
  return folder;
}

void CFavTree::DeleteSelected() {
  const model::NodeId node = SelectedNode();
  if (!list_.Contains(node)) return;
  // Only a folder with contents needs confirmation; a single favorite or an empty folder is
  // removed at once.
  if (list_.IsFolder(node) && !list_.Children(node).empty() &&
      !prompts_.ask(this, QStringLiteral("提示"),
                    QStringLiteral("您确定要将文件夹\"%1\"及其中内容删除吗？").arg(Shown(list_.Label(node))))) {
    return;
  }
  list_.Remove(node);
}

void CFavTree::ImportFavorites() {
  const QString path = files_.open(
      this, {QStringLiteral("导入收藏夹"), {}, QStringLiteral("xml文件 (*.xml);;所有文件 (*)"), QStringLiteral("xml")});
  if (!path.isEmpty()) ImportFavoritesFrom(path);
}

bool CFavTree::ImportFavoritesFrom(const QString& path) {
  const QString invalid = QStringLiteral("导入文件不是有效收藏夹文件，请您重新导入！");
  const std::filesystem::path file(path.toStdString());
  std::error_code error;
  // The error_code overload returns false for a path that cannot be examined instead of throwing.
  if (!std::filesystem::is_regular_file(file, error)) {
    Warn(QStringLiteral("您指定的导入文件不存在，请重新导入！"));
    Warn(invalid);
    return false;
  }
  model::FavoritesImportFile import;
  model::OpenFavoritesImport(file, import);
  // No tree means the file could not be read as favorites. The list has not been touched at this
  // point.
  if (!import.tree) {
    Warn(invalid);
    return false;
  }
  // Asked only after the file has been opened, so a bad file never costs the user the current
  // favorites.
  const bool keep = prompts_.ask(this, QStringLiteral("提示"), QStringLiteral("您是否要保留当前收藏夹中的内容？"));
  int added = 0;
  list_.Reshape([&] {
    if (!keep) {
      // Loops over a copy of the children, because Remove changes the list's own sequence during
      // the loop.
      for (const model::NodeId node : std::vector<model::NodeId>(list_.Children(model::kTopLevel))) list_.Remove(node);
    }
    added = model::ImportFavorites(import, list_);
  });
  if (added > 0) SaveList();
  return added > 0;
}

void CFavTree::ExportFavorites() {
  const QString path = files_.save(this, {QStringLiteral("导出收藏夹"), QStringLiteral("拓鲁羽帆宝阅读器收藏夹.xml"),
                                          QStringLiteral("xml文件 (*.xml);;所有文件 (*)"), QStringLiteral("xml")});
  if (path.isEmpty()) return;
  // An empty list gets the default folder before writing. It is added to the list itself, not to a
  // copy made for the export.
  if (list_.Empty()) {
    list_.AddFolder(model::kDefaultFavoritesFolder, true);
  }
  model::WriteFavorites(list_, std::filesystem::path(path.toStdString()));
}

model::NodeId CFavTree::DropItem(const QString& title, const QString& link, QPoint point) {
  // An item needs both a title and an address, and the point must lie inside the viewport;
  // otherwise nothing is added and kNoNode is returned.
  if (title.isEmpty() || link.isEmpty() || !viewport()->rect().contains(point)) return model::kNoNode;
  // kNoNode stands for the dragged node, since the item comes from outside this tree. A parent
  // that is no folder is replaced by the top level on the next line.
  const model::NodeId parent = TargetAt(point, model::kNoNode).parent;
  const model::NodeId folder = list_.IsFolder(parent) ? parent : model::kTopLevel;
  const model::NodeId node = list_.AppendFavorite(Stored(title), Stored(link), folder);
  SaveList();
  if (folder != model::kTopLevel) expand(model_.IndexOf(folder));
  return node;
}

void CFavTree::dragEnterEvent(QDragEnterEvent* event) {
  QString title, link;
  // ItemOf serves only as a test here; the texts are read again on the drop.
  if (!picker_ && ItemOf(event->mimeData(), title, link)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CFavTree::dragMoveEvent(QDragMoveEvent* event) {
  QString title, link;
  if (picker_ || !ItemOf(event->mimeData(), title, link)) {
    event->ignore();
    return;
  }
  QTreeView::dragMoveEvent(event);  // auto-scroll and hover expansion
  // The base class may ignore the event because it judges by its own drop rules, so accepting has
  // to come after that call.
  event->acceptProposedAction();
}

void CFavTree::dropEvent(QDropEvent* event) {
  QString title, link;
  if (picker_ || !ItemOf(event->mimeData(), title, link)) {
    event->ignore();
    return;
  }
  // Drop positions are relative to the viewport, as DropItem expects.
  DropItem(title, link, event->position().toPoint());
  event->acceptProposedAction();
}

void CFavTree::contextMenuEvent(QContextMenuEvent* event) {
  if (picker_) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("FavoritesTreeMenu"));
  menu.addAction(QStringLiteral("新建文件夹(&N)..."), this, &CFavTree::NewFolder);
  // Renaming needs a selected node and is greyed out without one, whereas DeleteSelected makes
  // that check itself.
  menu.addAction(QStringLiteral("重命名(&R)"), this, &CFavTree::StartRename)->setEnabled(HasSelectedNode());
  menu.addAction(QStringLiteral("删除(&D)"), this, &CFavTree::DeleteSelected);
  menu.addSeparator();
  menu.addAction(QStringLiteral("导入收藏夹(&I)..."), this, &CFavTree::ImportFavorites);
  menu.addAction(QStringLiteral("导出收藏夹(&E)..."), this, &CFavTree::ExportFavorites);
  menu.exec(event->globalPos());
}

void CFavTree::Warn(const QString& text) { prompts_.warn(this, QStringLiteral("提示"), text); }

}  // namespace lanternix::ui
