/*
 * Builds two menus from one list of recommended entries and paints the toolbar's one with text
 * colours per entry. Build stores the menu and fills both through the recursive Fill, which ties
 * entries with a non-zero command to the callback and, for the toolbar, leaves the colour as a
 * property on the action. ColouredMenu reads that property when it paints, and AddressOf later
 * looks a reported command up in the stored menu.
 */
#include "ui/tools/recommended_menus.h"

#include <QAction>
#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>

#include "ui/infra/code_page_text.h"

namespace lanternix::ui {
namespace {

// 0x00BBGGRR: the lowest byte is red.
QColor ColourOf(std::uint32_t value) {
  // For example 0x00FF8000 gives red 0, green 128 and blue 255; the top byte is ignored.
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

constexpr const char* kColourProperty = "colour";

}  // namespace

// Repeats the menu's drawing step by step, because the text colour has to be changed in the style
// option of a single entry: background first, then the entries, the frame last.
void ColouredMenu::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  QStyleOptionMenuItem background;
  background.initFrom(this);
  background.state = QStyle::State_None;
  background.checkType = QStyleOptionMenuItem::NotCheckable;
  background.menuItemType = QStyleOptionMenuItem::EmptyArea;
  background.rect = rect();
  style()->drawPrimitive(QStyle::PE_PanelMenu, &background, &painter, this);
  style()->drawControl(QStyle::CE_MenuEmptyArea, &background, &painter, this);
  for (QAction* action : actions()) {
    const QRect area = actionGeometry(action);
    if (!action->isVisible() || !event->rect().intersects(area)) continue;
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    option.rect = area;
    const QVariant colour = action->property(kColourProperty);
    // A selected entry keeps the style's own colours, so that its text suits the highlight. Three
    // roles are set because styles differ in the one they use for menu text.
    if (colour.isValid() && !(option.state & QStyle::State_Selected)) {
      for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
        option.palette.setColor(role, colour.value<QColor>());
    }
    style()->drawControl(QStyle::CE_MenuItem, &option, &painter, this);
  }
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.rect = rect();
  frame.lineWidth = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this);
  style()->drawPrimitive(QStyle::PE_FrameMenu, &frame, &painter, this);
}

RecommendedMenus::RecommendedMenus(QMenu* mainMenuEntry, std::function<void(int)> onCommand, QObject* parent)
    : QObject(parent),
      mainMenu_(mainMenuEntry),
      toolbar_(std::make_unique<ColouredMenu>()),
      onCommand_(std::move(onCommand)) {
  toolbar_->setObjectName(QStringLiteral("recommendedToolbarMenu"));
  toolbar_->setToolTipsVisible(true);
}

bool RecommendedMenus::Build(const std::optional<app::RecommendedMenu>& menu) {
  if (!menu) return false;
  // Kept for AddressOf, so that the commands in the new menus and the lookup come from the same
  // data.
  menu_ = menu;
  if (mainMenu_) {
    mainMenu_->clear();
    Fill(mainMenu_, menu->entries, false);
  }
  toolbar_->clear();
  Fill(toolbar_.get(), menu->entries, true);
  return true;
}

std::optional<std::string> RecommendedMenus::AddressOf(int command) const {
  return menu_ ? menu_->AddressOf(command) : std::nullopt;
}

// Colours show only in the toolbar's drop-down, as the entries' text colour.
void RecommendedMenus::Fill(QMenu* menu, const std::vector<app::RecommendedEntry>& entries, bool coloured) {
  for (const app::RecommendedEntry& entry : entries) {
    if (entry.kind == app::RecommendedEntry::Kind::Separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (entry.kind == app::RecommendedEntry::Kind::Submenu) {
      QMenu* sub = coloured ? new ColouredMenu(Shown(entry.name), menu) : new QMenu(Shown(entry.name), menu);
      menu->addMenu(sub);
      Fill(sub, entry.children, coloured);
      action = sub->menuAction();
      // A submenu's title only opens it, so a submenu with a command of its own gets an extra
      // entry of the same name below its children.
      if (entry.command != 0) {
        sub->addSeparator();
        QAction* open = sub->addAction(Shown(entry.name));
        const int command = entry.command;
        connect(open, &QAction::triggered, this, [this, command] { onCommand_(command); });
      }
    } else {
      action = menu->addAction(Shown(entry.name));
      if (entry.command != 0) {
        const int command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { onCommand_(command); });
      }
    }
    action->setData(entry.command);
    if (coloured && entry.color) action->setProperty(kColourProperty, ColourOf(*entry.color));
  }
}

}  // namespace lanternix::ui
