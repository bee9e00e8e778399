// The new-group dialog: "新建频道组" with one field "频道组名：". OK with an
// empty name (after trimming) warns and keeps the dialog open with the focus
// on the field. GUI thread only.
#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;

namespace lanternix::ui {

class CNewGroupDialog : public QDialog {
  Q_OBJECT

 public:
  using Warn = std::function<void(QWidget* owner, const QString& title, const QString& text)>;
  CNewGroupDialog(QWidget* parent, Warn warn);

  // The trimmed name once accepted.
  QString name() const { return name_; }
  QLineEdit* field() const { return field_; }

  void accept() override;

 private:
  QLineEdit* field_;
  Warn warn_;
  QString name_;
};

}  // namespace lanternix::ui
