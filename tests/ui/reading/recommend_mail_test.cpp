/*
 * Checks the mailto: addresses built for recommending an item, in the full form and the short one.
 * Addresses are taken apart again with QUrl, as a reader would do, to see that they hold a subject
 * and a body and nothing more, and that long texts are cut to the limit.
 */
#include "ui/reading/recommend_mail.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include "platform/codepage.h"

namespace lanternix::ui {
namespace {

std::string CP(const std::string& utf8) { return platform::Utf8ToCodePage(utf8); }

// The header fields a mail program reads from the address.
QStringList Fields(const std::string& address) {
  // Strict parsing makes a badly encoded address invalid, where the tolerant mode would quietly
  // repair it.
  const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address), QUrl::StrictMode);
  EXPECT_TRUE(url.isValid()) << address;
  EXPECT_EQ(url.scheme(), "mailto");
  QStringList names;
  for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) names << name;
  return names;
}

TEST(RecommendMail, LongDescriptionIsCutWithinTheLimit) {
  const std::string description = CP(std::string(3000, 'x') + "新闻");
  const std::string address =
      RecommendMailto(CP("标题"), "http://127.0.0.1/a?b=1&c=2", description, "http://127.0.0.1/portal");
  EXPECT_LE(address.size(), kMailtoLimit);
  EXPECT_NE(address.find("xxx..."), std::string::npos);
  EXPECT_NE(address.find("http%3A%2F%2F127.0.0.1%2Fa%3Fb%3D1%26c%3D2"), std::string::npos);
  EXPECT_EQ(Fields(address), (QStringList{"subject", "body"}));
  const std::string shortForm = ShortRecommendMailto(CP(std::string(3000, 'y')), "http://127.0.0.1/a");
  EXPECT_LE(shortForm.size(), kMailtoLimit);
  EXPECT_EQ(shortForm.substr(shortForm.size() - 3), "...");

  // Within the limit the description is whole; the body ends with the portal.
  const std::string whole = RecommendMailto(CP("标题"), "http://127.0.0.1/a", CP("短文"), "http://p/");
  // The description went in through CP but is looked for as encoded UTF-8, so the address has to
  // carry UTF-8.
  EXPECT_NE(whole.find(PercentEncode("短文")), std::string::npos);
  EXPECT_EQ(whole.find("..."), std::string::npos);
  // The expected end is 20 characters long: an encoded space (3), http (4), %3A (3), two %2F (6),
  // p (1) and %2F (3).
  EXPECT_EQ(whole.substr(whole.size() - 20), "%20http%3A%2F%2Fp%2F");
}

TEST(RecommendMail, TitleCannotAddHeaderFields) {
  // Left unencoded, & would begin a new field and # would cut off the rest as a fragment. The
  // title with %0a needs its percent sign encoded too, or it would decode to a line break.
  for (const char* title : {"a&cc=x@y", "b%0abcc:x@y", "c\r\nbcc: x@y", "d?to=x@y&", "e#f"}) {
    SCOPED_TRACE(title);
    const std::string address = RecommendMailto(title, "http://127.0.0.1/a", "", "http://p/");
    EXPECT_EQ(Fields(address), (QStringList{"subject", "body"}));
    EXPECT_EQ(address.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Fields(ShortRecommendMailto(title, "http://127.0.0.1/a")), (QStringList{"subject", "body"}));
  }
}

}  // namespace
}  // namespace lanternix::ui
