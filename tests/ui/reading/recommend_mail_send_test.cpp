/*
 * Checks how the HTML of a recommended item becomes plain text, and how that text reaches a mail
 * program. The conversion is tested alone on a table of fragments. The sending is tested from end
 * to end against a private desktop: the XDG variables point to folders under HOME, where a small
 * script plays the mail program and leaves its argument in a file. The test reads that file back
 * and parses it as a mailto: address.
 */
#include "ui/reading/recommend_mail_send.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/codepage.h"

namespace lanternix::ui {
namespace {

namespace fs = std::filesystem;

std::string CP(const std::string& utf8) { return platform::Utf8ToCodePage(utf8); }

TEST(MailBodyText, TagsGoAndReferencesAreRead) {
  // In the third row &lt;b&gt; must come out as a visible <b>. Tags therefore have to go before
  // references are read: the other way round, the decoded <b> would be taken for a tag and lost.
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>第一段</p><p><b>粗体</b> &amp; <a href=\"http://x/\">链接</a></p>", "第一段粗体 & 链接"},
      {"<script>alert(1)</script>正文<style>p{}</style>", "正文"},
      {"a &lt;b&gt; &quot;c&quot; &#x4E2D;", "a <b> \"c\" 中"},
      {"<div><div><div>深</div></div></div>", "深"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(platform::CodePageToUtf8(MailBodyText(CP(c.html))), c.text);
  }
}

// A desktop of the test's own: a mail program that writes the address it is
// given to a file, named for mailto: or not at all.
class MailProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(std::getenv("HOME")) / "mail_desktop";
    fs::remove_all(root_);
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "data" / "applications");
    // The environment belongs to the whole process, so the old values are kept for TearDown. An
    // empty optional marks a variable that was not set, which must be unset again and not left as
    // an empty string.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "DISPLAY"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    // SetUp creates no folder of this name, so programs installed on the machine are not found
    // through it.
    setenv("XDG_DATA_DIRS", (root_ / "none").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    setenv("DISPLAY", ":99", 1);  // the desktop's opener starts programs only with a display
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    fs::remove_all(root_);
  }
  void InstallMailProgram() {
    const fs::path script = root_ / "mail.sh";
    // The script writes to sent.part and then renames it. The waiting test looks only for the
    // existence of "sent", so that name must not appear before the address is complete.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > " << (root_ / "sent").string() << ".part && mv "
                          << (root_ / "sent").string() << ".part " << (root_ / "sent").string() << "\n";
    fs::permissions(script, fs::perms::owner_all);
    // %u in the Exec line is replaced by the address, which the script gets as $1.
    std::ofstream(root_ / "data" / "applications" / "testmail.desktop")
        << "[Desktop Entry]\nType=Application\nName=Mail\nExec=" << script.string()
        << " %u\nMimeType=x-scheme-handler/mailto;\n";
    std::ofstream(root_ / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=testmail.desktop\n";
  }
  std::string Sent() {
    std::ifstream in(root_ / "sent");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(MailProgramTest, WithoutAMailProgramTheUserIsToldAndNothingIsSent) {
  EXPECT_FALSE(DesktopHasMailProgram());
  QStringList warnings;
  MailRecommender mail;
  mail.prompts.warn = [&warnings](QWidget*, const QString& title, const QString& text) {
    warnings << title + "|" + text;
  };
  model::RssItem item;
  item.title = CP("标题");
  item.link = "http://127.0.0.1/a";
  EXPECT_FALSE(mail.Recommend(nullptr, item, "http://127.0.0.1/"));
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].startsWith("提示|没有设置邮件程序")) << warnings[0].toStdString();
}

TEST_F(MailProgramTest, TheMailProgramGetsThePlainTextOfTheItem) {
  InstallMailProgram();
  ASSERT_TRUE(DesktopHasMailProgram());
  MailRecommender mail;
  mail.prompts.warn = [](QWidget*, const QString&, const QString& text) { ADD_FAILURE() << text.toStdString(); };
  model::RssItem item;
  item.title = CP("新闻标题");
  item.link = "http://127.0.0.1/a";
  item.description = CP("<p>正文<b>粗体</b> &amp; 更多</p><img src=\"http://127.0.0.1/p.png\">");
  ASSERT_TRUE(mail.Recommend(nullptr, item, "http://127.0.0.1/"));
  // The mail program is a process of its own and may still be running when Recommend returns, so
  // its file is awaited for up to 10 seconds.
  ASSERT_TRUE(QTest::qWaitFor([this] { return fs::exists(root_ / "sent"); }, 10000));
  const QUrl sent = QUrl::fromEncoded(QByteArray::fromStdString(Sent()));
  ASSERT_EQ(sent.scheme(), "mailto");
  const QString body = QUrlQuery(sent).queryItemValue("body", QUrl::FullyDecoded);
  EXPECT_TRUE(body.contains("正文粗体 & 更多")) << body.toStdString();
  EXPECT_FALSE(body.contains('<')) << body.toStdString();
}

}  // namespace
}  // namespace lanternix::ui
