// The proxy choice of the settings, carried to a local forward proxy, and the
// desktop's browser proxy read from http_proxy.
#include "fetch/proxy_settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "fetch/http_fetcher.h"
#include "local_http_server.h"
#include "platform/http_client.h"

namespace lanternix::fetch {
namespace {

// Proxy text is parsed into host and port, and proxy choices are then tried out with real fetches
// between two local servers, one playing the proxy and one the origin. Their different bodies tell
// which way a request went, and the proxy's handler notes the target and credentials it saw.
// ApplyProxy and http_proxy both act on the whole process, so a test that sets them must also put
// them back.
TEST(ReadBrowserProxyTest, TakesHostAndPortOfTheHttpProxyValue) {
  const struct {
    const char* value;
    const char* server;
    const char* port;
  } cases[] = {
      {"proxy:8080", "proxy", "8080"},
      {"http://proxy.lan:3128/", "proxy.lan", "3128"},
      {"http://user:pw@10.1.2.3:8000", "10.1.2.3", "8000"},
      {"http://proxy.lan", "proxy.lan", "80"},
      {"http://[fd00::1]:3128", "[fd00::1]", "3128"},
      {"socks5://proxy:1080", "", ""},
      {"", "", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.value);
    const BrowserProxy proxy = ParseBrowserProxy(row.value);
    EXPECT_EQ(proxy.server, row.server);
    EXPECT_EQ(proxy.port, row.port);
  }
  // Cleared first, since the environment of the test run may already hold a value.
  unsetenv("http_proxy");
  EXPECT_EQ(ReadBrowserProxy().server, "");
  setenv("http_proxy", "http://proxy:8080/", 1);
  EXPECT_EQ(ReadBrowserProxy().server, "proxy");
  EXPECT_EQ(ReadBrowserProxy().port, "8080");
  unsetenv("http_proxy");
}

class ApplyProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A client names the full address to a forward proxy, so the handler takes any path rather
    // than /feed alone.
    proxy_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> hold(lock_);
      proxied_ = request.target;
      authorization_ = request.get_header_value("Proxy-Authorization");
      response.set_content("<rss>proxy</rss>", "text/xml");
    });
    proxy_.Start();
    origin_.server().Get("/feed", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<rss>origin</rss>", "text/xml");
    });
    origin_.Start();
  }
  void TearDown() override {
    // Runs even when an ASSERT ended the test early, so no later test is sent through a proxy that
    // is gone.
    ApplyProxy(ProxyChoice{});
    unsetenv("http_proxy");
  }

  std::atomic<std::int32_t> stopFlag_{0};
  platform::Event stopEvent_{true, false};
  std::mutex lock_;
  std::string proxied_;
  std::string authorization_;
  testing::LocalHttpServer proxy_;
  testing::LocalHttpServer origin_;
};

TEST_F(ApplyProxyTest, EachProxyTypeReachesTheFeedTheWayItSays) {
  const std::string port = std::to_string(proxy_.port());
  setenv("http_proxy", ("http://127.0.0.1:" + port).c_str(), 1);
  // Type 0 goes direct, 1 takes the address from http_proxy and ignores the fields of the choice,
  // 2 uses the fields, and 7 stands for values outside these, which go direct. A password without
  // a user sends no credentials.
  const struct {
    const char* name;
    ProxyChoice choice;
    const char* body;
    const char* authorization;
  } cases[] = {
      {"direct", {0, "127.0.0.1", port, "u", "p"}, "<rss>origin</rss>", ""},
      {"browser", {1, "ignored", "1", "u", "p"}, "<rss>proxy</rss>", ""},
      {"manual", {2, "127.0.0.1", port, "reader", "s3cret"}, "<rss>proxy</rss>", "Basic cmVhZGVyOnMzY3JldA=="},
      {"manual without user", {2, "127.0.0.1", port, "", "s3cret"}, "<rss>proxy</rss>", ""},
      {"manual without server", {2, "", port, "reader", "s3cret"}, "<rss>origin</rss>", ""},
      {"unknown type", {7, "127.0.0.1", port, "", ""}, "<rss>origin</rss>", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    {
      // The lock is given up before Fetch: the handler takes it too, and a fetch waiting for a
      // handler that waits for this thread would never end.
      std::lock_guard<std::mutex> hold(lock_);
      proxied_.clear();
      authorization_.clear();
    }
    ApplyProxy(row.choice);
    const FetchResult result = HttpFetcher(stopFlag_, stopEvent_).Fetch(origin_.Url("/feed"));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.text, row.body);
    std::lock_guard<std::mutex> hold(lock_);
    EXPECT_EQ(proxied_.empty(), std::string(row.body) == "<rss>origin</rss>");
    EXPECT_EQ(authorization_, row.authorization);
  }
}

TEST(ApplyProxyListTest, ManualProxyBecomesTheProcessProxy) {
  ApplyProxy({2, "proxy", "8080", "", ""});
  const platform::ProxyConfig proxy = platform::ProcessProxy();
  EXPECT_TRUE(proxy.enabled);
  EXPECT_EQ("http=" + proxy.host + ":" + proxy.port, "http=proxy:8080");
  // An empty choice turns the process proxy off again.
  ApplyProxy({});
  EXPECT_FALSE(platform::ProcessProxy().enabled);
}

}  // namespace
}  // namespace lanternix::fetch
