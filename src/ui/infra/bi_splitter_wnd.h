// CBiSplitterWnd: a child widget that divides its area between two panes, side
// by side or one above the other, separated by a bar the user drags. Each pane
// holds one child widget (a view, a control, or another CBiSplitterWnd, so that
// splitters nest) and may have a caption with a title and a close button; the
// bar may carry arrow buttons that expand one pane and restore both.
//
// The splitter owns its pane widgets (they become its children). While it is
// not visible it only keeps the panes' visibility; positions set then are
// applied at its real size when it is shown. The layout
// arithmetic lives in SplitterLayout. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <optional>

#include "ui/infra/painted_buttons.h"
#include "ui/infra/splitter_layout.h"

namespace lanternix::ui {

class CBiSplitterWnd : public QWidget, public PaintedButtonHost {
  Q_OBJECT

 public:
  CBiSplitterWnd(QWidget* parent, unsigned style, int identifier = 0);

  // Puts child into pane index (reparenting it) with the given flags and title.
  virtual void SetPane(int index, unsigned flags, const QString& title, QWidget* child);
  // Creates a widget of class View as the child of pane index.
  template <typename View, typename... Args>
  View* CreateView(int index, unsigned flags, const QString& title, Args&&... args) {
    auto* view = new View(std::forward<Args>(args)..., this);
    SetPane(index, flags, title, view);
    return view;
  }
  // A nested splitter as the child of pane index.
  virtual CBiSplitterWnd* CreateSplitter(int index, unsigned flags, const QString& title, unsigned style,
                                         int identifier = 0);

  virtual unsigned GetStyle() const { return layout_.style(); }
  virtual void ModifyStyle(unsigned remove, unsigned add);
  virtual unsigned GetPaneFlags(int index) const { return layout_.paneFlags(index); }
  virtual void ModifyPaneFlags(int index, unsigned remove, unsigned add);
  virtual void RecalcLayout();
  virtual void ClosePaneOf(QWidget* window);
  virtual void ClosePane(int index);
  virtual void ShowPane(int index);
  virtual void ShowPaneOf(QWidget* window);
  virtual void TogglePane(int index);
  virtual void SetActivePane(int index);
  virtual int GetActivePane() const { return activePane_; }
  virtual bool IsPaneVisible(int index) const { return layout_.IsPaneVisible(index); }

  void SetBarWidth(int pixels);
  int GetPosition() const { return layout_.position(); }
  void SetPosition(int pixels);
  void SetPositionFromEnd(int pixels);
  QWidget* GetPane(int index) const { return panes_[index == 0 ? 0 : 1].child; }
  int identifier() const { return identifier_; }
  bool nested() const { return parentSplitter_ != nullptr; }
  const SplitterLayout& layout() const { return layout_; }
  // The close and bar buttons as they are laid out now.
  std::vector<PaintedButton> PaintedButtons() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Pane {
    QString title;
    QWidget* child = nullptr;
  };
  PaintedButtonFocus* buttonFocus_ = nullptr;  // owned by this widget

  int IndexOf(const QWidget* window) const;
  void UpdateFocusPolicy();
  void ApplyGeometry();
  void UpdateCursor(const QPoint& point);
  void PaintCaption(class QPainter& painter, int index);
  void PaintButton(class QPainter& painter, const QRect& rect, ButtonState state, int glyph);

  SplitterLayout layout_;
  std::array<Pane, 2> panes_{};
  int identifier_;
  int activePane_ = -1;
  CBiSplitterWnd* parentSplitter_ = nullptr;
  QWidget* dragIndicator_ = nullptr;
  // Positions set before the splitter was shown wait for its real size.
  std::optional<int> pendingFromEnd_;
};

}  // namespace lanternix::ui
