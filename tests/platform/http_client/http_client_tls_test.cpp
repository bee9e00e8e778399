// https against a local TLS server whose certificate the test makes: trusted
// through the request's certificate file, refused without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "collect.h"
#include "platform/http_client.h"
#include "test_servers.h"

namespace lanternix::platform {
namespace {

using testing::CollectGet;
using testing::RequestFor;

TEST(HttpClientTlsTest, HttpsIsServedWhenTheCertificateIsTrusted) {
  const testing::TestCertificate certificate(std::filesystem::path(std::getenv("HOME")) / "tls");
  testing::LocalHttpsServer local(certificate);
  local.server().Get("/feed.xml", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<rss/>", "text/xml");
  });
  local.Start();

  auto trusted = RequestFor(local.Url("/feed.xml"));
  trusted.caFile = certificate.certFile.string();
  const auto got = CollectGet(trusted);
  EXPECT_EQ(got.result.outcome, HttpOutcome::Completed);
  EXPECT_EQ(got.result.answer.status, 200);
  EXPECT_EQ(got.body, "<rss/>");

  const auto untrusted = CollectGet(RequestFor(local.Url("/feed.xml")));
  EXPECT_EQ(untrusted.result.outcome, HttpOutcome::NetworkError);
  EXPECT_TRUE(untrusted.body.empty());
}

}  // namespace
}  // namespace lanternix::platform
