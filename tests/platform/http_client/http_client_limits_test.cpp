// The limits of a request: the time until the answer, a stalled body, the body
// size, and the stop signal ending waiting and reading requests at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "collect.h"
#include "local_http_server.h"
#include "platform/http_client.h"
#include "platform/sync.h"
#include "test_servers.h"

namespace lanternix::platform {
namespace {

using namespace std::chrono_literals;
using testing::CollectGet;
using testing::RequestFor;
using Clock = std::chrono::steady_clock;

// A local server whose /stall answer sends a first piece of body and then
// nothing, until the test ends; /huge declares far more than it sends and
// /endless streams without a length.
class HttpClientLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& server = local_.server();
    server.Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/xml", [this](size_t offset, httplib::DataSink& sink) {
        // The provider is called again with the number of bytes sent so far. At offset 0 it sends
        // five bytes; the next call, at offset 5, holds the connection open without sending.
        if (offset == 0) return sink.write("<rss>", 5);
        // An upper bound on the wait, so the handler thread ends even if released_ is not raised.
        const auto until = Clock::now() + 10s;
        while (!released_ && Clock::now() < until) std::this_thread::sleep_for(5ms);
        return false;
      });
    });
    server.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
      // Declares 100 GiB, so the client can refuse from the length alone. Each provider call
      // writes just five bytes.
      response.set_content_provider(100ull << 30, "text/xml",
                                    [](size_t, size_t, httplib::DataSink& sink) { return sink.write("<rss>", 5); });
    });
    server.Get("/endless", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/xml", [](size_t offset, httplib::DataSink& sink) {
        const std::string block(4096, 'x');
        // Ends the stream at 8 MiB, that is after 2048 blocks of 4096 bytes. That is well above
        // the 1 MiB maximum the test sets, yet still finite if the client fails to stop.
        return offset < (8u << 20) && sink.write(block.data(), block.size());
      });
    });
    local_.Start();
  }
  void TearDown() override {
    // Must come before Stop: a handler still inside /stall would otherwise keep its thread busy
    // until its ten seconds are over.
    released_ = true;
    local_.Stop();
  }

  // Atomic because the test thread sets it while server threads poll it.
  std::atomic<bool> released_{false};
  testing::LocalHttpServer local_;
  testing::SilentServer silent_;
};

TEST_F(HttpClientLimitsTest, TimeLimitsEndRequestsThatGetNoAnswerOrStall) {
  // In each case one limit is 300 ms and the other 25 s. Since the request must end within 3 s,
  // only the short limit can have ended it.
  const struct {
    const char* name;
    std::string url;
    std::chrono::milliseconds requestTimeout, stallTimeout;
    const char* bodyBefore;
  } cases[] = {
      {"no answer", silent_.Url("/feed"), 300ms, 25000ms, ""},
      {"stalled body", local_.Url("/stall"), 25000ms, 300ms, "<rss>"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    auto request = RequestFor(row.url);
    request.requestTimeout = row.requestTimeout;
    request.stallTimeout = row.stallTimeout;
    const auto started = Clock::now();
    const auto got = CollectGet(request);
    const auto took = Clock::now() - started;
    EXPECT_EQ(got.result.outcome, HttpOutcome::TimedOut);
    // Body received before the stall is still delivered; the timeout does not take it back.
    EXPECT_EQ(got.body, row.bodyBefore);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 3s);
  }
}

TEST_F(HttpClientLimitsTest, BodiesAboveTheMaximumFail) {
  // /huge is refused from its declared length before a byte of body is delivered. /endless
  // declares none, so the excess shows only while reading, after some body has been passed on.
  const struct {
    const char* path;
    bool bodySeen;
  } cases[] = {{"/huge", false}, {"/endless", true}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    auto request = RequestFor(local_.Url(row.path));
    request.maxBodyBytes = 1u << 20;
    const auto got = CollectGet(request);
    EXPECT_EQ(got.result.outcome, HttpOutcome::TooLarge);
    EXPECT_EQ(!got.body.empty(), row.bodySeen);
    // The piece that would cross the limit must not be delivered in a way that takes the body past
    // 1 MiB.
    EXPECT_LE(got.body.size(), 1u << 20);
  }
}

// Three requests wait for an answer (or for more body) while the stop signal is
// raised; every one of them ends at once.
TEST_F(HttpClientLimitsTest, StopSignalEndsEveryWaitingRequestAtOnce) {
  const struct {
    const char* name;
    bool byFlag;
    bool whileReadingBody;
  } cases[] = {
      {"flag, waiting for the answer", true, false},
      {"event, waiting for the answer", false, false},
      {"event, reading the body", false, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::atomic<std::int32_t> stopFlag{0};
    Event stopEvent(true, false);
    // Sized in full before the first thread starts, so the references the threads write through
    // stay valid and each thread has an element of its own. Starting at Completed makes a missing
    // write fail the check for Stopped.
    std::vector<HttpOutcome> outcomes(3, HttpOutcome::Completed);
    std::vector<std::thread> threads;
    for (auto& outcome : outcomes) {
      threads.emplace_back([&, row] {
        auto request = RequestFor(row.whileReadingBody ? local_.Url("/stall") : silent_.Url("/feed"));
        request.stopFlag = &stopFlag;
        request.stopEvent = &stopEvent;
        outcome = CollectGet(request).result.outcome;
      });
    }
    // Gives the three requests time to connect and reach the wait that the case is about; a signal
    // raised earlier would test something else.
    std::this_thread::sleep_for(300ms);
    const auto stopped = Clock::now();
    if (row.byFlag) {
      stopFlag = 1;
    } else {
      // A single Set has to end all three requests, so it must not be used up by the first waiter.
      stopEvent.Set();
    }
    for (auto& thread : threads) thread.join();
    EXPECT_LT(Clock::now() - stopped, 500ms);
    for (const auto outcome : outcomes) EXPECT_EQ(outcome, HttpOutcome::Stopped);
  }
}

TEST_F(HttpClientLimitsTest, RaisedStopSignalPreventsTheRequest) {
  std::atomic<std::int32_t> stopFlag{1};
  // /endless would deliver body at once, so an empty body shows that the raised flag is looked at
  // before any data is passed on.
  auto request = RequestFor(local_.Url("/endless"));
  request.stopFlag = &stopFlag;
  const auto got = CollectGet(request);
  EXPECT_EQ(got.result.outcome, HttpOutcome::Stopped);
  EXPECT_TRUE(got.body.empty());
}

}  // namespace
}  // namespace lanternix::platform
