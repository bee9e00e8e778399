// The recommended channels as Qt menus: the plain drop-down of the main menu
// entry "精彩频道(&R)" and the coloured drop-down of the toolbar button
// "精彩频道", both built from one RecommendedMenu. Choosing an entry with an
// address reports its command number; the owner opens the address.
//
// The object owns the toolbar menu; the main menu entry stays the frame's and
// only its drop-down's actions are replaced. GUI thread only.
#pragma once

#include <QMenu>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "app/recommended_menu.h"

namespace lanternix::ui {

// A drop-down whose entries may carry a text colour of their own (the
// action's "colour" property); the rest is drawn as every menu is.
class ColouredMenu : public QMenu {
  Q_OBJECT

 public:
  using QMenu::QMenu;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class RecommendedMenus : public QObject {
  Q_OBJECT

 public:
  // onCommand receives the number of the chosen entry (32800 to 33000).
  RecommendedMenus(QMenu* mainMenuEntry, std::function<void(int command)> onCommand, QObject* parent = nullptr);

  // Rebuilds both menus; a missing or unusable menu leaves them as they were.
  bool Build(const std::optional<app::RecommendedMenu>& menu);
  bool BuildFromFile(const std::filesystem::path& file) { return Build(app::LoadRecommendedMenu(file)); }

  QMenu* toolbarMenu() const { return toolbar_.get(); }
  std::optional<std::string> AddressOf(int command) const;

 private:
  void Fill(QMenu* menu, const std::vector<app::RecommendedEntry>& entries, bool coloured);

  QMenu* mainMenu_;
  std::unique_ptr<QMenu> toolbar_;
  std::function<void(int)> onCommand_;
  std::optional<app::RecommendedMenu> menu_;
};

}  // namespace lanternix::ui
