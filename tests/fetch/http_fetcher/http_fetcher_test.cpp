// The fetcher against a real local server: accepted and refused statuses, the
// progress reports of known and unknown length, the time limits, the body
// limit, the stop signal, https and the background download.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "fetch/http_fetcher.h"
#include "local_http_server.h"
#include "test_servers.h"

namespace lanternix::fetch {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct ProgressLog : FetchProgress {
  std::vector<int> percents;
  void OnDownloadProgress(int percent) override { percents.push_back(percent); }
};

std::string FeedText(std::size_t size) {
  std::string text = "<rss><channel>";
  for (int i = 0; text.size() < size; ++i) text += "<item><title>" + std::to_string(i) + "</title></item>";
  return text.substr(0, size);
}

class HttpFetcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& server = local_.server();
    server.Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(feed_, "text/xml");
    });
    server.Get("/chunked", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/xml", [this](size_t offset, httplib::DataSink& sink) {
        if (offset >= feed_.size()) {
          sink.done();
          return true;
        }
        return sink.write(feed_.data() + offset, std::min<size_t>(1024, feed_.size() - offset));
      });
    });
    server.Get("/status/(\\d+)", [](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.matches[1]);
      if (response.status != 304) response.set_content("<rss/>", "text/xml");
    });
    server.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/xml", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write("<rss>", 5);
        const auto until = Clock::now() + 10s;
        while (!released_ && Clock::now() < until) std::this_thread::sleep_for(5ms);
        return false;
      });
    });
    server.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(1ull << 40, "text/xml", [](size_t, size_t, httplib::DataSink& sink) {
        return sink.write("<rss>", 5);
      });
    });
    local_.Start();
  }
  void TearDown() override {
    released_ = true;
    local_.Stop();
  }

  HttpFetcher MakeFetcher(FetchLimits limits = {}) {
    return HttpFetcher(stopFlag_, stopEvent_, std::move(limits));
  }

  std::atomic<std::int32_t> stopFlag_{0};
  platform::Event stopEvent_{true, false};
  const std::string feed_ = FeedText(30 * 1024 + 300);
  std::atomic<bool> released_{false};
  testing::LocalHttpServer local_;
  testing::SilentServer silent_;
};

// Pieces are at most 1,024 bytes, so every report moves by at most that share
// of the length, and the last one is 100.
TEST_F(HttpFetcherTest, KnownLengthReportsTheShareReceived) {
  ProgressLog progress;
  std::string text;
  ASSERT_TRUE(MakeFetcher().Fetch(local_.Url("/feed"), text, &progress));
  EXPECT_EQ(text, feed_);
  ASSERT_GE(progress.percents.size(), (feed_.size() + 1023) / 1024);
  EXPECT_EQ(progress.percents.back(), 100);
  const int largestStep = static_cast<int>(1024 * 100 / feed_.size()) + 1;
  int previous = 0;
  for (const int percent : progress.percents) {
    EXPECT_GE(percent, previous);
    EXPECT_LE(percent - previous, largestStep);
    previous = percent;
  }
}

TEST_F(HttpFetcherTest, UnknownLengthAppendsAndCountsFivePercentPerPiece) {
  ProgressLog progress;
  std::string text = "kept:";
  ASSERT_TRUE(MakeFetcher().Fetch(local_.Url("/chunked"), text, &progress));
  EXPECT_EQ(text, "kept:" + feed_);
  ASSERT_GT(progress.percents.size(), 20u);
  for (std::size_t i = 0; i < progress.percents.size(); ++i) {
    EXPECT_EQ(progress.percents[i], std::min<int>(100, 5 * static_cast<int>(i + 1))) << i;
  }
}

TEST_F(HttpFetcherTest, OnlyStatus200And206Succeed) {
  const struct {
    int status;
    bool ok;
  } cases[] = {{200, true}, {206, true}, {304, false}, {404, false}, {500, false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.status);
    std::string text = "before";
    ProgressLog progress;
    const bool ok = MakeFetcher().Fetch(local_.Url("/status/" + std::to_string(row.status)), text, &progress);
    EXPECT_EQ(ok, row.ok);
    // A body of declared length replaces the text; a failure leaves it alone.
    EXPECT_EQ(text, row.ok ? "<rss/>" : "before");
    if (!row.ok) {
      EXPECT_TRUE(progress.percents.empty());
    }
  }
}

TEST_F(HttpFetcherTest, SilentStalledAndOversizedAnswersFail) {
  FetchLimits limits;
  limits.requestTimeout = 300ms;
  limits.stallTimeout = 300ms;
  limits.maxBodyBytes = 1u << 20;
  const struct {
    const char* name;
    std::string url;
  } cases[] = {{"never answers", silent_.Url("/feed")},
               {"stalls", local_.Url("/stall")},
               {"claims a terabyte", local_.Url("/huge")}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::string text;
    const auto started = Clock::now();
    EXPECT_FALSE(MakeFetcher(limits).Fetch(row.url, text));
    EXPECT_LT(Clock::now() - started, 3s);
  }
}

// A connection that closes before the declared length (or before the last
// chunk) has arrived is a failed download, not a success with a cut text.
TEST_F(HttpFetcherTest, BodyCutShortFails) {
  const struct {
    const char* name;
    std::string answer;
  } cases[] = {
      {"shorter than declared", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n<rss><channel>"},
      {"chunks without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n<rss>\r\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    testing::RawAnswerServer raw(row.answer);
    std::string text;
    EXPECT_FALSE(MakeFetcher().Fetch(raw.Url("/feed"), text));
  }
}

TEST_F(HttpFetcherTest, StopEndsThreeWaitingFetchesAtOnce) {
  const HttpFetcher fetcher = MakeFetcher();
  std::vector<int> results(3, -1);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&] {
      std::string text;
      result = fetcher.Fetch(silent_.Url("/feed"), text) ? 1 : 0;
    });
  }
  std::this_thread::sleep_for(300ms);
  const auto stopped = Clock::now();
  stopFlag_ = 1;
  stopEvent_.Set();
  for (auto& thread : threads) thread.join();
  EXPECT_LT(Clock::now() - stopped, 500ms);
  EXPECT_EQ(results, std::vector<int>(3, 0));
}

TEST_F(HttpFetcherTest, HttpsFeedFromALocalTlsServer) {
  const testing::TestCertificate certificate(std::filesystem::path(std::getenv("HOME")) / "tls");
  testing::LocalHttpsServer tls(certificate);
  tls.server().Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(feed_, "text/xml");
  });
  tls.Start();
  FetchLimits limits;
  limits.caFile = certificate.certFile.string();
  std::string text;
  EXPECT_TRUE(MakeFetcher(limits).Fetch(tls.Url("/feed"), text));
  EXPECT_EQ(text, feed_);
}

// Keeps what a background download reported, for the test thread to wait on.
struct ReceiverLog : DownloadReceiver {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> percents;
  std::optional<std::string> done;
  bool failed = false;

  void OnDownloadProgress(int percent) override {
    std::lock_guard<std::mutex> hold(lock);
    percents.push_back(percent);
  }
  void OnDownloadDone(std::string text) override {
    std::lock_guard<std::mutex> hold(lock);
    done = std::move(text);
    changed.notify_all();
  }
  void OnDownloadFailed() override {
    std::lock_guard<std::mutex> hold(lock);
    failed = true;
    changed.notify_all();
  }
  bool WaitForEnd() {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, 10s, [&] { return done || failed; });
  }
};

TEST_F(HttpFetcherTest, BackgroundDownloadClearsTheStopFlagAndReportsItsEnd) {
  stopFlag_ = 1;
  auto good = std::make_shared<ReceiverLog>();
  auto bad = std::make_shared<ReceiverLog>();
  MakeFetcher().StartDownload(local_.Url("/feed"), good);
  MakeFetcher().StartDownload(local_.Url("/status/404"), bad);
  ASSERT_TRUE(good->WaitForEnd());
  ASSERT_TRUE(bad->WaitForEnd());
  std::lock_guard<std::mutex> hold(good->lock);
  EXPECT_EQ(good->done, feed_);
  EXPECT_EQ(good->percents.back(), 100);
  std::lock_guard<std::mutex> holdBad(bad->lock);
  EXPECT_TRUE(bad->failed);
  EXPECT_FALSE(bad->done);
}

}  // namespace
}  // namespace lanternix::fetch
