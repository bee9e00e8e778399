// The per-user HTTP cache: a 200 with a validator is kept, the next request is
// conditional, and a 304 to it gives the kept body as a success; damaged
// entries count as absent; the bounds; the merge record.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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
    conditions_.push_back(request.get_header_value("If-None-Match") + request.get_header_value("If-Modified-Since"));
  }
  std::vector<std::string> Conditions() {
    std::lock_guard<std::mutex> hold(lock_);
    return conditions_;
  }

  void CheckMergeRecordOfOneEntry(const std::string& address);

  FetchResult Fetch(const std::string& path, FetchProgress* progress = nullptr) {
    return HttpFetcher(stopFlag_, stopEvent_).Fetch(local_.Url(path), progress);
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
    const FetchResult first = Fetch(row.path);
    ASSERT_TRUE(first.ok);
    EXPECT_FALSE(first.fromCache304);
    ProgressLog progress;
    const FetchResult second = Fetch(row.path, &progress);
    ASSERT_TRUE(second.ok);
    EXPECT_TRUE(second.fromCache304);
    EXPECT_EQ(second.status, 304);
    EXPECT_EQ(second.text, body_);
    EXPECT_EQ(second.contentType, "text/xml") << "kept with the entry";
    EXPECT_EQ(progress.percents, (std::vector<int>{34, 68, 100}));
    const auto conditions = Conditions();
    ASSERT_GE(conditions.size(), 2u);
    EXPECT_EQ(conditions[conditions.size() - 2], "");
    EXPECT_EQ(conditions.back(), row.condition);
  }
}

// An entry that is cut, altered or not ours is refetched without condition.
TEST_F(HttpFetcherCacheTest, DamagedEntriesAreRefetched) {
  ASSERT_TRUE(Fetch("/etag").ok);
  const HttpCache cache;
  const auto entry = cache.EntryPath(local_.Url("/etag"));
  ASSERT_TRUE(std::filesystem::exists(entry));
  EXPECT_EQ(entry.parent_path().parent_path(), platform::ToluCacheFolder());
  EXPECT_EQ(entry.filename().string().find_first_not_of("0123456789abcdef"), std::string::npos);
  std::string good;
  ASSERT_TRUE(platform::ReadWholeFile(entry, good));
  const std::size_t bodyAt = good.find(body_);
  ASSERT_NE(bodyAt, std::string::npos);

  std::string flipped = good;
  flipped[bodyAt + 10] = 'y';
  std::string otherAddress = good;
  otherAddress.replace(otherAddress.find(local_.Url("/etag")), 4, "file");
  const struct {
    const char* name;
    std::string contents;
  } cases[] = {
      {"empty", ""},
      {"cut in the body", good.substr(0, bodyAt + 100)},
      {"end marker missing", good.substr(0, good.size() - 10)},
      {"a byte of the body changed", flipped},
      {"another address", otherAddress},
      {"the old format", "lanternix-http-cache 1\n" + local_.Url("/etag") + "\n\"v1\"\n\n3\nabc"},
      {"an older format", "lanternix-http-cache 2" + good.substr(good.find('\n'))},
      {"the previous format", "lanternix-http-cache 3" + good.substr(good.find('\n'))},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(platform::ReplaceFileContents(entry, row.contents));
    EXPECT_FALSE(cache.Lookup(local_.Url("/etag")));
    const FetchResult again = Fetch("/etag");
    ASSERT_TRUE(again.ok);
    EXPECT_FALSE(again.fromCache304);
    EXPECT_EQ(again.text, body_);
    EXPECT_EQ(Conditions().back(), "");
  }
}

TEST_F(HttpFetcherCacheTest, AnswerWithoutValidatorForgetsTheAddress) {
  const HttpCache cache;
  const std::string address = local_.Url("/plain");
  ASSERT_TRUE(cache.Store(address, CachedAnswer{"\"old\"", "", "stale", ""}));
  const FetchResult result = Fetch("/plain");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.text, body_);
  EXPECT_FALSE(cache.Lookup(address));
  ASSERT_TRUE(Fetch("/plain").ok);
  EXPECT_EQ(Conditions().back(), "");
}

// Entries are written without a flush: a cached download costs no fsync.
TEST_F(HttpFetcherCacheTest, StoringAnEntryIsNotFlushed) {
  const std::uint64_t before = platform::FlushCount();
  ASSERT_TRUE(Fetch("/etag").ok);
  ASSERT_TRUE(Fetch("/etag").fromCache304);
  EXPECT_EQ(platform::FlushCount(), before);
}

TEST_F(HttpFetcherCacheTest, BodiesAboveTheEntryBoundAreNotKeptAndTheTotalIsPrunedOldestFirst) {
  const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "bounded";
  const HttpCache cache(folder, CacheBounds{1000, 3500});
  const std::string body(900, 'b');
  EXPECT_FALSE(cache.Store("http://big/", CachedAnswer{"\"1\"", "", std::string(1001, 'b'), ""}));
  EXPECT_FALSE(cache.Lookup("http://big/"));
  // Each entry takes about 1,100 bytes: the fourth passes the total.
  for (const char* address : {"http://a/", "http://b/", "http://c/"}) {
    ASSERT_TRUE(cache.Store(address, CachedAnswer{"\"1\"", "", body, ""}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(cache.Lookup("http://a/"));  // a use renews the oldest entry
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(cache.Store("http://d/", CachedAnswer{"\"1\"", "", body, ""}));
  EXPECT_TRUE(cache.Lookup("http://a/"));
  EXPECT_FALSE(cache.Lookup("http://b/")) << "the least recently used goes first";
  EXPECT_TRUE(cache.Lookup("http://d/"));
  std::uint64_t total = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) total += item.file_size();
  EXPECT_LE(total, 3500u);
}

// The merge record a lookup of the address gives.
std::optional<RecordedMerge> MergeOf(const HttpCache& cache, const std::string& address) {
  std::optional<RecordedMerge> merge;
  cache.Lookup(address, nullptr, &merge);
  return merge;
}

// Also for an address so long that the entry's header lines need more than
// the first read of them.
TEST_F(HttpFetcherCacheTest, AMergeRecordIsKeptOnlyForTheBodyOfTheEntry) {
  for (const std::string& address : {std::string("http://merged/"), "http://merged/" + std::string(1500, 'a')}) {
    SCOPED_TRACE(address.size());
    CheckMergeRecordOfOneEntry(address);
  }
}

void HttpFetcherCacheTest::CheckMergeRecordOfOneEntry(const std::string& address) {
  const HttpCache cache;
  ASSERT_TRUE(cache.Store(address, CachedAnswer{"\"1\"", "", "the body", ""}));
  EXPECT_FALSE(MergeOf(cache, address)) << "a new entry has no record";
  RecordedMerge record;
  record.record.pathHash = 7;
  record.record.stamp = {1, 2, 3, 4'000'000'123};
  record.record.maxItems = 100;
  record.counts = {60, 7};
  EXPECT_FALSE(cache.RecordMerge(address, "another body", record));
  EXPECT_FALSE(MergeOf(cache, address));
  ASSERT_TRUE(cache.RecordMerge(address, "the body", record));
  EXPECT_EQ(MergeOf(cache, address), record);
  // Written in place: the entry itself stays whole and readable, and its lookup gives the record too.
  std::optional<RecordedMerge> looked;
  const std::optional<CachedAnswer> entry = cache.Lookup(address, nullptr, &looked);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->body, "the body");
  EXPECT_EQ(looked, record);
  // A new body drops the record.
  ASSERT_TRUE(cache.Store(address, CachedAnswer{"\"2\"", "", "the next body", ""}));
  EXPECT_FALSE(MergeOf(cache, address));
}

// The checksum a store or a lookup gives stands for the body: a merge recorded
// with it is the merge of that body, and a checksum of another body is refused.
TEST_F(HttpFetcherCacheTest, AMergeRecordTakesTheChecksumOfTheStoreOrTheLookup) {
  const HttpCache cache;
  const std::string address = "http://checked/";
  std::string stored, other, looked;
  ASSERT_TRUE(cache.Store(address, AnswerView{"\"1\"", "", "the body", ""}, &stored));
  ASSERT_TRUE(cache.Store("http://other/", AnswerView{"\"1\"", "", "another body", ""}, &other));
  ASSERT_EQ(stored.size(), 8u);
  ASSERT_NE(stored, other);
  RecordedMerge record;
  record.record.pathHash = 9;
  record.record.stamp = {1, 2, 3, 4};
  record.record.maxItems = 50;
  EXPECT_FALSE(cache.RecordMerge(address, "the body", record, other));
  EXPECT_FALSE(MergeOf(cache, address));
  ASSERT_TRUE(cache.RecordMerge(address, "the body", record, stored));
  EXPECT_EQ(MergeOf(cache, address), record);
  const std::optional<CachedAnswer> entry = cache.Lookup(address, &looked);
  ASSERT_TRUE(entry);
  EXPECT_EQ(looked, stored);
  EXPECT_TRUE(cache.RecordMerge(address, entry->body, record, looked));
}

}  // namespace
}  // namespace lanternix::fetch
