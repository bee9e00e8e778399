#include "ui/reading/recommend_mail_send.h"

#include <QProcess>
#include <QTextDocumentFragment>

#include "model/html_sanitizer_bound.h"
#include "platform/codepage.h"
#include "ui/infra/code_page_text.h"
#include "ui/reading/recommend_mail.h"

namespace lanternix::ui {
namespace {

constexpr int kQueryMilliseconds = 3000;

// The desktop's opener, as for every address handed to the desktop: the
// address is one argument, percent-encoded, never read by a shell.
bool OpenMailto(const std::string& address) {
  return QProcess::startDetached(QStringLiteral("xdg-open"),
                                 {QString::fromLatin1(address.data(), static_cast<qsizetype>(address.size()))});
}

}  // namespace

bool DesktopHasMailProgram() {
  QProcess query;
  query.start(QStringLiteral("xdg-mime"),
              {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
  if (!query.waitForFinished(kQueryMilliseconds)) {
    query.kill();
    query.waitForFinished();
    return false;
  }
  return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
         !query.readAllStandardOutput().trimmed().isEmpty();
}

// The markup first goes through the linear plain-text pass (a hostile
// description cannot make the text engine parse deep markup); what is left is
// text with references, which the fragment reads.
std::string MailBodyText(std::string_view codePageHtml) {
  const std::string text = model::HtmlPlainText(platform::CodePageToUtf8(codePageHtml));
  const QString plain =
      QTextDocumentFragment::fromHtml(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
          .toPlainText()
          .trimmed();
  return Stored(plain);
}

bool MailRecommender::Recommend(QWidget* owner, const model::RssItem& item, std::string_view portal) const {
  if (!mailProgramSet()) {
    prompts.warn(owner, QStringLiteral("提示"),
                 QStringLiteral("没有设置邮件程序，无法推荐给好友。请先在系统中设置默认的邮件程序。"));
    return false;
  }
  if (OpenMailto(RecommendMailto(item.title, item.link, MailBodyText(item.description), portal))) return true;
  return OpenMailto(ShortRecommendMailto(item.title, item.link));
}

}  // namespace lanternix::ui
