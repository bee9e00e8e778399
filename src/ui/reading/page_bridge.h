// The page scripting bridge: the one `external` object through which the
// reader's own pages call back into the program, and the per-page channel
// object that forwards to it.
//
// Pages reach `external` through a small script of ours over QWebChannel
// (SetRead, UpdateAll, AddChannel, ImportChannel, About; names in any letter
// case). Only trusted places may call: the main frame of the reader's own page
// files (inside the page folder), the built-in "res:" pages and pages on the
// host of the Servers\WebSite setting. Every call checks the page's address
// again, so a page that navigated elsewhere loses the object. Calls never fail
// towards the page; what goes wrong inside an action is swallowed.
//
// The frame owns the external object; each page owns its CPageBridge. GUI
// thread only; actions run synchronously (modal dialogs included).
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace lanternix::ui {

class CExternalObject : public QObject {
  Q_OBJECT

 public:
  explicit CExternalObject(QObject* parent = nullptr);

  // The folder of the page files and the web site's host (empty: none).
  void SetTrustedPlaces(const QString& pageFolder, const QString& webSiteHost);
  bool IsTrusted(const QUrl& pageUrl) const;
  // The script that gives trusted pages `external`, to be run at document
  // creation in the main frame.
  QWebEngineScript BridgeScript() const;
  // Gives the page the channel and the script (a CPageBridge is made for it).
  void Attach(QWebEnginePage* page);

  // Dispatch by method name, without regard to case; bad arguments do nothing.
  void Invoke(const QString& name, const QVariantList& arguments);
  bool aboutOpen() const { return aboutOpen_; }

 signals:
  // The link as code-page bytes and the row's RowKey.
  void setReadRequested(const QByteArray& link, quint32 key);
  void updateAllRequested();
  void addChannelRequested();
  void importChannelRequested();
  // Connected to something that shows the About dialog modally.
  void aboutRequested();

 private:
  QString pageFolder_;
  QString webSiteHost_;
  QList<QPointer<QWebEnginePage>> pages_;
  bool aboutOpen_ = false;
};

// The object a page's web channel publishes as "external".
class CPageBridge : public QObject {
  Q_OBJECT

 public:
  CPageBridge(CExternalObject& external, QWebEnginePage& page);
  Q_INVOKABLE void Call(const QString& name, const QVariantList& arguments);

 private:
  QPointer<CExternalObject> external_;
  QWebEnginePage& page_;
};

}  // namespace lanternix::ui
