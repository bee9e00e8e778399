// Answers of a real local server: status codes, headers, the body in pieces,
// redirects and failures to connect.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "collect.h"
#include "local_http_server.h"
#include "platform/http_client.h"

namespace lanternix::platform {
namespace {

using testing::CollectGet;
using testing::RequestFor;

// Each route fakes one kind of answer, and the tests compare what the client reports with what the
// handler sent. The routes are registered before Start, so no request can meet a half-prepared
// server.
class HttpClientAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& server = local_.server();
    server.Get("/status/(\\d+)", [](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.matches[1]);
      response.set_header("ETag", "\"v7\"");
      response.set_header("Last-Modified", "Tue, 01 Aug 2023 08:00:00 GMT");
      // A 304 answer carries no body, so the handler sets none and the matching case expects an
      // empty string.
      if (response.status != 304) response.set_content("body of " + request.matches[1].str(), "text/xml");
    });
    server.Get("/sized", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(big_, "text/xml");
    });
    server.Get("/chunked", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/xml", [this](size_t, httplib::DataSink& sink) {
        // Sends big_ in writes of 700 bytes, deliberately out of step with the 1024-byte pieces
        // the client is asked for. The 5010 bytes make seven full writes and a last one of 110,
        // which std::min keeps inside the string.
        for (size_t at = 0; at < big_.size(); at += 700)
          sink.write(big_.data() + at, std::min<size_t>(700, big_.size() - at));
        sink.done();
        return true;
      });
    });
    server.Get("/hop/(\\d+)", [](const httplib::Request& request, httplib::Response& response) {
      // The number in the path counts the redirects still to come: /hop/2 leads to /hop/1, then to
      // /hop/0, which answers with the text.
      const int left = std::stoi(request.matches[1]);
      if (left == 0) {
        response.set_content("arrived", "text/plain");
      } else {
        response.set_redirect("/hop/" + std::to_string(left - 1));
      }
    });
    server.Get("/headers", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.get_header_value("User-Agent") + "|" + request.get_header_value("Accept"),
                           "text/plain");
    });
    local_.Start();
  }

  // Declared before local_, so it is destroyed after the server whose handlers read it. The loop
  // stops at the first size of 5000 or more: 10 items of 14 bytes, 90 of 15 and 220 of 16 give
  // 5010.
  std::string big_ = [] {
    std::string text;
    for (int i = 0; text.size() < 5000; ++i) text += "<item>" + std::to_string(i) + "</item>";
    return text;
  }();
  testing::LocalHttpServer local_;
};

TEST_F(HttpClientAnswerTest, EveryStatusIsReportedWithItsHeaders) {
  const struct {
    long status;
    const char* body;
  } cases[] = {{200, "body of 200"}, {206, "body of 206"}, {304, ""}, {404, "body of 404"}, {500, "body of 500"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.status);
    const auto got = CollectGet(RequestFor(local_.Url("/status/" + std::to_string(row.status))));
    EXPECT_EQ(got.result.outcome, HttpOutcome::Completed);
    EXPECT_EQ(got.result.answer.status, row.status);
    // A list of exactly one entry also proves that onAnswer ran once, not once per header or
    // piece.
    EXPECT_EQ(got.answerStatuses, std::vector<long>{row.status});
    EXPECT_EQ(got.body, row.body);
    EXPECT_EQ(got.result.answer.etag, "\"v7\"");
    EXPECT_EQ(got.result.answer.lastModified, "Tue, 01 Aug 2023 08:00:00 GMT");
  }
}

TEST_F(HttpClientAnswerTest, BodyArrivesWholeInPiecesOfAtMostPieceSize) {
  const struct {
    const char* path;
    bool lengthDeclared;
  } cases[] = {{"/sized", true}, {"/chunked", false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    auto request = RequestFor(local_.Url(row.path));
    request.pieceSize = 1024;
    const auto got = CollectGet(request);
    ASSERT_EQ(got.result.outcome, HttpOutcome::Completed);
    EXPECT_EQ(got.body, big_);
    // A chunked answer has no declared length, so contentLength must stay empty there instead of
    // becoming zero or the received size.
    EXPECT_EQ(got.result.answer.contentLength.has_value(), row.lengthDeclared);
    if (row.lengthDeclared) {
      EXPECT_EQ(*got.result.answer.contentLength, big_.size());
    }
    // 5010 bytes in pieces of at most 1024 need at least five, since four hold only 4096. Together
    // with the check below, this rules out delivery in one block.
    EXPECT_GE(got.pieceSizes.size(), 5u);
    EXPECT_LE(*std::max_element(got.pieceSizes.begin(), got.pieceSizes.end()), 1024u);
  }
}

TEST_F(HttpClientAnswerTest, SendsTheAgentAndAcceptedTypes) {
  const auto got = CollectGet(RequestFor(local_.Url("/headers")));
  EXPECT_EQ(got.body, "Mozilla/4.0|*/*");
}

TEST_F(HttpClientAnswerTest, FollowsAtMostTenRedirectsAndReportsOnlyTheLastAnswer) {
  const auto ten = CollectGet(RequestFor(local_.Url("/hop/10")));
  EXPECT_EQ(ten.result.outcome, HttpOutcome::Completed);
  EXPECT_EQ(ten.body, "arrived");
  // The ten redirect answers in between must not reach onAnswer; only the final 200 does.
  EXPECT_EQ(ten.answerStatuses, std::vector<long>{200});

  // One redirect more than allowed. The client must give up with an error and not hand over the
  // last redirect as if it were the answer.
  const auto eleven = CollectGet(RequestFor(local_.Url("/hop/11")));
  EXPECT_EQ(eleven.result.outcome, HttpOutcome::NetworkError);
  EXPECT_TRUE(eleven.body.empty());
}

TEST_F(HttpClientAnswerTest, CallbacksThatRefuseEndTheRequest) {
  HttpCallbacks refuseAnswer;
  bool bodySeen = false;
  // Returns false for the 404 below, which must end the request before onBody is called.
  refuseAnswer.onAnswer = [](const HttpAnswer& answer) { return answer.status == 200; };
  refuseAnswer.onBody = [&](std::string_view) {
    bodySeen = true;
    return true;
  };
  const auto refused = PerformHttpGet(RequestFor(local_.Url("/status/404")), refuseAnswer);
  EXPECT_EQ(refused.outcome, HttpOutcome::Refused);
  // The refused answer stays in the result, so a caller can still see why it turned it down.
  EXPECT_EQ(refused.answer.status, 404);
  EXPECT_FALSE(bodySeen);

  HttpCallbacks refuseBody;
  int pieces = 0;
  // The first piece gives 1 < 2 and goes on, the second gives 2 < 2 and refuses. A count of
  // exactly 2 shows that no piece is delivered after the refusal.
  refuseBody.onBody = [&](std::string_view) { return ++pieces < 2; };
  auto request = RequestFor(local_.Url("/sized"));
  EXPECT_EQ(PerformHttpGet(request, refuseBody).outcome, HttpOutcome::Refused);
  EXPECT_EQ(pieces, 2);
}

TEST(HttpClientFailureTest, UnreachableOrUnservedAddressesAreNetworkErrors) {
  testing::LocalHttpServer closed;
  closed.Start();
  const std::string deadUrl = closed.Url("/feed");
  // Starting and stopping a server yields a well-formed address whose port has just been given up,
  // so the connection has nobody to answer it.
  closed.Stop();
  for (const std::string& url : {deadUrl, std::string("ftp://127.0.0.1/feed"), std::string()}) {
    SCOPED_TRACE(url);
    const auto got = CollectGet(RequestFor(url));
    EXPECT_EQ(got.result.outcome, HttpOutcome::NetworkError);
    // Without an answer the status stays 0 and onAnswer is not called; the error text is what
    // tells the caller something went wrong.
    EXPECT_EQ(got.result.answer.status, 0);
    EXPECT_FALSE(got.result.error.empty());
    EXPECT_TRUE(got.answerStatuses.empty());
  }
}

}  // namespace
}  // namespace lanternix::platform
