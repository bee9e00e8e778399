// The main window's resources: menu 128, toolbars 128 and 136 and the key
// table 128, built over the window's command table. GUI thread only.
#pragma once

#include <QKeySequence>
#include <QMenuBar>
#include <vector>

#include "ui/infra/image_tool_bar.h"

namespace lanternix::ui {

class CommandTable;

struct MainMenus {
  QMenu* file = nullptr;
  QMenu* view = nullptr;
  QMenu* recommended = nullptr;  // "精彩频道(&R)", filled by the recommended channels
  QMenu* help = nullptr;
};

// Fills the menu bar with menu 128; every entry is an action of its command.
MainMenus BuildMainMenu(QMenuBar& bar, CommandTable& commands);

// Toolbar 128 (texts beside the images; image 10 is the stop button's) and the
// hidden toolbar 136.
ToolBarResource MainToolBarResource();
ToolBarResource HiddenToolBarResource();
// Image 3 and 10 of toolbar 128: the update-all and stop buttons.
inline constexpr int kUpdateAllImage = 3;
inline constexpr int kStopUpdatingImage = 10;

struct Accelerator {
  QKeySequence key;
  int command;
};
// Key table 128.
std::vector<Accelerator> MainAccelerators();

}  // namespace lanternix::ui
