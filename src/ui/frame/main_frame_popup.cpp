// The main window's side of the new-item popup: it creates the popup hidden
// and says what a click on a title does; the wiring feeds it.
#include "app/app_context.h"
#include "platform/codepage.h"
#include "ui/frame/main_frame.h"
#include "ui/infra/code_page_text.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/news_popup.h"
#include "ui/tools/channel_tree.h"

namespace lanternix::ui {

void CMainFrame::CreateNewsPopup() {
  newsPopup_ = new CNewsPopup(this, session_.channels(), context_.settings);
  newsPopup_->SetRestoreMainWindow([this] { tray_.RestoreFromTray(); });
  newsPopup_->SetOpenInNewTab([this](const std::string& link) { browser_->NewWindow(Shown(link), true); });
  // Opened from the popup is read, as opened from the list.
  newsPopup_->SetMarkRead([this](int channel, const std::string& link) { session_.MarkReadByLink(channel, link); });
}

}  // namespace lanternix::ui
