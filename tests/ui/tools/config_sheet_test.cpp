/*
 * Drives the settings dialog through its own widgets. A test builds a Sheet, finds controls by
 * object name or caption, changes them, then accepts or rejects the dialog and reads the result
 * from the AppSettings the dialog was given. The message box and the browser proxy lookup are
 * hooks into the same Sheet, so warnings can be counted without a modal box and the proxy can
 * change while the dialog is open.
 */
#include "ui/tools/config_sheet.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "ui/tools/range_spin_box.h"

namespace lanternix::ui {
namespace {

// The sheet with a recorded message box and a browser proxy of the test's choice.
struct Sheet {
  app::AppSettings settings;
  QStringList warnings;
  fetch::BrowserProxy browserProxy;
  // Declared last so that it is destroyed first, while the settings and the members reached by its
  // hooks still exist.
  std::unique_ptr<CConfigSheet> sheet;

  // The dialog gets the member, not the argument, so its changes show up in `settings`. The hooks
  // capture `this`, so a Sheet has to stay where it was built.
  explicit Sheet(app::AppSettings initial = {}) : settings(std::move(initial)) {
    sheet = std::make_unique<CConfigSheet>(
        settings, nullptr,
        ConfigSheetHooks{[this] { return browserProxy; }, [this](const QString& text) { warnings << text; }});
  }
  template <typename T>
  T* Field(const char* name) const {
    // Gives null when no child has both this name and this type. The tests dereference the result
    // directly, so renaming a control in the dialog crashes them here.
    return sheet->findChild<T*>(QString::fromLatin1(name));
  }
  QRadioButton* Radio(const char* text) const {
    for (QRadioButton* radio : sheet->findChildren<QRadioButton*>())
      if (radio->text() == QString::fromUtf8(text)) return radio;
    return nullptr;
  }
  QCheckBox* Check(const char* text) const {
    for (QCheckBox* box : sheet->findChildren<QCheckBox*>())
      if (box->text() == QString::fromUtf8(text)) return box;
    return nullptr;
  }
};

TEST(CConfigSheet, ANumberOutsideItsRangeKeepsTheDialogOpenWithTheOneMessage) {
  // Each value lies one step outside its range, such as 61 for 1-60 or 9 for 10-1000. The spin box
  // has to let it stand: clamped to the limit, it would pass and no message would come.
  struct Case {
    const char* field;
    int page;
    int value;
    const char* message;
  };
  const Case cases[] = {
      {"NewsTime", 0, 61, "默认保存条目在1-60条之间，请您正确输入。"},
      {"MaxSave", 0, 9, "默认保存条目在10-1000条之间，请您正确输入。"},
      {"nReadTimer", 1, 11, "默认保存条目在0-10条之间，请您正确输入。"},
      {"nShowMemo", 1, 501, "默认保存条目在1-500条之间，请您正确输入。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Sheet s;
    s.sheet->show();
    s.sheet->pages()->setCurrentIndex(c.page);
    s.Field<RangeSpinBox>(c.field)->setValue(c.value);
    s.sheet->accept();
    ASSERT_EQ(s.warnings, QStringList{QString::fromUtf8(c.message)});
    EXPECT_TRUE(s.sheet->isVisible());
    // Rejected is also the result of a QDialog that has not finished, so together with isVisible()
    // this shows that accept() was refused.
    EXPECT_EQ(s.sheet->result(), QDialog::Rejected);
    EXPECT_EQ(s.settings.NewsTime, 3);
    EXPECT_EQ(s.settings.MaxSave, 500);
    // Leaving the page is refused the same way.
    s.sheet->pages()->setCurrentIndex(2);
    // Page 2 is not the page of any case, so this is a real change of page. Exactly two warnings
    // in total mean that going back to the refused page does not warn once more.
    EXPECT_EQ(s.sheet->pages()->currentIndex(), c.page);
    EXPECT_EQ(s.warnings.size(), 2);
  }
}

TEST(CConfigSheet, OkCopiesEveryPageAndTrimsTheProxyTexts) {
  Sheet s;
  // The stored value comes from the entry, not from its index: entry 7 is stored as 1440.
  s.Field<QComboBox>("TTU")->setCurrentIndex(7);
  s.Field<QComboBox>("NewViewAtBack")->setCurrentIndex(0);
  s.Check("将未读标题加粗显示")->setChecked(true);
  s.Check("滚动时标为已读")->setChecked(true);
  s.Radio("手动设置")->click();
  s.Field<QLineEdit>("ProxySvr")->setText("  proxy.local ");
  s.Field<QLineEdit>("ProxyPort")->setText(" 3128");
  s.sheet->accept();
  EXPECT_EQ(s.sheet->result(), QDialog::Accepted);
  EXPECT_EQ(s.settings.TTU, 1440);
  EXPECT_EQ(s.settings.NewViewAtBack, 0);
  EXPECT_EQ(s.settings.UnReadBold, 1);
  EXPECT_EQ(s.settings.ScrollRead, 1);
  EXPECT_EQ(s.settings.ProxyType, 2);
  EXPECT_EQ(s.settings.ProxySvr, "proxy.local");
  EXPECT_EQ(s.settings.ProxyPort, "3128");
}

TEST(CConfigSheet, AnIntervalOutsideTheTableShowsOneHourAndCancelCopiesNothing) {
  app::AppSettings odd;
  // 45 matches no entry of the list. Moving the selection before reject() shows that neither the
  // substitute entry nor the edit reaches the settings.
  odd.TTU = 45;
  Sheet s(odd);
  EXPECT_EQ(s.Field<QComboBox>("TTU")->currentText(), QStringLiteral("1小时"));
  s.Field<QComboBox>("TTU")->setCurrentIndex(0);
  s.sheet->reject();
  EXPECT_EQ(s.settings.TTU, 45);
}

TEST(CConfigSheet, RestoringDefaultsHoldsEvenWhenTheDialogIsCancelled) {
  app::AppSettings changed;
  changed.CssStyle = 7;
  changed.MaxSave = 42;
  changed.ListColumn = 3;
  changed.ProxySvr = "old";
  Sheet s(changed);
  // The button writes to the settings at once, so the later reject() has nothing to take back.
  // ListColumn is not part of the reset and keeps its 3.
  s.sheet->restoreButton()->click();
  EXPECT_EQ(s.Field<RangeSpinBox>("MaxSave")->value(), 500);
  s.sheet->reject();
  EXPECT_EQ(s.settings.CssStyle, 0);
  EXPECT_EQ(s.settings.MaxSave, 500);
  EXPECT_EQ(s.settings.ProxySvr, "");
  EXPECT_EQ(s.settings.ListColumn, 3);
}

TEST(CConfigSheet, FieldsAreEnabledByTheirBoxesAndTheManualProxyChoice) {
  app::AppSettings initial;
  initial.ProxySvr = "kept";
  initial.ProxyPort = "8080";
  Sheet s(initial);
  // Relies on both boxes being checked by default, so that a click clears them and disables their
  // number fields.
  s.Check("标题读取")->click();
  EXPECT_FALSE(s.Field<RangeSpinBox>("nReadTimer")->isEnabled());
  s.Check("读取频道时在内容区显示该频道未读信息的剪报")->click();
  EXPECT_FALSE(s.Field<RangeSpinBox>("nShowMemo")->isEnabled());

  // No browser proxy: the fields keep their texts, disabled.
  s.Radio("使用系统代理设置")->click();
  EXPECT_EQ(s.Field<QLineEdit>("ProxySvr")->text(), QStringLiteral("kept"));
  EXPECT_FALSE(s.Field<QLineEdit>("ProxySvr")->isEnabled());
  // The hook reads this member at each call, so the open dialog sees the new proxy. Clicking a
  // radio button that is already checked emits clicked but not toggled, so the lookup must not
  // depend on a change of state.
  s.browserProxy = {"browser.proxy", "8888"};
  s.Radio("使用系统代理设置")->click();
  EXPECT_EQ(s.Field<QLineEdit>("ProxySvr")->text(), QStringLiteral("browser.proxy"));
  EXPECT_EQ(s.Field<QLineEdit>("ProxyPort")->text(), QStringLiteral("8888"));
  s.Radio("手动设置")->click();
  EXPECT_TRUE(s.Field<QLineEdit>("ProxyPwd")->isEnabled());
  EXPECT_EQ(s.Field<QLineEdit>("ProxyPwd")->echoMode(), QLineEdit::Password);
}

}  // namespace
}  // namespace lanternix::ui
