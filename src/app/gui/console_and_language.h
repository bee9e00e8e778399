// Process-wide set-up of the Qt application that every start shares: Qt's own
// texts in Chinese, and a console without the browser engine's reports.
// GUI thread, before or right after the QApplication is made, as each says.
#pragma once

#include <QString>

namespace lanternix::app {

// Before the QApplication exists. The browser engine prints its start-up
// report and its GPU-process errors on every start; they are for developers.
// Qt's report is filtered by a rule of ours, which a QT_LOGGING_RULES the user
// sets overrides; the engine's own log is kept to fatal errors unless the user
// set QT_LOGGING_RULES or chose the engine's flags.
void QuietBrowserEngineConsole();

// Before the QApplication and the browser engine exist. The program speaks
// Chinese whatever the system's locale: Qt's default locale becomes zh_CN
// (calendars, file dialogs, day and month names) and the browser engine's
// language zh-CN (its error pages and dialogs), unless the user chose the
// engine's language with its own flags. Pages are asked for in Chinese too
// (see CBrowserPage).
void UseChineseLanguage();

// After the QApplication exists. Loads Qt's Chinese translations (qtbase and
// qtwebengine from Qt's translation folder) whatever the locale, since the
// whole interface is Chinese. Returns how many of them were loaded.
int InstallChineseQtTranslations();

}  // namespace lanternix::app
