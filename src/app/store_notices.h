// Tells the user, once, of trouble with the settings store: a damaged store
// moved aside (so defaults such as an empty proxy are in use), or one that
// cannot be written. The reader calls it when its main window is up.
// GUI thread; the boxes are "提示" boxes without an owner window.
#pragma once

#include "app/message_boxes.h"
#include "platform/registry.h"

namespace lanternix::app {

// Shows one box for each kind of trouble the store has not handed over yet.
void TellStoreTroubles(platform::Registry& store, MessageBoxes& messages);

}  // namespace lanternix::app
