// The "res" scheme: the reader's built-in pages, addressed as
// "res://" + program file path + "/" + page name, as the introduction page
// "intro.html" is; the help page is "help.html". Only the page name counts; unknown names fail as not found.
// The scheme is registered before the application object exists (a static
// constructor of this file); InstallResScheme puts the handler on a profile,
// with one for "rssfeed" addresses that refuses them (the frame takes those
// before they load).
// GUI thread only.
#pragma once

#include <QString>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace lanternix::ui {

class CResSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Installs the handler on the profile once; later calls do nothing.
void InstallResScheme(QWebEngineProfile* profile);
// "res://" + the program file's full path + "/" + name.
QString BuiltInPageUrl(const QString& name);

}  // namespace lanternix::ui
