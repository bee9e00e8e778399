/*
 * Lets pages at chosen places call into the program over a web channel. Attach gives a page its
 * channel, a CPageBridge and a script; a call from the page reaches CPageBridge::Call, which
 * checks the page's current address, and Invoke turns the method name into a signal. The rule for
 * the places stands twice, in IsTrusted and in the script text, so both have to change together.
 */
#include "ui/reading/page_bridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "platform/codepage.h"

namespace lanternix::ui {
namespace {

QString ReadResource(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Wraps the text in a one-element JSON array and drops the brackets, which leaves a quoted and
// escaped literal: a"b becomes ["a\"b"] and then "a\"b".
QString JsString(const QString& text) {
  return QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{text}).toJson(QJsonDocument::Compact))
      .mid(1)
      .chopped(1);
}

}  // namespace

CExternalObject::CExternalObject(QObject* parent) : QObject(parent) {}

void CExternalObject::SetTrustedPlaces(const QString& pageFolder, const QString& webSiteHost) {
  // IsTrusted compares exactly, so both values are normalised here: the clean path has no trailing
  // slash, and the host is in lower case. An empty folder stays empty and matches no file.
  pageFolder_ = QDir::cleanPath(pageFolder);
  webSiteHost_ = webSiteHost.toLower();
  // Pages already made carry the old rule in their script.
  pages_.removeAll(nullptr);
  // The QPointers of deleted pages have turned null and are gone by now, so each page here is
  // alive. The new script acts from a page's next document on, while Call uses the new places at
  // once.
  for (const QPointer<QWebEnginePage>& page : pages_) {
    for (const QWebEngineScript& old : page->scripts().find(QStringLiteral("lanternix-external")))
      page->scripts().remove(old);
    page->scripts().insert(BridgeScript());
  }
}

bool CExternalObject::IsTrusted(const QUrl& url) const {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("res")) return true;
  if (scheme == QLatin1String("file"))
    return !pageFolder_.isEmpty() && QFileInfo(url.toLocalFile()).absolutePath() == pageFolder_;
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
    return !webSiteHost_.isEmpty() && url.host().toLower() == webSiteHost_;
  return false;
}

// The two texts go into arg() in one call, so a "%2" within the folder's name is not taken for a
// placeholder.
QWebEngineScript CExternalObject::BridgeScript() const {
  // The same rule as IsTrusted, so that other pages do not even see the object.
  const QString trusted = QStringLiteral(
                              "function lanternixTrusted(l) {"
                              " if (l.protocol === 'res:') return true;"
                              " if (l.protocol === 'file:') { var p = decodeURIComponent(l.pathname);"
                              "   return %1 !== '' && p.substring(0, p.lastIndexOf('/')) === %1; }"
                              " if (l.protocol === 'http:' || l.protocol === 'https:')"
                              "   return %2 !== '' && l.hostname.toLowerCase() === %2;"
                              " return false; }\n")
                              .arg(JsString(pageFolder_), JsString(webSiteHost_));
  QWebEngineScript script;
  script.setName(QStringLiteral("lanternix-external"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // Has to be the world in which Attach sets the channel, or the script would not find its
  // transport.
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  QString source = ReadResource(QStringLiteral(":/bridge/external.js"));
  source.replace(QLatin1String("/*TRUSTED*/"), trusted);
  source.replace(QLatin1String("/*WEBCHANNEL*/"), ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
  script.setSourceCode(source);
  return script;
}

void CExternalObject::Attach(QWebEnginePage* page) {
  // The channel and the CPageBridge both have the page as parent and are deleted with it.
  auto* channel = new QWebChannel(page);
  channel->registerObject(QStringLiteral("external"), new CPageBridge(*this, *page));
  page->setWebChannel(channel, QWebEngineScript::MainWorld);
  page->scripts().insert(BridgeScript());
  pages_.append(page);
}

void CExternalObject::Invoke(const QString& name, const QVariantList& arguments) {
  const QString method = name.toLower();
  if (method == QLatin1String("setread")) {
    if (arguments.size() != 2) return;
    bool ok = false;
    // The key comes as a double and has to fit a quint32: 4294967295 passes, 4294967296 is
    // dropped.
    const double key = arguments[1].toDouble(&ok);
    if (!ok || key < 0 || key > 4294967295.0) return;
    const std::string link = platform::Utf8ToCodePage(arguments[0].toString().toStdString());
    emit setReadRequested(QByteArray::fromStdString(link), static_cast<quint32>(key));
  } else if (method == QLatin1String("updateall")) {
    emit updateAllRequested();
  } else if (method == QLatin1String("addchannel")) {
    emit addChannelRequested();
  } else if (method == QLatin1String("importchannel")) {
    emit importChannelRequested();
  } else if (method == QLatin1String("about")) {
    // A modal dialog runs its event loop inside the emit, so another call can arrive before it
    // returns; the flag drops that one.
    if (aboutOpen_) return;
    aboutOpen_ = true;
    emit aboutRequested();
    aboutOpen_ = false;
  }
}

CPageBridge::CPageBridge(CExternalObject& external, QWebEnginePage& page)
    : QObject(&page), external_(&external), page_(page) {}

void CPageBridge::Call(const QString& name, const QVariantList& arguments) {
  // The pointer is null when the external object was deleted before the page.
  if (!external_ || !external_->IsTrusted(page_.url())) return;
  external_->Invoke(name, arguments);
}

}  // namespace lanternix::ui
