// A recording update sink, a local feed server and a channel list with its data
// folder, shared by the update engine tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fetch/update_engine.h"
#include "local_http_server.h"
#include "model/channel_list.h"
#include "model/data_file.h"
#include "platform/paths.h"

namespace lanternix::fetch::testing {

using namespace std::chrono_literals;

// Keeps every call as a line ("start 3", "popup 3 2", "recount 3 5/5", ...)
// in the order they came, and the texts and documents they carried. While
// starts are held, a job's start report waits (as behind a busy main window).
class RecordingSink : public UpdateSink {
 public:
  void OnJobStarted(model::NodeId node) override {
    std::unique_lock<std::mutex> hold(lock_);
    AddLocked("start " + std::to_string(node));
    changed_.wait(hold, [&] { return !holdStarts_; });
  }
  void HoldStarts(bool held) {
    std::lock_guard<std::mutex> hold(lock_);
    holdStarts_ = held;
    changed_.notify_all();
  }
  void OnNewItemsForPopup(const std::vector<model::RssItem>& items, model::NodeId node) override {
    Add("popup " + std::to_string(node) + " " + std::to_string(items.size()));
  }
  void OnNewItemsForShown(const std::vector<model::RssItem>& items, model::NodeId node) override {
    Add("shown " + std::to_string(node) + " " + std::to_string(items.size()));
  }
  void OnRecount(model::ItemCounts counts, model::NodeId node) override {
    std::lock_guard<std::mutex> hold(lock_);
    recounts_.emplace_back(node, counts);
    AddLocked("recount " + std::to_string(node) + " " + std::to_string(counts.total) + "/" +
              std::to_string(counts.unread));
  }
  void OnStatusText(const std::string& text) override {
    std::lock_guard<std::mutex> hold(lock_);
    statusTexts_.push_back(text);
    AddLocked("status");
  }
  void OnJobEnded(model::NodeId node) override { Add("end " + std::to_string(node)); }
  void OnAllDone() override { Add("alldone"); }
  void OnRunStateChanged(bool updating) override { Add(updating ? "run on" : "run off"); }

  // Waits for the pool's all-done and ends the run on this thread, as the main
  // window does; then applies the recounts to the list.
  bool FinishRun(UpdateEngine& engine, model::ChannelList& channels, std::chrono::seconds limit = 20s) {
    std::unique_lock<std::mutex> hold(lock_);
    const bool done = changed_.wait_for(hold, limit, [&] { return allDone_ > handledAllDone_; });
    if (!done) return false;
    handledAllDone_ = allDone_;
    auto recounts = std::move(recounts_);
    recounts_.clear();
    hold.unlock();
    engine.EndRun();
    for (const auto& [node, counts] : recounts) RecountNode(channels, node, counts);
    return true;
  }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
  }
  std::vector<std::string> StatusTexts() {
    std::lock_guard<std::mutex> hold(lock_);
    return statusTexts_;
  }
  int Count(const std::string& prefix) {
    std::lock_guard<std::mutex> hold(lock_);
    int count = 0;
    for (const auto& line : lines_) count += line.rfind(prefix, 0) == 0;
    return count;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.clear();
    statusTexts_.clear();
  }

 private:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock_);
    AddLocked(line);
  }
  void AddLocked(const std::string& line) {
    lines_.push_back(line);
    if (line == "alldone") ++allDone_;
    changed_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::vector<std::string> statusTexts_;
  std::vector<std::pair<model::NodeId, model::ItemCounts>> recounts_;
  int allDone_ = 0;
  int handledAllDone_ = 0;
  bool holdStarts_ = false;
};

// An RSS 2.0 feed whose items link to base/0 .. base/(count-1).
inline std::string RssFeed(const std::string& base, int count) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel>"
      "<title>Feed</title><link>" +
      base + "</link>";
  for (int i = 0; i < count; ++i)
    text +=
        "<item><title>Item " + std::to_string(i) + "</title><link>" + base + "/" + std::to_string(i) + "</link></item>";
  return text + "</channel></rss>";
}

// Serves /feed/NAME with the item count set for NAME (5 by default), /bad as
// a text that is no feed, and /slow/NAME after the test opens the gate; counts
// the requests for each path as they arrive.
class FeedServer {
 public:
  FeedServer() {
    server_.server().set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard<std::mutex> hold(lock_);
      ++requests_[request.path];
      gateChanged_.notify_all();
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.server().Get("/feed/(\\w+)", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_content(RssFeed("http://example.invalid/" + request.matches[1].str(), ItemCount(request.matches[1])),
                           "text/xml");
    });
    server_.server().Get("/bad", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body>moved</body></html>", "text/html");
    });
    server_.server().Get("/slow/(\\w+)", [this](const httplib::Request& request, httplib::Response& response) {
      std::unique_lock<std::mutex> hold(lock_);
      gateChanged_.wait_for(hold, 10s, [&] { return gateOpen_; });
      hold.unlock();
      response.set_content(RssFeed("http://example.invalid/" + request.matches[1].str(), 3), "text/xml");
    });
    server_.Start();
  }
  ~FeedServer() {
    OpenGate();
    server_.Stop();
  }

  std::string Url(const std::string& path) const { return server_.Url(path); }
  void SetItemCount(const std::string& name, int count) {
    std::lock_guard<std::mutex> hold(lock_);
    counts_[name] = count;
  }
  // The requests that reached the server, by path.
  std::map<std::string, int> Requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }
  // Waits until `count` requests have arrived in all; false after the limit.
  bool WaitForRequests(int count, std::chrono::seconds limit = 10s) {
    std::unique_lock<std::mutex> hold(lock_);
    return gateChanged_.wait_for(hold, limit, [&] {
      int seen = 0;
      for (const auto& entry : requests_) seen += entry.second;
      return seen >= count;
    });
  }
  void OpenGate() {
    std::lock_guard<std::mutex> hold(lock_);
    gateOpen_ = true;
    gateChanged_.notify_all();
  }

 private:
  int ItemCount(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = counts_.find(name);
    return found == counts_.end() ? 5 : found->second;
  }

  std::mutex lock_;
  std::condition_variable gateChanged_;
  bool gateOpen_ = false;
  std::map<std::string, int> counts_;
  std::map<std::string, int> requests_;
  lanternix::testing::LocalHttpServer server_;
};

// The program folder (with its Data/ folder) in the test's home, a channel list,
// the shared lock and stop signal, and an engine over them.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    const auto folder =
        std::filesystem::path(std::getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder);
    platform::OverrideProgramDirectoryForTesting(folder.string() + "/");
    model::EnsureDataDirectory();
  }
  ~EngineTest() override {
    engine_.Shutdown({});
    platform::OverrideProgramDirectoryForTesting("");
  }
  void SetUp() override { ASSERT_TRUE(engine_.Start()); }

  model::NodeId AddChannel(const std::string& name, const std::string& link, int ttu = 60,
                           model::NodeId parent = model::kTopLevel) {
    model::ChannelInfo record;
    record.name = name;
    record.link = link;
    record.TTU = ttu;
    return channels_.AppendChannel(record, parent);
  }
  const model::ChannelInfo& RecordOf(model::NodeId node) { return channels_.Record(channels_.Payload(node)); }

  FeedServer feeds_;
  model::ChannelList channels_;
  model::DataFileLocks dataFileLock_;
  std::atomic<std::int32_t> stopFlag_{0};
  platform::Event stopEvent_{true, false};
  RecordingSink sink_;
  FetchLimits limits_ = [] {
    FetchLimits limits;
    limits.requestTimeout = 3s;
    return limits;
  }();
  UpdateEngine engine_{UpdateContext{channels_, dataFileLock_, stopFlag_, stopEvent_}, sink_, limits_};
};

}  // namespace lanternix::fetch::testing
