// OPML, the exchange format of the channel list. Groups are outlines with
// children (title); channels are outlines with an xmlUrl attribute (title,
// text, type "rss", xmlUrl) and, in our own namespace declared on the root,
// the channel's interval and maximum (lanternix:ttu, lanternix:maxSave), which
// other readers ignore; an import takes them when they are valid. Names are UTF-8 in the document unless its
// declaration names another encoding; links are never converted. Neither
// direction touches channel data files. Call on the GUI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "model/channel_list.h"

namespace lanternix::model {

// The program's product name, written as the OPML head title (UTF-8).
inline constexpr const char* kProductNameUtf8 = "拓鲁羽帆宝阅读器";

// Our per-channel attributes and their namespace.
inline constexpr const char* kOpmlNamespace = "urn:x-lanternix:opml:1";
inline constexpr const char* kOpmlIntervalAttribute = "lanternix:ttu";
inline constexpr const char* kOpmlMaximumAttribute = "lanternix:maxSave";
// True for one of kChannelIntervals.
bool IsChannelInterval(std::int32_t minutes);

// Values an imported channel takes from the settings at the time of import,
// unless its outline carries valid values of its own.
struct OpmlImportDefaults {
  std::int32_t TTU = 60;       // setting TTU
  std::int32_t MaxSave = 500;  // setting MaxSave
};

// The OPML document of the whole list (wholeList set) or of one node with its
// subtree.
std::string PrintOpml(const ChannelList& list, NodeId startNode, bool wholeList);
// Writes that document over the file; false when the write failed or the list
// nests too deeply for an import to read it back (the caller reports nothing).
bool WriteOpml(const ChannelList& list, NodeId startNode, bool wholeList, const std::filesystem::path& file);

// Appends the document's outlines under the parent (after its existing
// children); the source is a file path when fromFile is set, else the document
// text. False when the document is not well-formed or lacks <opml><body>, or
// when its outlines would nest the target deeper than config.xml holds; what
// the target held stays.
bool ReadOpml(std::string_view source, bool fromFile, ChannelList& target, NodeId parent,
              const OpmlImportDefaults& defaults);

}  // namespace lanternix::model
