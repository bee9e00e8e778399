// CNewChPage2, "频道属性": the new channel's name (the feed's title at first),
// its group (an editable box: "(根目录)" and every group depth first, indented
// by depth; a typed name makes a new top-level group when finishing), its
// interval and the number of items kept (10 to 1000, checked on Finish).
// GUI thread only.
#pragma once

#include <QWizardPage>

class QComboBox;
class QLabel;
class QLineEdit;

namespace lanternix::ui {

class CNewChSheet;
class RangeSpinBox;

class CNewChPage2 : public QWizardPage {
  Q_OBJECT

 public:
  explicit CNewChPage2(CNewChSheet& sheet);

  QLineEdit* nameField() const { return name_; }
  QComboBox* groupBox() const { return group_; }
  QComboBox* intervalBox() const { return interval_; }
  RangeSpinBox* maximumField() const { return maximum_; }

  void initializePage() override;
  // Going back keeps what the user entered.
  void cleanupPage() override {}
  bool validatePage() override;

 private:
  void FillGroups();

  CNewChSheet& sheet_;
  QLineEdit* name_;
  QComboBox* group_;
  QComboBox* interval_;
  RangeSpinBox* maximum_;
  QLabel* count_;
  // The user chose an entry of the list (rather than typing a name).
  bool picked_ = true;
};

}  // namespace lanternix::ui
