// The address rules of the add-channel wizard and the import dialog: which
// texts count as web addresses, how a typed address is completed, and which
// live channel already has an address. Texts are code-page bytes (addresses
// are ASCII in practice and stored unconverted). Pure functions.
#pragma once

#include <string>
#include <string_view>

#include "model/channel_list.h"

namespace lanternix::ui {

// Begins with "http://" or "https://", exactly these lower-case letters.
bool IsWebAddress(std::string_view text);
// Blanks (space, tab, line breaks) removed at both ends.
std::string TrimBlanks(std::string_view text);
// "http://" put in front unless the text begins with the four letters "http"
// (so https stays, and HTTP in capitals gets the prefix).
std::string CompleteAddress(std::string_view text);
// The table index of a channel not deleted whose link is the text byte for
// byte, or -1.
int FindLiveChannel(const model::ChannelList& list, std::string_view link);

}  // namespace lanternix::ui
