// The About dialog (caption "关于"): the program icon, the program's name, its
// version and an OK button. Modal; GUI thread only.
#pragma once

#include <QDialog>

namespace lanternix::ui {

inline constexpr const char* kProgramTitle = "拓鲁羽帆宝阅读器";
inline constexpr const char* kVersionText = "版本：1.1.0.8";

class CAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDialog(QWidget* parent);
};

}  // namespace lanternix::ui
