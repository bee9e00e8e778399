// The add dialog "添加到收藏夹": a name (editable) and an address (read-only)
// put into a folder chosen in a picker copy of the favorites' folders, with
// "新建文件夹" creating a folder both in the chooser and in the favorites.
// "收藏" adds the favorite (which writes favorite.xml) and closes.
//
// GUI thread only; the favorites list outlives the dialog. User errors are
// warnings with the dialog kept open.
#pragma once

#include <QDialog>
#include <map>

#include "model/favorite_list.h"
#include "model/node_tree.h"
#include "ui/tools/prompts.h"

class QLineEdit;

namespace lanternix::ui {

class CFavTree;

class CAddFavoriteDialog : public QDialog {
  Q_OBJECT

 public:
  CAddFavoriteDialog(QWidget* parent, model::FavoriteList& favorites, const QString& name, const QString& address,
                     Prompts prompts = Prompts::MessageBoxes());

  QLineEdit* nameField() const { return name_; }
  QLineEdit* addressField() const { return address_; }
  CFavTree* chooser() const { return chooser_; }
  // The favorites folder a chooser folder stands for (kTopLevel for none).
  model::NodeId Original(model::NodeId chooserFolder) const;

  // "新建文件夹": the dialog, then AddFolder.
  void NewFolder();
  // The folder in both trees, under the selected chooser folder.
  model::NodeId AddFolder(const std::string& name);
  // "收藏".
  void accept() override;

 private:
  void CopyFolders(model::NodeId from, model::NodeId into);

  model::FavoriteList& favorites_;
  Prompts prompts_;
  model::FavoriteList folders_;  // the chooser's copy of the folders
  QLineEdit* name_;
  QLineEdit* address_;
  CFavTree* chooser_;
  std::map<model::NodeId, model::NodeId> originals_;
};

}  // namespace lanternix::ui
