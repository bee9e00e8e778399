// A tray host for window tests: there is no notification area to go to.
#pragma once

#include "app/gui/main_window_host.h"

namespace lanternix::ui {

class NoTray : public app::TrayHost {
 public:
  void MinimizeToTray() override {}
  void RestoreFromTray() override {}
};

}  // namespace lanternix::ui
