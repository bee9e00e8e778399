// The main window's management tools that are not panes: the options dialog,
// the recommended channels menus with the daily check behind them, the
// built-in help page and the maker's fixed pages.
#include <QToolButton>
#include <chrono>

#include "app/command_line.h"
#include "app/daily_check.h"
#include "app/proxy_choice.h"
#include "app/server_settings.h"
#include "fetch/proxy_settings.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/infra/code_page_text.h"
#include "ui/infra/image_tool_bar.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/lanternix_view.h"
#include "ui/reading/res_scheme_handler.h"
#include "ui/tools/config_sheet.h"
#include "ui/tools/recommended_menus.h"

namespace lanternix::ui {
namespace {

struct FixedPage {
  int command;
  const char* path;
};

constexpr FixedPage kFixedPages[] = {
    {cmd::kFeedback, "/yfb/rssguest.html"},
    {cmd::kDemoPage, "/yfb/rss/demo.html"},
    {cmd::kOnlineAnswers, "/browse/get_class.php?fatherid=2135&classifyflag=0"},
};

}  // namespace

void CMainFrame::MapToolCommands() {
  commands_.Map(cmd::kOptions, [this] { OpenOptions(); });
  // A channel of the menu ("rssfeed:", as the built-in menu gives them) goes
  // to the wizard; any other address opens in the browser.
  commands_.MapRange(cmd::kRecommendedFirst, cmd::kRecommendedLast, [this](int command) {
    const auto address = recommended_ ? recommended_->AddressOf(command) : std::nullopt;
    if (!address) return;
    if (address->rfind("rssfeed://", 0) == 0) {
      OpenAddChannelWizard(app::NormaliseNewChannel(*address));
    } else {
      browser_->NavigateUrl(Shown(*address));
    }
  });
  // Help is the program's own page; the maker's pages live on the web site,
  // and without one configured they are off.
  commands_.Map(cmd::kHelpPage, [this] { browser_->NavigateUrl(BuiltInPageUrl(QStringLiteral("help.html"))); });
  for (const FixedPage& page : kFixedPages) {
    const std::string path = page.path;
    commands_.Map(
        page.command,
        [this, path] {
          browser_->NavigateUrl(QString::fromStdString(app::ServerAddress(context_.servers.webSite, path)));
        },
        [this] { return !context_.servers.webSite.empty(); });
  }
}

void CMainFrame::OpenOptions() {
  const std::int32_t boldBefore = context_.settings.UnReadBold;
  CConfigSheet sheet(context_.settings, this);
  const bool accepted = sheet.exec() == QDialog::Accepted;
  // "恢复默认设置" holds even when the dialog was cancelled.
  ApplyPaperSettings();
  if (!accepted) return;
  fetch::ApplyProxy(app::ProxyChoiceOf(context_.settings));
  if (context_.settings.UnReadBold != boldBefore) itemList_->ApplyUnreadBold();
}

void CMainFrame::CreateRecommendedMenus() {
  recommended_ = new RecommendedMenus(
      menus_.recommended, [this](int command) { commands_.Execute(command); }, this);
  recommended_->Build(app::LoadRecommendedMenuOrDefault(app::RecommendedMenuFile()));
  if (auto* button =
          qobject_cast<QToolButton*>(toolbar_->widgetForAction(toolbar_->ActionOf(cmd::kChannelDirectory)))) {
    button->setMenu(recommended_->toolbarMenu());
  }
  connect(&dailyCheckTimer_, &QTimer::timeout, this, &CMainFrame::StartDailyCheck);
  dailyCheckTimer_.start();
  StartDailyCheck();
}

// One run at a time, on a thread of its own; the rebuilt menus come back to
// this thread.
void CMainFrame::StartDailyCheck() {
  if (shutDown_) return;
  if (dailyCheck_.valid()) {
    if (dailyCheck_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    dailyCheck_.get();
  }
  platform::Registry& registry = registry_;
  if (!app::DailyCheckDue(registry, app::LocalDateText(std::chrono::system_clock::now()))) return;
  app::DailyCheckServers servers;
  servers.identityHost = context_.servers.identityHost;
  servers.webHost = context_.servers.webSite;
  servers.recommendHost = context_.servers.recommendHost;
  servers.stopFlag = &dailyCheckStop_;
  dailyCheck_ = std::async(std::launch::async, [this, &registry, servers] {
    const app::DailyCheckOutcome outcome =
        app::RunDailyCheck(registry, servers, app::RecommendedMenuFile(), std::chrono::system_clock::now());
    if (outcome.menuRefreshed) {
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (recommended_) recommended_->BuildFromFile(app::RecommendedMenuFile());
          },
          Qt::QueuedConnection);
    }
  });
}

void CMainFrame::StopDailyCheck() {
  dailyCheckStop_ = 1;
  if (dailyCheck_.valid()) dailyCheck_.wait();
}

}  // namespace lanternix::ui
