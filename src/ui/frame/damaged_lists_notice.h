// What the reader does at start when config.xml or favorite.xml exists but
// could not be read. The damaged file is kept under a time-stamped name before
// anything else is written, and the user is told once, in one "提示" box that
// names the kept files and the backups of the last good lists. When a backup
// exists the box asks whether to restore it: yes copies it back and loads it;
// no (or no backup) frees the damaged file's name, so that the lists start
// empty and save afresh. A file that could not be kept is left where it is,
// and no save writes over it.
//
// GUI thread, once, right after the lists were loaded into their empty trees.
#pragma once

#include <QString>
#include <functional>

#include "model/channel_list.h"
#include "model/favorite_list.h"
#include "model/list_file_safety.h"

namespace lanternix::ui {

struct DamagedListsPrompt {
  // Shows a message.
  std::function<void(const QString& title, const QString& text)> tell;
  // Asks a yes/no question; true for yes.
  std::function<bool(const QString& title, const QString& text)> ask;
};

// The loads' results and the lists they filled; files at their usual places.
void HandleDamagedLists(model::ChannelList& channels, model::ListFileState channelsState,
                        model::FavoriteList& favorites, model::ListFileState favoritesState,
                        const DamagedListsPrompt& prompt);

}  // namespace lanternix::ui
