/*
 * Sets up language and console output for the whole process. The browser engine is steered through
 * the QTWEBENGINE_CHROMIUM_FLAGS variable, to which both early functions append, so they can run
 * in either order but must come before the engine starts. The translations are installed last, as
 * they need the application object.
 */
#include "app/gui/console_and_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>
#include <cstdlib>
#include <string>

namespace lanternix::app {

void QuietBrowserEngineConsole() {
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  if (std::getenv("QT_LOGGING_RULES") != nullptr) return;
  std::string flags;
  if (const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) {
    flags = given;
    // Flags that already set a log level stay untouched; otherwise "--disable-gpu" becomes
    // "--disable-gpu --log-level=3".
    if (flags.find("--log-level") != std::string::npos) return;
    flags += ' ';
  }
  flags += "--log-level=3";
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

namespace {

// Adds a flag to the browser engine's flags, which it reads when it starts.
void AddEngineFlag(const std::string& name, const std::string& flag) {
  std::string flags;
  if (const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) {
    flags = given;
    // The name is searched without a value, so a given "--lang=de" keeps "--lang=zh-CN" from being
    // added.
    if (flags.find(name) != std::string::npos) return;
    flags += ' ';
  }
  flags += flag;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace

void UseChineseLanguage() {
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China));
  AddEngineFlag("--lang", "--lang=zh-CN");
}

int InstallChineseQtTranslations() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  int loaded = 0;
  for (const char* name : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
    // The application owns each installed translator and deletes it at its end; one that fails to
    // load or install is deleted at once.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QString::fromLatin1(name), folder) && QCoreApplication::installTranslator(translator)) {
      ++loaded;
    } else {
      delete translator;
    }
  }
  return loaded;
}

}  // namespace lanternix::app
