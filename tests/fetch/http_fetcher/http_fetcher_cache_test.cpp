// The per-user HTTP cache: a 200 with a validator is kept, the next request is
// conditional, and a 304 to it gives the kept body as a success.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "fetch/http_cache.h"
#include "fetch/http_fetcher.h"
#include "local_http_server.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace lanternix::fetch {
namespace {

struct ProgressLog : FetchProgress {
  std::vector<int> percents;
  void OnDownloadProgress(int percent) override { percents.push_back(percent); }
};

// /etag and /modified answer 304 when the request carries the validator they
// gave; /plain gives none. Every request's conditional headers are recorded.
class HttpFetcherCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& server = local_.server();
    server.Get("/etag", [this](const httplib::Request& request, httplib::Response& response) {
      Record(request);
      if (request.get_header_value("If-None-Match") == "\"v1\"") {
        response.status = 304;
        return;
      }
      response.set_header("ETag", "\"v1\"");
      response.set_content(body_, "text/xml");
    });
    server.Get("/modified", [this](const httplib::Request& request, httplib::Response& response) {
      Record(request);
      if (request.get_header_value("If-Modified-Since") == kStamp) {
        response.status = 304;
        return;
      }
      response.set_header("Last-Modified", kStamp);
      response.set_content(body_, "text/xml");
    });
    server.Get("/plain", [this](const httplib::Request& request, httplib::Response& response) {
      Record(request);
      response.set_content(body_, "text/xml");
    });
    local_.Start();
  }

  void Record(const httplib::Request& request) {
    std::lock_guard<std::mutex> hold(lock_);
    conditions_.push_back(request.get_header_value("If-None-Match") +
                          request.get_header_value("If-Modified-Since"));
  }
  std::vector<std::string> Conditions() {
    std::lock_guard<std::mutex> hold(lock_);
    return conditions_;
  }

  bool Fetch(const std::string& path, std::string& text, FetchProgress* progress = nullptr) {
    return HttpFetcher(stopFlag_, stopEvent_).Fetch(local_.Url(path), text, progress);
  }

  static constexpr const char* kStamp = "Tue, 01 Aug 2023 08:00:00 GMT";
  const std::string body_ = std::string(3000, 'x') + "</rss>";
  std::atomic<std::int32_t> stopFlag_{0};
  platform::Event stopEvent_{true, false};
  std::mutex lock_;
  std::vector<std::string> conditions_;
  testing::LocalHttpServer local_;
};

TEST_F(HttpFetcherCacheTest, ConditionalRequestAnswered304GivesTheKeptBody) {
  const struct {
    const char* path;
    std::string condition;
  } cases[] = {{"/etag", "\"v1\""}, {"/modified", kStamp}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    std::string first, second;
    ASSERT_TRUE(Fetch(row.path, first));
    ProgressLog progress;
    ASSERT_TRUE(Fetch(row.path, second, &progress));
    EXPECT_EQ(second, body_);
    EXPECT_EQ(progress.percents, (std::vector<int>{34, 68, 100}));
    const auto conditions = Conditions();
    ASSERT_GE(conditions.size(), 2u);
    EXPECT_EQ(conditions[conditions.size() - 2], "");
    EXPECT_EQ(conditions.back(), row.condition);
  }
}

TEST_F(HttpFetcherCacheTest, EntriesAreNamedByAHashAndDamagedOnesAreIgnored) {
  std::string text;
  ASSERT_TRUE(Fetch("/etag", text));
  const HttpCache cache;
  const auto entry = cache.EntryPath(local_.Url("/etag"));
  ASSERT_TRUE(std::filesystem::exists(entry));
  EXPECT_EQ(entry.parent_path().parent_path(), platform::ToluCacheFolder());
  EXPECT_EQ(entry.filename().string().find_first_not_of("0123456789abcdef"), std::string::npos);

  const std::string damaged[] = {"", "lanternix-http-cache 1\nother address\n\"v1\"\n\n3\nabc",
                                 "lanternix-http-cache 1\n" + local_.Url("/etag") + "\n\"v1\"\n\n9999\nabc"};
  for (const auto& contents : damaged) {
    SCOPED_TRACE(contents);
    ASSERT_TRUE(platform::ReplaceFileContents(entry, contents));
    std::string again;
    ASSERT_TRUE(Fetch("/etag", again));
    EXPECT_EQ(again, body_);
    EXPECT_EQ(Conditions().back(), "");
  }
}

TEST_F(HttpFetcherCacheTest, AnswerWithoutValidatorForgetsTheAddress) {
  const HttpCache cache;
  const std::string address = local_.Url("/plain");
  ASSERT_TRUE(cache.Store(address, CachedAnswer{"\"old\"", "", "stale"}));
  std::string text;
  ASSERT_TRUE(Fetch("/plain", text));
  EXPECT_EQ(text, body_);
  EXPECT_FALSE(cache.Lookup(address));
  ASSERT_TRUE(Fetch("/plain", text));
  EXPECT_EQ(Conditions().back(), "");
}

}  // namespace
}  // namespace lanternix::fetch
