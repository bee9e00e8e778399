// CFavTree: the favorites tree of the left tab window, a CTreeViewEx over a
// FavTreeModel of the reading session's favorites. Moving by drag
// and renaming by command are the shared view's. Its own commands (new folder,
// rename, delete, import, export; fav_tree_commands.cpp) sit in its context
// menu; selecting a favorite opens its address through the frame's opener; an
// item row of the list dropped on it becomes a favorite. A picker tree (the add
// dialog's folder chooser, over a list of the dialog's) has none of these and
// never writes the file.
// GUI thread only; the list outlives the tree; file write failures are not
// reported.
#pragma once

#include <functional>

#include "model/favorite_list.h"
#include "ui/tools/fav_tree_model.h"
#include "ui/tools/file_choosers.h"
#include "ui/tools/prompts.h"
#include "ui/tools/tree_view_ex.h"

namespace lanternix::ui {

class CFavTree : public CTreeViewEx {
  Q_OBJECT

 public:
  static constexpr const char* kItemMimeType = "application/x-lanternix-item";

  CFavTree(QWidget* parent, model::FavoriteList& list, Prompts prompts = Prompts::MessageBoxes(),
           FileChoosers files = FileChoosers::Dialogs());

  model::FavoriteList& list() { return list_; }
  const model::FavoriteList& list() const { return list_; }
  FavTreeModel& treeModel() { return model_; }
  // Writes favorite.xml (not for a picker).
  void SaveList();

  void SetPicker(bool picker);
  // Where a selected favorite's address opens (UTF-8).
  void SetOpenLink(std::function<void(const QString& link)> open) { openLink_ = std::move(open); }

  void NewFolder();
  // A folder unique under that parent; the parent is expanded and selected.
  model::NodeId AddFolderHere(const std::string& name);
  void DeleteSelected();
  void ImportFavorites();
  // The steps after the open dialog; false when nothing was imported.
  bool ImportFavoritesFrom(const QString& path);
  void ExportFavorites();
  // An item of the list dropped at a point of the viewport: the favorite is
  // added last under the drop parent and the file written.
  model::NodeId DropItem(const QString& title, const QString& link, QPoint point);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OpenSelected();
  void Warn(const QString& text);

  Prompts prompts_;
  FileChoosers files_;
  std::function<void(const QString&)> openLink_;
  bool picker_ = false;
  model::FavoriteList& list_;
  FavTreeModel model_;
};

}  // namespace lanternix::ui
