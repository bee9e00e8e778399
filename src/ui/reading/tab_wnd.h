// CTabWnd: the left tab window, an ordered list of views with a caption each,
// showing one of them below a 25-pixel tab header that it draws itself.
//
// The tab window owns its views (they become its children). Views that want to
// know when they become current or stop being current implement TabPage.
// GUI thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "ui/infra/painted_buttons.h"

namespace lanternix::ui {

class TabPage {
 public:
  virtual ~TabPage() = default;
  // active: this view became current (other is the old one) or stopped being
  // current (other is the new one).
  virtual void OnTabActivation(bool active, QWidget* other) = 0;
};

// Where the tabs lie: each caption's text width plus 17 pixels, from the left.
struct TabExtent {
  int left = 0;
  int right = 0;  // one past the last pixel
};
std::vector<TabExtent> TabExtents(const std::vector<int>& textWidths);
// The tab under the point, or -1: x within the tab, y from 0 to 20 for the
// current tab and from 2 to 20 for the others.
int TabHitTest(const std::vector<TabExtent>& tabs, int current, const QPoint& point);

class CTabWnd : public QWidget, public PaintedButtonHost {
  Q_OBJECT

 public:
  static constexpr int kHeaderHeight = 25;
  static constexpr int kFirstChildId = 13576;

  explicit CTabWnd(QWidget* parent);

  void AddView(QWidget* view, const QString& caption);
  int count() const { return static_cast<int>(views_.size()); }
  QWidget* ViewAt(int index) const;
  int current() const { return current_; }
  QWidget* activeView() const { return ViewAt(current_); }
  // Selects tab index; nothing happens for no tab or the current one.
  void SelectTab(int index);
  // Moves every view below the header (also done when the frame is idle).
  void LayoutViews();
  std::vector<TabExtent> Extents() const;
  // The tabs as buttons that select them.
  std::vector<PaintedButton> PaintedButtons() const override;

 signals:
  void currentChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Tab {
    QString caption;
    QWidget* view;
  };
  std::vector<Tab> views_;
  int current_ = -1;
  PaintedButtonFocus* buttonFocus_ = nullptr;  // owned by this widget
};

}  // namespace lanternix::ui
