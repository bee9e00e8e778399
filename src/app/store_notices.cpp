/*
 * Drains the store's notices: each TakeNotice hands over one, and the loop ends when none is left.
 */
#include "app/store_notices.h"

#include "platform/codepage.h"

namespace lanternix::app {

void TellStoreTroubles(platform::Registry& store, MessageBoxes& messages) {
  while (const auto notice = store.TakeNotice()) {
    ShowPrompt(messages, MessageIcon::Warning, MessageButtons::Ok, platform::StoreNoticeText(*notice));
  }
}

}  // namespace lanternix::app
