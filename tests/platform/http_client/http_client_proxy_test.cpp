// The process-wide proxy: requests go to a local forward proxy with the
// absolute address and the proxy credentials; a disabled proxy means a direct
// connection even when the environment names a proxy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "collect.h"
#include "local_http_server.h"
#include "platform/http_client.h"

namespace lanternix::platform {
namespace {

using testing::CollectGet;
using testing::RequestFor;

// A forward proxy that answers every absolute-address request itself and
// remembers what it was asked.
class HttpClientProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pattern matches every target, and the proxy answers by itself without contacting the
    // origin. The body text therefore tells which of the two servers a request reached.
    proxy_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      // The handler runs on a server thread while the test reads the same fields, so both sides
      // take lock_.
      std::lock_guard<std::mutex> hold(lock_);
      proxiedTarget_ = request.target;
      proxyAuthorization_ = request.get_header_value("Proxy-Authorization");
      response.set_content("from the proxy", "text/xml");
    });
    proxy_.Start();
    origin_.server().Get("/feed.xml", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("from the origin", "text/xml");
    });
    origin_.Start();
  }
  void TearDown() override {
    // The proxy setting belongs to the whole process and would otherwise leak into later tests,
    // pointing at a server that is gone.
    SetProcessProxy(ProxyConfig{});
    unsetenv("http_proxy");
  }

  std::string ProxyPort() const { return std::to_string(proxy_.port()); }

  std::mutex lock_;
  std::string proxiedTarget_;
  std::string proxyAuthorization_;
  testing::LocalHttpServer proxy_;
  testing::LocalHttpServer origin_;
};

TEST_F(HttpClientProxyTest, RequestsGoThroughTheProcessProxyWithItsCredentials) {
  const struct {
    const char* user;
    const char* password;
    // Without a user the expected value is empty, which is also what get_header_value gives for a
    // header that was not sent.
    const char* authorization;
  } cases[] = {
      {"", "", ""},
      {"reader", "s3cret", "Basic cmVhZGVyOnMzY3JldA=="},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.user);
    SetProcessProxy({true, "127.0.0.1", ProxyPort(), row.user, row.password});
    const auto got = CollectGet(RequestFor(origin_.Url("/feed.xml")));
    EXPECT_EQ(got.result.outcome, HttpOutcome::Completed);
    EXPECT_EQ(got.body, "from the proxy");
    std::lock_guard<std::mutex> hold(lock_);
    EXPECT_EQ(proxiedTarget_, origin_.Url("/feed.xml"));
    EXPECT_EQ(proxyAuthorization_, row.authorization);
  }
}

TEST_F(HttpClientProxyTest, DisabledProxyConnectsDirectlyWhateverTheEnvironmentSays) {
  setenv("http_proxy", ("http://127.0.0.1:" + ProxyPort()).c_str(), 1);
  // Three ways to have no proxy: the default, a filled-in but disabled one, and an enabled one
  // without a host. The environment names the running proxy, so falling back to it would bring the
  // wrong body.
  for (const ProxyConfig& proxy :
       {ProxyConfig{}, ProxyConfig{false, "127.0.0.1", ProxyPort(), "", ""}, ProxyConfig{true, "", "", "", ""}}) {
    SCOPED_TRACE(proxy.host);
    SetProcessProxy(proxy);
    const auto got = CollectGet(RequestFor(origin_.Url("/feed.xml")));
    EXPECT_EQ(got.body, "from the origin");
  }
  std::lock_guard<std::mutex> hold(lock_);
  // Confirms from the proxy's side that it was not asked in any of the three cases.
  EXPECT_TRUE(proxiedTarget_.empty());
}

}  // namespace
}  // namespace lanternix::platform
