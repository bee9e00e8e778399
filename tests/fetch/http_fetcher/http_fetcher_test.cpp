// The fetcher against a real local server: accepted and refused statuses, the
// progress reports of known and unknown length, the result's answer details,
// the failure causes (time limits, minimum speed, total deadline, body limit,
// TLS, connection, stop), compressed transfers, connection reuse, https and the
// background download.
#include "fetch/http_fetcher.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "fetch/failure_cause.h"
#include "gzip_text.h"
#include "local_http_server.h"
#include "platform/codepage.h"
#include "test_servers.h"

namespace lanternix::fetch {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Keeps the reports in order of arrival, without a lock. The tests read the list only after Fetch
// has returned. ReceiverLog below is the locked counterpart for background downloads.
struct ProgressLog : FetchProgress {
  std::vector<int> percents;
  void OnDownloadProgress(int percent) override { percents.push_back(percent); }
};

// Numbered items make the text differ along its length, so a lost or swapped piece shows up in a
// comparison. The final cut gives exactly the size asked for, usually in the middle of an item, so
// the text need not be well-formed XML.
std::string FeedText(std::size_t size) {
  std::string text = "<rss><channel>";
  for (int i = 0; text.size() < size; ++i) text += "<item><title>" + std::to_string(i) + "</title></item>";
  return text.substr(0, size);
}

class HttpFetcherTest : public ::testing::Test {
 protected:
  // All routes are registered before the server starts. The handlers run on the server's threads
  // and read the fixture's members, so those must outlive the serving.
  void SetUp() override {
    auto& server = local_.server();
    // A media type the server does not compress, so that its bytes are counted as sent.
    server.Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(feed_, "application/rss+xml");
    });
    server.Get("/chunked", [this](const httplib::Request&, httplib::Response& response) {
      // The provider is called again and again with the count of bytes sent so far. No length is
      // declared: 31,020 bytes go out as 30 pieces of 1,024 and one of 300, then done() sends the
      // closing chunk.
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
      // A 304 has no body by the HTTP standard, so only the other statuses get one. The refused
      // ones get it too, which lets the test see that their text is dropped.
      if (response.status != 304) response.set_content("<rss/>", "text/xml");
    });
    // Sends 5 bytes at once and then nothing, so the client has an answer under way that stops
    // moving. The wait ends when TearDown sets released_, or after 10 s; returning false then
    // breaks off the transfer.
    server.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/xml", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write("<rss>", 5);
        const auto until = Clock::now() + 10s;
        while (!released_ && Clock::now() < until) std::this_thread::sleep_for(5ms);
        return false;
      });
    });
    // One byte every 50 ms: alive, but far below any useful speed.
    server.Get("/drip", [this](const httplib::Request&, httplib::Response& response) {
      // About 20 bytes a second: a 300 ms window sees some 6 bytes, yet no pause is longer than
      // about 50 ms, so this trips the speed limit and not the stall limit.
      response.set_chunked_content_provider("application/rss+xml", [this](size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(50ms);
        return !released_ && sink.write("<", 1);
      });
    });
    // 4 KiB every 50 ms for ever: fast enough, but never done.
    server.Get("/endless", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/rss+xml", [this](size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(50ms);
        const std::string piece(4096, ' ');
        return !released_ && sink.write(piece.data(), piece.size());
      });
    });
    // Mixed case and a quoted charset on purpose: the redirect test expects the fetcher to give
    // these back as text/xml and gb2312.
    server.Get("/typed", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(feed_, "Text/XML; Charset=\"GB2312\"");
    });
    server.Get("/moved", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/typed"); });
    // Answers with the client's own port as the server sees it. Two requests over one connection
    // give the same number, which is how the reuse test counts connections.
    server.Get("/port", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(std::to_string(request.remote_port), "text/plain");
    });
    server.Get("/gzip", [this](const httplib::Request& request, httplib::Response& response) {
      acceptEncoding_ = request.get_header_value("Accept-Encoding");
      // The body is already compressed here and the header set by hand, so the declared length is
      // that of the gzip bytes, not of feed_.
      response.set_header("Content-Encoding", "gzip");
      response.set_content(Gzip(feed_), "text/xml");
    });
    server.Get("/bomb", [this](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Encoding", "gzip");
      response.set_content(GzipBomb(), "text/xml");
    });
    server.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
      // Declares 2^40 bytes, while each call of the provider sends only 5. The claim is thus far
      // above any limit used here, although little data has to move.
      response.set_content_provider(1ull << 40, "text/xml",
                                    [](size_t, size_t, httplib::DataSink& sink) { return sink.write("<rss>", 5); });
    });
    local_.Start();
  }
  void TearDown() override {
    // Released before the stop, so that handlers still waiting in /stall, /drip or /endless give
    // up on their next check. In the other order, Stop could have to wait for /stall to use up its
    // 10 s.
    released_ = true;
    local_.Stop();
  }

  // Every fetcher of a test watches the fixture's one flag and event, so setting those stops all
  // of them together. Without an argument the fetcher runs with the default limits.
  HttpFetcher MakeFetcher(FetchLimits limits = {}) { return HttpFetcher(stopFlag_, stopEvent_, std::move(limits)); }

  static std::string Gzip(const std::string& data) { return lanternix::testing::Gzip(data); }
  // 1 GiB of zeros in about 1 MB of gzip, made once.
  static const std::string& GzipBomb() {
    static const std::string bomb = [] {
      z_stream stream{};
      // Window bits of 15 + 16 make zlib write a gzip header and trailer instead of its own. The
      // zeroed stream selects zlib's default allocators.
      deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
      const std::string zeros(1 << 20, '\0');
      std::string out;
      std::string buffer(1 << 16, '\0');
      // 1,024 blocks of 1 MiB give the 1 GiB, fed from one buffer so that the plain data is never
      // in memory as a whole. Only the last block uses Z_FINISH, which ends the stream and writes
      // the trailer.
      for (int block = 0; block < 1024; ++block) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        const int flush = block == 1023 ? Z_FINISH : Z_NO_FLUSH;
        do {
          stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
          stream.avail_out = static_cast<uInt>(buffer.size());
          deflate(&stream, flush);
          out.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
      }
      deflateEnd(&stream);
      return out;
    }();
    return bomb;
  }

  // Shared by all fetchers of the test and handed to them by MakeFetcher. The servers are declared
  // last and so destroyed first, before the data that their handlers use.
  std::atomic<std::int32_t> stopFlag_{0};
  platform::Event stopEvent_{true, false};
  // 31,020 bytes: not a multiple of 1,024, so the last piece is a short one of 300 bytes.
  const std::string feed_ = FeedText(30 * 1024 + 300);
  std::atomic<bool> released_{false};
  std::string acceptEncoding_;
  testing::LocalHttpServer local_;
  testing::SilentServer silent_;
};

// Pieces are at most 1,024 bytes, so every report moves by at most that share
// of the length, and the last one is 100.
TEST_F(HttpFetcherTest, KnownLengthReportsTheShareReceived) {
  ProgressLog progress;
  const FetchResult result = MakeFetcher().Fetch(local_.Url("/feed"), &progress);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.text, feed_);
  EXPECT_EQ(result.status, 200);
  EXPECT_FALSE(result.fromCache304);
  EXPECT_EQ(result.failure, FetchFailure::None);
  // Pieces of at most 1,024 bytes need at least 31 reports for 31,020 bytes; the division rounds
  // up.
  ASSERT_GE(progress.percents.size(), (feed_.size() + 1023) / 1024);
  EXPECT_EQ(progress.percents.back(), 100);
  // One piece is 102,400 / 31,020 = 3 percent in whole numbers. The added 1 allows for rounding:
  // two neighbouring shares cut to whole percents can differ by 4.
  const int largestStep = static_cast<int>(1024 * 100 / feed_.size()) + 1;
  int previous = 0;
  for (const int percent : progress.percents) {
    EXPECT_GE(percent, previous);
    EXPECT_LE(percent - previous, largestStep);
    previous = percent;
  }
}

TEST_F(HttpFetcherTest, UnknownLengthCountsFivePercentPerPiece) {
  ProgressLog progress;
  const FetchResult result = MakeFetcher().Fetch(local_.Url("/chunked"), &progress);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.text, feed_);
  // The 20th report is the first to reach 100, so more than 20 are needed to see the value held
  // there instead of going on to 105. The feed's 31 pieces give enough.
  ASSERT_GT(progress.percents.size(), 20u);
  for (std::size_t i = 0; i < progress.percents.size(); ++i) {
    EXPECT_EQ(progress.percents[i], std::min<int>(100, 5 * static_cast<int>(i + 1))) << i;
  }
}

// The 304 fails here because the request carried no condition: nothing is kept for this address
// that the answer could stand for.
TEST_F(HttpFetcherTest, OnlyStatus200And206Succeed) {
  const struct {
    int status;
    bool ok;
  } cases[] = {{200, true}, {206, true}, {304, false}, {404, false}, {500, false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.status);
    ProgressLog progress;
    const FetchResult result = MakeFetcher().Fetch(local_.Url("/status/" + std::to_string(row.status)), &progress);
    EXPECT_EQ(result.ok, row.ok);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.text, row.ok ? "<rss/>" : "");
    EXPECT_EQ(result.failure, row.ok ? FetchFailure::None : FetchFailure::HttpStatus);
    if (!row.ok) {
      // A refused status reports no progress at all, even where the server sent a body with it, as
      // for 404 and 500.
      EXPECT_TRUE(progress.percents.empty());
      // The reason the update message gives: check the network and try later.
      EXPECT_EQ(result.message,
                "\xC7\xEB\xB2\xE9\xBF\xB4\xCD\xF8\xC2\xE7\xC1\xAC\xBD\xD3\xC9\xD4\xBA\xF3\xD4\xD9\xCA\xD4\xA1\xA3");
      EXPECT_EQ(result.detail, "HTTP " + std::to_string(row.status));
    }
  }
}

TEST_F(HttpFetcherTest, TheResultCarriesTypeCharsetAndTheAddressAfterRedirects) {
  const FetchResult result = MakeFetcher().Fetch(local_.Url("/moved"));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.contentType, "text/xml");
  EXPECT_EQ(result.charset, "gb2312");
  // The address is the one that gave the body, not the one asked for, and it is absolute although
  // the redirect named only a path.
  EXPECT_EQ(result.finalUrl, local_.Url("/typed"));
  EXPECT_EQ(result.text, feed_);
}

// Each way a download can fail ends soon and names its cause. The limits are
// made short; the defaults are 25 s, 1 KiB in 30 s and 120 s in all.
TEST_F(HttpFetcherTest, FailuresEndInTimeAndNameTheirCause) {
  // Each case must meet its own limit first. For /endless, 4 KiB every 50 ms makes about 64 KiB in
  // 800 ms: above the minimum speed and well below the 1 MiB body limit, so only the total
  // deadline can end it.
  FetchLimits limits;
  limits.requestTimeout = 300ms;
  limits.stallTimeout = 300ms;
  limits.minSpeedWindow = 300ms;
  limits.totalDeadline = 800ms;
  limits.maxBodyBytes = 1u << 20;
  // Listening once yields a port that was free a moment ago; closing the socket leaves nobody
  // behind it, so that a connection is refused at once instead of timing out.
  const int closedPort = [] {
    const testing::LoopbackListener listener = testing::ListenOnLoopback(1);
    ::close(listener.socket);
    return listener.port;
  }();
  const struct {
    const char* name;
    std::string url;
    FetchFailure cause;
  } cases[] = {
      {"never answers", silent_.Url("/feed"), FetchFailure::Timeout},
      {"stalls", local_.Url("/stall"), FetchFailure::Timeout},
      {"drips a byte every 50 ms", local_.Url("/drip"), FetchFailure::TooSlow},
      {"fast but endless", local_.Url("/endless"), FetchFailure::Timeout},
      {"claims a terabyte", local_.Url("/huge"), FetchFailure::TooLarge},
      {"refuses the connection", "http://127.0.0.1:" + std::to_string(closedPort) + "/", FetchFailure::Connection},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto started = Clock::now();
    const FetchResult result = MakeFetcher(limits).Fetch(row.url);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure, row.cause);
    EXPECT_FALSE(result.message.empty());
    EXPECT_TRUE(result.text.empty());
    // The bound leaves room above the 800 ms deadline but stays well below the 10 s for which
    // /stall holds on, so a pass means that the client ended the wait and not the server.
    EXPECT_LT(Clock::now() - started, 3s);
  }
}

TEST_F(HttpFetcherTest, GzipFeedArrivesDecodedWithProgressOfTheWireBytes) {
  ProgressLog progress;
  const FetchResult result = MakeFetcher().Fetch(local_.Url("/gzip"), &progress);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.text, feed_);
  EXPECT_NE(acceptEncoding_.find("gzip"), std::string::npos);
  EXPECT_NE(acceptEncoding_.find("deflate"), std::string::npos);
  ASSERT_FALSE(progress.percents.empty());
  // The share is taken of the compressed length the server declared. Decoded bytes counted against
  // that length would pass 100 long before the end.
  EXPECT_EQ(progress.percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
}

// The cap counts decoded bytes: a 1 GiB bomb of 1 MB stops at 64 MiB.
TEST_F(HttpFetcherTest, GzipBombFailsAsTooLargeWithinTheCap) {
  // Builds the bomb before the clock starts: compressing 1 GiB takes time that must not count
  // towards the 10 s. The handler then finds it ready.
  GzipBomb();
  const auto started = Clock::now();
  const FetchResult result = MakeFetcher().Fetch(local_.Url("/bomb"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.failure, FetchFailure::TooLarge);
  EXPECT_TRUE(result.text.empty());
  EXPECT_LT(Clock::now() - started, 10s);
}

// With reuse (as the update workers fetch), a thread's fetches to one server
// share one connection; without it each one has its own. The fetches run on a
// thread of their own, whose end closes its connections.
TEST_F(HttpFetcherTest, FetchesOfAThreadShareOneConnectionWhenReuseIsOn) {
  for (const bool reuse : {true, false}) {
    SCOPED_TRACE(reuse);
    FetchLimits limits;
    limits.reuseConnections = reuse;
    std::set<std::string> ports;
    // Joined before the ports are counted, so the set needs no lock, and the second round cannot
    // pick up a connection left by the first.
    std::thread([&] {
      const HttpFetcher fetcher = MakeFetcher(limits);
      for (int i = 0; i < 3; ++i) {
        const FetchResult result = fetcher.Fetch(local_.Url("/port"));
        if (result.ok) ports.insert(result.text);
      }
    }).join();
    // Three fetches show one port when they share a connection. Without reuse, a failed fetch
    // would add no port and leave fewer than 3.
    EXPECT_EQ(ports.size(), reuse ? 1u : 3u);
  }
}

// A body cut short (before the declared length or the last chunk) is a failed
// download, not a success with a cut text.
TEST_F(HttpFetcherTest, BodyCutShortFails) {
  // The first answer declares 5,000 bytes and sends 14. The second sends one whole chunk of 5
  // bytes but not the zero-length chunk that ends a chunked body.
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
    const FetchResult result = MakeFetcher().Fetch(raw.Url("/feed"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.text.empty());
  }
}

TEST_F(HttpFetcherTest, StopEndsThreeWaitingFetchesAtOnce) {
  const HttpFetcher fetcher = MakeFetcher();
  // Sized before the threads start, so the references they hold stay valid. Each thread writes its
  // own element, and the joins come before the comparison.
  std::vector<FetchFailure> causes(3, FetchFailure::None);
  std::vector<std::thread> threads;
  for (auto& cause : causes) {
    threads.emplace_back([&] { cause = fetcher.Fetch(silent_.Url("/feed")).failure; });
  }
  // Gives all three fetches time to send their request and wait for the silent server, so that the
  // stop meets them in the middle of waiting.
  std::this_thread::sleep_for(300ms);
  const auto stopped = Clock::now();
  // The flag goes first, so that a fetch woken by the event already finds it set.
  stopFlag_ = 1;
  stopEvent_.Set();
  for (auto& thread : threads) thread.join();
  // The default request limit is 25 s, so ending within 500 ms can only come from the stop.
  EXPECT_LT(Clock::now() - stopped, 500ms);
  EXPECT_EQ(causes, std::vector<FetchFailure>(3, FetchFailure::Cancelled));
}

TEST_F(HttpFetcherTest, HttpsFeedFromALocalTlsServerAndAnUntrustedOne) {
  const testing::TestCertificate certificate(std::filesystem::path(std::getenv("HOME")) / "tls");
  testing::LocalHttpsServer tls(certificate);
  tls.server().Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(feed_, "text/xml");
  });
  tls.Start();
  FetchLimits limits;
  // The test certificate is named as the trusted one for this fetcher only. The second fetch uses
  // the default limits, does not know it, and must fail in the TLS handshake, not later with a
  // status.
  limits.caFile = certificate.certFile.string();
  const FetchResult trusted = MakeFetcher(limits).Fetch(tls.Url("/feed"));
  EXPECT_TRUE(trusted.ok);
  EXPECT_EQ(trusted.text, feed_);
  const FetchResult untrusted = MakeFetcher().Fetch(tls.Url("/feed"));
  EXPECT_FALSE(untrusted.ok);
  EXPECT_EQ(untrusted.failure, FetchFailure::Tls);
}

// The update message names what went wrong after its network advice.
TEST_F(HttpFetcherTest, EachFailureNamesItsCauseForTheUpdateMessage) {
  const testing::TestCertificate certificate(std::filesystem::path(std::getenv("HOME")) / "tls-cause");
  testing::LocalHttpsServer tls(certificate);
  tls.server().Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(feed_, "text/xml");
  });
  tls.Start();
  // Only the silent server's case waits for the time limit; the others keep
  // the default, so that a slow machine's TLS handshake is not taken for one.
  const struct {
    const char* name;
    std::string url;
    std::chrono::milliseconds requestTimeout;
    const char* cause;  // UTF-8
  } cases[] = {
      {"missing page", local_.Url("/status/404"), 25s, "(HTTP 404)"},
      {"server error", local_.Url("/status/500"), 25s, "(HTTP 500)"},
      {"untrusted certificate", tls.Url("/feed"), 25s, "(证书无效)"},
      {"no answer in time", silent_.Url("/feed"), 300ms, "(连接超时)"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    FetchLimits limits;
    limits.requestTimeout = row.requestTimeout;
    const FetchResult result = MakeFetcher(limits).Fetch(row.url);
    ASSERT_FALSE(result.ok);
    // The cause text is in the program's code page, while the literals in the table are UTF-8, so
    // it is converted before the comparison.
    EXPECT_EQ(platform::CodePageToUtf8(FailureCauseText(result)), row.cause);
  }
  // Made by hand, so that the test does not depend on how the machine's resolver treats an unknown
  // name. A result without a failure gives an empty text, so nothing is added to the message.
  FetchResult resolution;
  resolution.failure = FetchFailure::NameResolution;
  EXPECT_EQ(platform::CodePageToUtf8(FailureCauseText(resolution)), "(无法解析主机名)");
  EXPECT_EQ(FailureCauseText(FetchResult{}), "");
}

// Keeps what a background download reported, for the test thread to wait on.
struct ReceiverLog : DownloadReceiver {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> percents;
  std::optional<FetchResult> result;

  // Does not notify: the only waiter looks for the result, not for progress.
  void OnDownloadProgress(int percent) override {
    std::lock_guard<std::mutex> hold(lock);
    percents.push_back(percent);
  }
  void OnDownloadFinished(FetchResult finished) override {
    std::lock_guard<std::mutex> hold(lock);
    result = std::move(finished);
    changed.notify_all();
  }
  bool WaitForEnd() {
    std::unique_lock<std::mutex> hold(lock);
    // The condition is checked before waiting, so a download that finished earlier is not missed.
    // After 10 s without a result this gives false and the test fails instead of hanging.
    return changed.wait_for(hold, 10s, [&] { return result.has_value(); });
  }
};

TEST_F(HttpFetcherTest, BackgroundDownloadClearsTheStopFlagAndReportsItsResult) {
  // A stop left over from before: if StartDownload did not clear it, the good download would end
  // as cancelled.
  stopFlag_ = 1;
  auto good = std::make_shared<ReceiverLog>();
  auto bad = std::make_shared<ReceiverLog>();
  // The fetcher is a temporary that is gone after this statement, while the download goes on. The
  // flag and the event it was made with belong to the fixture and stay.
  MakeFetcher().StartDownload(local_.Url("/feed"), good);
  MakeFetcher().StartDownload(local_.Url("/status/404"), bad);
  ASSERT_TRUE(good->WaitForEnd());
  ASSERT_TRUE(bad->WaitForEnd());
  // Held to the end of the test, since the result and the percents are read directly from here on.
  std::lock_guard<std::mutex> hold(good->lock);
  EXPECT_TRUE(good->result->ok);
  EXPECT_EQ(good->result->text, feed_);
  EXPECT_EQ(good->percents.back(), 100);
  std::lock_guard<std::mutex> holdBad(bad->lock);
  EXPECT_FALSE(bad->result->ok);
  EXPECT_EQ(bad->result->failure, FetchFailure::HttpStatus);
  EXPECT_EQ(bad->result->status, 404);
}

}  // namespace
}  // namespace lanternix::fetch
