/*
 * Lets the user file an address in the favorites under a chosen folder. The chooser works on its
 * own list, filled with the folders only, and a map leads from each chooser folder back to the
 * favorites folder it stands for. Creating a folder changes both lists and the map together;
 * accepting translates the selection through the map and adds the favorite there. Any code that
 * adds a folder to the chooser must also add its map entry.
 */
#include "ui/tools/add_favorite_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/favorites_file.h"
#include "ui/infra/code_page_text.h"
#include "ui/tools/fav_tree.h"
#include "ui/tools/new_folder_dialog.h"

namespace lanternix::ui {
// The chooser is built from folders_ and prompts_, so both must be declared before it in the
// class: members are initialised in declaration order, whatever the order written here.
CAddFavoriteDialog::CAddFavoriteDialog(QWidget* parent, model::FavoriteList& favorites, const QString& name,
                                       const QString& address, Prompts prompts)
    : QDialog(parent),
      favorites_(favorites),
      prompts_(std::move(prompts)),
      name_(new QLineEdit(name, this)),
      address_(new QLineEdit(address, this)),
      chooser_(new CFavTree(this, folders_, prompts_)) {
  setObjectName(QStringLiteral("AddFavoriteDialog"));
  setWindowTitle(QStringLiteral("添加到收藏夹"));
  address_->setReadOnly(true);
  chooser_->setObjectName(QStringLiteral("FolderChooser"));
  chooser_->SetPicker(true);
  chooser_->setRootIsDecorated(true);
  chooser_->setMouseTracking(true);
  folders_.Reshape([this] { CopyFolders(model::kTopLevel, model::kTopLevel); });

  auto* add = new QPushButton(QStringLiteral("收藏"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  auto* folder = new QPushButton(QStringLiteral("新建文件夹"), this);
  // Enter in the name field therefore triggers "收藏".
  add->setDefault(true);
  connect(add, &QPushButton::clicked, this, &CAddFavoriteDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CAddFavoriteDialog::reject);
  connect(folder, &QPushButton::clicked, this, &CAddFavoriteDialog::NewFolder);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("名称"), name_);
  form->addRow(QStringLiteral("地址"), address_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(folder);
  buttons->addStretch(1);
  buttons->addWidget(add);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("把该内容添加到您的阅读器收藏夹中。"), this));
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("添加到"), this));
  layout->addWidget(chooser_, 1);
  layout->addLayout(buttons);
}

// Walks the favorites depth first. Each folder is copied before its subfolders, because they need
// the copy's node as their parent; entries that are not folders are left out.
void CAddFavoriteDialog::CopyFolders(model::NodeId from, model::NodeId into) {
  const model::FavoriteList& source = favorites_;
  for (model::NodeId node : source.Children(from)) {
    if (!source.IsFolder(node)) continue;
    const model::NodeId copy = chooser_->list().AddFolder(source.Label(node), false, into);
    chooser_->list().SetOpen(copy, source.IsOpen(node));
    // The key is the chooser's node and the value the favorites' node; the two lists number their
    // nodes separately, so one must not be used in place of the other.
    originals_[copy] = node;
    CopyFolders(node, copy);
  }
}

// A node without a map entry, or one whose favorites node is not a folder now, resolves to the top
// level, so callers get a usable parent in either case.
model::NodeId CAddFavoriteDialog::Original(model::NodeId chooserFolder) const {
  const auto found = originals_.find(chooserFolder);
  return found == originals_.end() || !favorites_.IsFolder(found->second) ? model::kTopLevel : found->second;
}

void CAddFavoriteDialog::NewFolder() {
  CNewFolderDialog dialog(this, prompts_);
  if (dialog.exec() != QDialog::Accepted) return;
  chooser_->setFocus(Qt::OtherFocusReason);
  AddFolder(Stored(dialog.name()));
}

model::NodeId CAddFavoriteDialog::AddFolder(const std::string& name) {
  // With no folder selected, the new one goes to the top level of both lists.
  const model::NodeId chooserParent =
      chooser_->list().IsFolder(chooser_->SelectedNode()) ? chooser_->SelectedNode() : model::kTopLevel;
  const model::NodeId parent = Original(chooserParent);
  // The favorites change at once, so cancelling the dialog afterwards does not take the folder
  // back.
  const model::NodeId folder = favorites_.AddFolder(name, true, parent);
  const model::NodeId copy = folders_.AddFolder(name, true, chooserParent);
  // Without this entry Original would return the top level for the new folder, and a favorite
  // meant for it would land there.
  originals_[copy] = folder;
  if (chooserParent != model::kTopLevel) chooser_->expand(chooser_->treeModel().IndexOf(chooserParent));
  return copy;
}

void CAddFavoriteDialog::accept() {
  const auto refuse = [this](const QString& text) { prompts_.warn(this, QStringLiteral("提示"), text); };
  // Both checks return before QDialog::accept is reached, which is what keeps the dialog open.
  if (name_->text().isEmpty()) {
    refuse(QStringLiteral("请输入名称"));
    return;
  }
  if (address_->text().isEmpty()) {
    refuse(QStringLiteral("请输入地址"));
    return;
  }
  chooser_->setFocus(Qt::OtherFocusReason);
  // The selection is a chooser node and has to be translated before it is used on the favorites.
  const model::NodeId folder = Original(chooser_->SelectedNode());
  model::AddFavorite(favorites_, Stored(name_->text()), Stored(address_->text()), folder, model::kInsertLast);
  // The folder opens in the favorites tree to show the new favorite.
  if (folder != model::kTopLevel) favorites_.SetOpen(folder, true);
  QDialog::accept();
}

}  // namespace lanternix::ui
