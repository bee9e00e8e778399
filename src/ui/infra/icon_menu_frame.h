// CIconMenuFrame: the base of the main window that puts each command's toolbar
// image beside the menu entries of the same command number, in the normal,
// hot (selected) and disabled forms of the toolbar's image lists, at the size
// of the first toolbar's images (entries are at least as tall). Entries whose
// command no toolbar has get no image; Qt keeps their text aligned with the
// others.
//
// The derived frame fills the toolbar list and installs its menus. GUI thread
// only.
#pragma once

#include <QMainWindow>
#include <QMenu>
#include <memory>
#include <vector>

namespace lanternix::ui {

class CImageToolBar;

class CIconMenuFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CIconMenuFrame(QWidget* parent = nullptr);
  ~CIconMenuFrame() override;

  void AddMenuToolBar(CImageToolBar* toolbar) { toolbars_.push_back(toolbar); }
  int toolbarCount() const { return static_cast<int>(toolbars_.size()); }
  bool menuImages() const { return menuImages_; }
  void SetMenuImages(bool on) { menuImages_ = on; }
  static constexpr int kImageMargin = 3;

  // Gives the menu (and its submenus, when they open) the toolbar images each
  // time it opens.
  void InstallMenuImages(QMenu* menu);
  // Sets the images of one popup now.
  void ApplyMenuImages(QMenu* menu) const;
  // The image of the command in the first toolbar that has it (null icon: none).
  QIcon MenuImageOf(int command) const;
  // The first toolbar's image size; empty without toolbars or with images off.
  QSize MenuImageSize() const;

 private:
  class MenuImageStyle;

  std::vector<CImageToolBar*> toolbars_;
  std::unique_ptr<MenuImageStyle> menuStyle_;
  bool menuImages_ = true;
};

}  // namespace lanternix::ui
