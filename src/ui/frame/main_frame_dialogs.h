// The management tools as the main window offers them: the add-channel wizard,
// channel properties, the channel list import and export, and the favorites'
// commands, dialogs and drops. WireManagementTools maps their commands once
// the panes exist; the other functions are the entry points that the frame,
// the command line hand-over and the page scripting bridge call.
// GUI thread only.
#pragma once

#include <QString>
#include <string>

namespace lanternix::ui {

class CMainFrame;

void WireManagementTools(CMainFrame& frame);

// The wizard with the address (code-page bytes, possibly empty); true when a
// channel was added.
bool OpenAddChannel(CMainFrame& frame, const std::string& address);
void OpenChannelProperties(CMainFrame& frame);
// "导入频道列表"; with loadDirectory the maker's channel directory loads at once.
void ImportChannel(CMainFrame& frame, bool loadDirectory = false);
void ExportChannels(CMainFrame& frame);
void AddToFavorites(CMainFrame& frame, const QString& title, const QString& link);

}  // namespace lanternix::ui
