/*
 * Checks how start-up quiets the browser engine's console and turns Qt's own texts Chinese. The
 * console test changes process-wide state, two environment variables and Qt's logging rules, so
 * its fixture saves the variables first and afterwards restores them and clears the rules. The
 * translation test installs the translators, then reads texts through them.
 */
#include "app/gui/console_and_language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLoggingCategory>
#include <QPushButton>
#include <cstdlib>
#include <optional>
#include <string>

namespace lanternix::app {
namespace {

// Puts the two variables back after each case.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"QT_LOGGING_RULES", "QTWEBENGINE_CHROMIUM_FLAGS"}) {
      const char* value = std::getenv(name);
      // Copied, since a later setenv may invalidate getenv's pointer; nullopt marks a variable to
      // unset again, not to set empty.
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
    QLoggingCategory::setFilterRules(QString());
  }
  // Unset and empty read alike, so a case expecting "" shows only that no flag was added.
  static std::string Flags() {
    const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    return flags ? flags : "";
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(ConsoleTest, TheEnginesReportsAreOffUnlessTheUserAsksForThem) {
  struct Case {
    const char* trace;
    const char* rules;  // the user's QT_LOGGING_RULES, nullptr: unset
    const char* flags;  // the user's engine flags, nullptr: unset
    std::string expectedFlags;
  };
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, "--log-level=3"},
      {"user's flags kept", nullptr, "--disable-gpu", "--disable-gpu --log-level=3"},
      {"user's log level wins", nullptr, "--log-level=0", "--log-level=0"},
      {"user's rules bring the reports back", "qt.webenginecontext.info=true", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // Both variables are reset each round, or the "--log-level=3" added in the first case would
    // carry into the second.
    c.rules ? setenv("QT_LOGGING_RULES", c.rules, 1) : unsetenv("QT_LOGGING_RULES");
    c.flags ? setenv("QTWEBENGINE_CHROMIUM_FLAGS", c.flags, 1) : unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QuietBrowserEngineConsole();
    EXPECT_EQ(Flags(), c.expectedFlags);
  }
  // The last case left the user's rule set, which would keep the info reports on.
  unsetenv("QT_LOGGING_RULES");
  QuietBrowserEngineConsole();
  EXPECT_FALSE(QLoggingCategory("qt.webenginecontext").isInfoEnabled());
}

TEST(ChineseQtTranslations, StandardButtonsSpeakChinese) {
  EXPECT_EQ(InstallChineseQtTranslations(), 2) << "qt6-translations-l10n is missing";
  // Made after the installation, because the buttons take their texts when created.
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

}  // namespace
}  // namespace lanternix::app
