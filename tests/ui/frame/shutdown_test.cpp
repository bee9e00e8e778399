#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_context.h"
#include "fetch/update_engine.h"
#include "frame_panes.h"
#include "local_http_server.h"
#include "model/channel_list_file.h"
#include "model/data_file_locks.h"
#include "model/rss_doc.h"
#include "no_tray.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/infra/image_tool_bar.h"
#include "ui/reading/command_ids.h"

namespace lanternix::ui {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A feed server that keeps every request waiting until the test releases it.
class StallingFeedServer {
 public:
  StallingFeedServer() {
    server_.server().Get(R"(/feed/\d+)", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      const auto until = Clock::now() + std::chrono::seconds(20);
      while (!released_ && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      res.set_content("<rss version=\"2.0\"><channel><title>t</title></channel></rss>", "text/xml");
    });
    server_.Start();
  }
  ~StallingFeedServer() {
    released_ = true;
    server_.Stop();
  }
  std::string Url(int index) const { return server_.Url("/feed/" + std::to_string(index)); }
  std::atomic<int> requests{0};

 private:
  testing::LocalHttpServer server_;
  std::atomic<bool> released_{false};
};

// A program folder of its own with a channel list, and what a window needs.
class MainFrameShutDown : public ::testing::Test {
 protected:
  void TearDown() override { platform::OverrideProgramDirectoryForTesting(""); }

  // The program folder, named for the test, holding channels (name, address).
  void MakeFolder(const std::string& name, const std::vector<std::pair<std::string, std::string>>& channels) {
    folder_ = fs::path(getenv("HOME")) / name;
    fs::create_directories(folder_);
    platform::OverrideProgramDirectoryForTesting(folder_.string() + "/");
    model::ChannelList list;
    for (const auto& [channelName, link] : channels) {
      model::ChannelInfo record;
      record.name = channelName;
      record.link = link;
      list.AppendChannel(record);
    }
    ASSERT_TRUE(model::SaveChannelList(list, folder_ / "config.xml"));
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
    options_.registry = registry_.get();
    options_.withBrowser = false;
  }

  fs::path folder_;
  std::unique_ptr<platform::Registry> registry_;
  app::AppContext context_;
  NoTray tray_;
  FrameOptions options_;
};

TEST_F(MainFrameShutDown, ClosingDuringAnUpdateRunStopsItAndSavesTheChannelList) {
  StallingFeedServer feeds;
  std::vector<std::pair<std::string, std::string>> channels;
  for (int index = 0; index < 6; ++index) channels.emplace_back("channel " + std::to_string(index), feeds.Url(index));
  MakeFolder("shutdown", channels);
  options_.fetchLimits.requestTimeout = std::chrono::seconds(30);
  options_.fetchLimits.stallTimeout = std::chrono::seconds(30);

  CMainFrame frame(context_, tray_, options_);  // UpdateAll is on by default
  frame.show();
  for (int i = 0; i < 200 && feeds.requests < 3; ++i) QTest::qWait(10);
  ASSERT_GE(feeds.requests.load(), 3);
  ASSERT_TRUE(frame.updateEngine()->updating());
  EXPECT_NE(PaneOf<CImageToolBar>(frame, "MainToolBar")->ActionOf(cmd::kStopUpdating), nullptr);
  EXPECT_EQ(PaneOf<CImageToolBar>(frame, "MainToolBar")->ActionOf(cmd::kUpdateAll), nullptr);
  fs::remove(folder_ / "config.xml");

  const auto start = Clock::now();
  frame.close();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_LT(elapsed.count(), 5000);
  EXPECT_TRUE(frame.isShutDown());
  EXPECT_TRUE(frame.isHidden());

  model::ChannelList saved;
  model::LoadChannelList(saved, folder_ / "config.xml");
  EXPECT_EQ(saved.RecordCount(), 6);
}

// A job past its download when the window closes still saves its file while
// the pool stops, and recounts its channel after the window saved the list:
// the saved list holds that count too. The feed is large enough that its
// parse outlasts the close.
TEST_F(MainFrameShutDown, AJobThatSavesWhileTheWindowClosesIsCountedInTheSavedList) {
  std::string feed = "<rss version=\"2.0\"><channel><title>t</title>";
  for (int i = 0; i < 6000; ++i)
    feed += "<item><title>item " + std::to_string(i) + "</title><link>http://example.com/" + std::to_string(i) +
            "</link><description>" + std::string(400, 'x') + "</description></item>";
  feed += "</channel></rss>";
  std::atomic<bool> sent{false};
  testing::LocalHttpServer server;
  server.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(
        feed.size(), "text/xml",
        [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return sink.write(feed.data() + offset, std::min(length, feed.size() - offset));
        },
        [&](bool) { sent = true; });
  });
  server.Start();
  MakeFolder("shutdown-late-save", {{"big", server.Url("/big")}});
  {
    CMainFrame frame(context_, tray_, options_);  // UpdateAll is on by default
    frame.show();
    // Closed once the job holds the whole body: no download is left to cut.
    const auto bodyTaken = [&] {
      const fetch::DownloadAhead::Counts counts = frame.updateEngine()->downloadsAhead();
      return sent && counts.queued == 0 && counts.running == 0 && counts.held == 0;
    };
    for (int i = 0; i < 1000 && !bodyTaken(); ++i) QTest::qWait(2);
    ASSERT_TRUE(bodyTaken());
    frame.close();
  }
  model::ChannelList saved;
  model::LoadChannelList(saved, folder_ / "config.xml");
  ASSERT_EQ(saved.RecordCount(), 1);
  model::DataFileLocks locks;
  model::RssDoc stored;
  ASSERT_EQ(stored.LoadDocument(saved.Record(0).link, saved.Record(0).MaxNewsNum, locks), "");
  EXPECT_EQ(stored.TotalCount(), 500);
  EXPECT_EQ(saved.Record(0).AllNewsNum, stored.TotalCount());
  EXPECT_EQ(saved.Record(0).UnReadNewsNum, stored.UnreadCount());
}

}  // namespace
}  // namespace lanternix::ui
