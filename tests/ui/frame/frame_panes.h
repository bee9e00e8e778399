// The window's panes as the tests reach them: by type (and object name where
// several of a type exist), as a user's tool would find them.
#pragma once

#include <QObject>

#include "ui/frame/main_frame.h"
#include "ui/frame/main_status_bar.h"
#include "ui/infra/bi_splitter_wnd.h"
#include "ui/infra/image_tool_bar.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/lanternix_view.h"
#include "ui/reading/tab_wnd.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/fav_tree.h"

namespace lanternix::ui {

template <class Pane>
Pane* PaneOf(const QObject& frame, const char* name = nullptr) {
  return name ? frame.findChild<Pane*>(QString::fromLatin1(name)) : frame.findChild<Pane*>();
}
template <class Pane>
Pane* PaneOf(const QObject* frame, const char* name = nullptr) {
  return PaneOf<Pane>(*frame, name);
}

}  // namespace lanternix::ui
