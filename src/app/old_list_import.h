// The take-over of an older installation's channel list (switch getyfbconfig):
// its "config.xml" replaces the program's own one after the user agreed.
// Runs on the GUI thread before any window exists.
#pragma once

namespace lanternix::platform {
class Registry;
}

namespace lanternix::app {

class MessageBoxes;

enum class OldListImport {
  NoOldInstallation,  // no marker, or no channel list in the marked folder: no message
  Declined,           // the user answered No
  Imported,
  Failed,  // the copy failed; the own list is unchanged
};

// Asks, copies and tells the result through the message boxes.
OldListImport ImportOldChannelList(platform::Registry& registry, MessageBoxes& messages);

}  // namespace lanternix::app
