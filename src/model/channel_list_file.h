// The channel list file config.xml beside the program: <config><tree> with
// <folder name open> and <channel> elements (seven children: name, link,
// AllNewsNum, UnReadNewsNum, Selected, TTU, MaxNewsNum). Names are UTF-8 in the
// file and code-page bytes in memory; links are never converted.
//
// Reading is tolerant: unknown elements are skipped with their contents and
// missing values keep their defaults. A file that exists but cannot be read, is
// not well-formed, nests too deeply or lacks <config><tree> is damaged: the list
// stays empty, the load says so, and no save writes over it. Writing uses
// TinyXML's standard printing and the safe replace (a read-only file is made
// writable first), keeps the replaced file as config.xml.bak and skips a list
// whose text is unchanged. Call on the GUI thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "model/channel_list.h"
#include "model/list_file_safety.h"

namespace lanternix::model {

// ReaderDataFolder() + "config.xml".
std::filesystem::path ChannelListFilePath();

// Builds the list from the file into an empty list and says how the file was
// found (absent and damaged files leave the list empty).
ListFileState LoadChannelList(ChannelList& list, const std::filesystem::path& file = ChannelListFilePath());
// The same from the file's text (used by the file loader and the fuzzer); false
// when the text is damaged (the list is left as it was).
bool LoadChannelListText(ChannelList& list, std::string_view text);
// True when the text is a channel list that loading reads.
bool ChannelListTextReadable(std::string_view text);
// Writes the whole tree; false when the file was not written: the write
// failed, the file on disk is damaged, or the tree nests too deeply to be read
// back. The old file then stays as it was; error (when given) says why.
bool SaveChannelList(const ChannelList& list, const std::filesystem::path& file = ChannelListFilePath(),
                     std::string* error = nullptr);
// The printed document SaveChannelList writes.
std::string PrintChannelList(const ChannelList& list);

}  // namespace lanternix::model
