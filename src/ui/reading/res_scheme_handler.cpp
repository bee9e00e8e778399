#include "ui/reading/res_scheme_handler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace lanternix::ui {
namespace {

// Schemes must be known before the browser engine starts, which happens with
// the application object; a static constructor runs earlier than any main().
void RegisterResScheme() {
  QWebEngineUrlScheme scheme("res");
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
  // Feed links: known to the engine so that they reach the navigation check,
  // which hands them to the add-channel entry point and never loads them.
  QWebEngineUrlScheme feed("rssfeed");
  feed.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  QWebEngineUrlScheme::registerScheme(feed);
}
Q_CONSTRUCTOR_FUNCTION(RegisterResScheme)

// Built-in page names and their resources.
QString ResourceOf(const QString& name) {
  for (const char* page : {"intro.html", "help.html"}) {
    if (name.compare(QLatin1String(page), Qt::CaseInsensitive) == 0)
      return QStringLiteral(":/pages/") + QLatin1String(page);
  }
  return {};
}

}  // namespace

class CRefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

void CResSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QString name = job->requestUrl().path().section(QLatin1Char('/'), -1);
  const QString resource = ResourceOf(name);
  QFile file(resource);
  if (resource.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(file.readAll());
  job->reply("text/html", buffer);
}

void InstallResScheme(QWebEngineProfile* profile) {
  if (profile->urlSchemeHandler("res")) return;
  profile->installUrlSchemeHandler("res", new CResSchemeHandler(profile));
  profile->installUrlSchemeHandler("rssfeed", new CRefusingSchemeHandler(profile));
}

QString BuiltInPageUrl(const QString& name) {
  return QStringLiteral("res://%1/%2").arg(QCoreApplication::applicationFilePath(), name);
}

}  // namespace lanternix::ui
