// The main window's side of the new-item popup: it creates the popup hidden,
// hands it the engine's new items and the start of each update run, and says
// what a click on a title does.
#include "ui/infra/code_page_text.h"
#include "app/app_context.h"
#include "platform/codepage.h"
#include "ui/frame/frame_update_sink.h"
#include "ui/reading/html_frame.h"
#include "ui/frame/main_frame.h"
#include "ui/reading/news_popup.h"
#include "ui/tools/channel_tree.h"

namespace lanternix::ui {

void CMainFrame::CreateNewsPopup(FrameUpdateHandlers& handlers) {
  newsPopup_ = new CNewsPopup(this, session_.channels(), context_.settings);
  newsPopup_->SetRestoreMainWindow([this] { tray_.RestoreFromTray(); });
  newsPopup_->SetOpenInNewTab([this](const std::string& link) {
    browser_->NewWindow(Shown(link), true);
  });

  handlers.newItemsForPopup = [this](const std::vector<model::RssItem>& items, model::NodeId node) {
    const model::ChannelList& list = session_.channels();
    if (newsPopup_ && list.Contains(node) && !list.IsGroup(node)) {
      newsPopup_->state().AddNews(items, list.Payload(node));
    }
  };
  handlers.runState = [this, runState = std::move(handlers.runState)](bool updating) {
    if (updating && newsPopup_) newsPopup_->state().Enable();
    if (runState) runState(updating);
  };
}

}  // namespace lanternix::ui
