// CConfigSheet: the options dialog "设置" with the pages "常规", "阅读"
// (CConfigP2) and "网络" (CConfigProxy), OK, Cancel and "恢复默认设置".
//
// The sheet edits the AppSettings it is given: values are copied in on OK,
// after every number passed its range check; the restore button resets the
// settings at once (they stay reset on Cancel). The caller applies the proxy
// and redraws the list after an accepted dialog. GUI thread only.
#pragma once

#include <QDialog>
#include <functional>

#include "app/app_settings.h"
#include "fetch/proxy_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace lanternix::ui {

class RangeSpinBox;

struct ConfigSheetHooks {
  // The desktop's browser proxy; fetch::ReadBrowserProxy when empty.
  std::function<fetch::BrowserProxy()> readBrowserProxy;
  // Shows the range message; a warning box titled "提示" when empty.
  std::function<void(const QString& text)> warn;
};

class CConfigSheet : public QDialog {
  Q_OBJECT

 public:
  CConfigSheet(app::AppSettings& settings, QWidget* parent = nullptr, ConfigSheetHooks hooks = {});

  QTabWidget* pages() const { return pages_; }
  QPushButton* restoreButton() const { return restore_; }
  void accept() override;

 private:
  QWidget* CreateGeneralPage();
  QWidget* CreateReadingPage();
  QWidget* CreateNetworkPage();
  void Load(const app::AppSettings& from);
  void Store(app::AppSettings& to) const;
  RangeSpinBox* FirstOutOfRange(int page) const;
  // The range check of one page's number fields; on a failure the page is
  // shown, the message given and the field focused.
  bool CheckPage(int page);
  void OnPageChanged(int page);
  void UpdateReadingEnabled();
  void UpdateProxyEnabled();
  void FillBrowserProxy();
  void RestoreDefaults();
  void Warn(const QString& text);

  app::AppSettings& settings_;
  ConfigSheetHooks hooks_;
  QTabWidget* pages_ = nullptr;
  QPushButton* restore_ = nullptr;
  int shownPage_ = 0;

  QComboBox* interval_ = nullptr;
  RangeSpinBox* maxSave_ = nullptr;
  QCheckBox* updateAll_ = nullptr;
  RangeSpinBox* newsTime_ = nullptr;
  QCheckBox* showNews_ = nullptr;
  QComboBox* newViewAt_ = nullptr;

  QButtonGroup* readType_ = nullptr;
  QCheckBox* unreadBold_ = nullptr;
  QCheckBox* leaveRead_ = nullptr;
  QCheckBox* readTimer_ = nullptr;
  RangeSpinBox* readSeconds_ = nullptr;
  QCheckBox* showMemo_ = nullptr;
  RangeSpinBox* memoCount_ = nullptr;
  QCheckBox* scrollRead_ = nullptr;

  QButtonGroup* proxyType_ = nullptr;
  QLineEdit* proxyServer_ = nullptr;
  QLineEdit* proxyPort_ = nullptr;
  QLineEdit* proxyUser_ = nullptr;
  QLineEdit* proxyPassword_ = nullptr;
};

}  // namespace lanternix::ui
