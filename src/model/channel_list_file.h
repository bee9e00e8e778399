// The channel list file config.xml beside the program: <config><tree> with
// <folder name open> and <channel> elements (seven children: name, link,
// AllNewsNum, UnReadNewsNum, Selected, TTU, MaxNewsNum). Names are UTF-8 in the
// file and code-page bytes in memory; links are never converted.
//
// Reading is tolerant: unknown elements are skipped with their contents, missing
// values keep their defaults, an absent or malformed file gives an empty list
// without a message. Writing uses TinyXML's standard printing and the safe
// replace (a read-only file is made writable first). Call on the GUI thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "model/channel_list.h"

namespace lanternix::model {

// ReaderDataFolder() + "config.xml".
std::filesystem::path ChannelListFilePath();

// Builds the list from the file into an empty list.
void LoadChannelList(ChannelList& list, const std::filesystem::path& file = ChannelListFilePath());
// The same from the file's text (used by the file loader and the fuzzer).
void LoadChannelListText(ChannelList& list, std::string_view text);
// Writes the whole tree; false when the file could not be written (the caller
// shows nothing; the old file stays whole).
bool SaveChannelList(const ChannelList& list, const std::filesystem::path& file = ChannelListFilePath());
// The printed document SaveChannelList writes.
std::string PrintChannelList(const ChannelList& list);

}  // namespace lanternix::model
