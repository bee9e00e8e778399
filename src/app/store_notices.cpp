#include "app/store_notices.h"

#include "platform/codepage.h"

namespace lanternix::app {

void TellStoreTroubles(platform::Registry& store, MessageBoxes& messages) {
  while (const auto notice = store.TakeNotice()) {
    messages.Show({platform::Utf8ToCodePage("提示"),
                   platform::Utf8ToCodePage(platform::StoreNoticeText(*notice)), MessageIcon::Warning,
                   MessageButtons::Ok});
  }
}

}  // namespace lanternix::app
