/*
 * Draws a row of tabs in the header strip and shows the current tab's view below it. Everything
 * starts from the list of views and the current index: text widths become extents, and painting,
 * mouse clicks and the painted buttons all work from those same extents, so a tab is hit where it
 * is drawn. Clicks and buttons both end in SelectTab, which swaps the visible view, tells the two
 * pages and then emits the signal. Tabs are appended and never removed here, so an index stays
 * valid once given.
 */
#include "ui/reading/tab_wnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>

namespace lanternix::ui {
namespace {

constexpr int kTabPadding = 17;
constexpr int kMaxCaptionBytes = 39;

QFont BoldOf(const QFont& font) {
  QFont bold = font;
  bold.setBold(true);
  return bold;
}

}  // namespace

// Lays the tabs side by side without gaps. Widths 30 and 40 give 0 to 47 and 47 to 104, the right
// ends being exclusive.
std::vector<TabExtent> TabExtents(const std::vector<int>& textWidths) {
  std::vector<TabExtent> tabs;
  int left = 0;
  for (int width : textWidths) {
    tabs.push_back({left, left + width + kTabPadding});
    left += width + kTabPadding;
  }
  return tabs;
}

int TabHitTest(const std::vector<TabExtent>& tabs, int current, const QPoint& point) {
  for (int index = 0; index < static_cast<int>(tabs.size()); ++index) {
    const TabExtent& tab = tabs[index];
    // With the right end excluded, x = 47 in that example belongs to the second tab only.
    if (point.x() < tab.left || point.x() >= tab.right) continue;
    const int top = index == current ? 0 : 2;
    if (point.y() >= top && point.y() <= 20) return index;
  }
  return -1;
}

CTabWnd::CTabWnd(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ToluTabWnd"));
  // Before anything that could make Qt create our accessible object.
  buttonFocus_ = new PaintedButtonFocus(this);
  setAccessibleName(QStringLiteral("频道与收藏夹"));
  setFocusPolicy(Qt::TabFocus);
}

std::vector<PaintedButton> CTabWnd::PaintedButtons() const {
  std::vector<PaintedButton> buttons;
  const std::vector<TabExtent> tabs = Extents();
  // The method is const but a button's action selects a tab, so the lambda needs a non-const
  // pointer. It captures the index by value and must not outlive this widget.
  auto* self = const_cast<CTabWnd*>(this);
  for (int index = 0; index < count(); ++index) {
    const QRect rect(tabs[index].left, 0, tabs[index].right - tabs[index].left, kHeaderHeight);
    buttons.push_back({views_[index].caption, rect, QAccessible::PageTab, index == current_,
                       [self, index] { self->SelectTab(index); }});
  }
  return buttons;
}

void CTabWnd::AddView(QWidget* view, const QString& caption) {
  QString text = caption;
  while (text.toUtf8().size() > kMaxCaptionBytes) text.chop(1);
  // A change of parent also hides the widget, so the first view has to be shown again explicitly
  // below.
  view->setParent(this);
  view->setObjectName(QString::number(kFirstChildId + count()));
  view->setGeometry(2, 27, width() - 4, height() - 29);
  views_.push_back({text, view});
  // The first view becomes current without a currentChanged signal or an OnTabActivation call;
  // whoever adds it must not wait for either.
  if (current_ < 0) {
    current_ = 0;
    view->setEnabled(true);
    view->show();
  } else {
    view->setEnabled(false);
    view->hide();
  }
  LayoutViews();
  update();
}

QWidget* CTabWnd::ViewAt(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return views_[index].view;
}

void CTabWnd::SelectTab(int index) {
  if (index < 0 || index >= count() || index == current_) return;
  QWidget* old = ViewAt(current_);
  QWidget* next = ViewAt(index);
  if (old) {
    old->setEnabled(false);
    old->hide();
    // The old page is told while current_ still names it, so activeView() called from its handler
    // returns the old view. The new page is told after the switch. Views that do not implement
    // TabPage are skipped.
    if (auto* page = dynamic_cast<TabPage*>(old)) page->OnTabActivation(false, next);
  }
  current_ = index;
  next->setEnabled(true);
  next->show();
  next->setFocus(Qt::OtherFocusReason);
  if (auto* page = dynamic_cast<TabPage*>(next)) page->OnTabActivation(true, old);
  update();
  emit currentChanged(index);
}

void CTabWnd::LayoutViews() {
  const QRect area(0, kHeaderHeight, width(), std::max(0, height() - kHeaderHeight));
  for (const Tab& tab : views_) {
    if (tab.view->geometry() != area) tab.view->setGeometry(area);
  }
}

std::vector<TabExtent> CTabWnd::Extents() const {
  std::vector<int> widths;
  const QFontMetrics normal(font());
  const QFontMetrics bold(BoldOf(font()));
  for (int index = 0; index < count(); ++index) {
    // The current tab is measured in bold because it is painted in bold. Selecting another tab can
    // therefore shift the tabs, so extents are computed anew for each use.
    const QFontMetrics& metrics = index == current_ ? bold : normal;
    widths.push_back(metrics.horizontalAdvance(views_[index].caption));
  }
  return TabExtents(widths);
}

void CTabWnd::resizeEvent(QResizeEvent*) { LayoutViews(); }

void CTabWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A release outside the tabs yields -1, which SelectTab ignores.
  SelectTab(TabHitTest(Extents(), current_, event->position().toPoint()));
}

void CTabWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(QRect(0, 0, width(), kHeaderHeight), colours.color(QPalette::Button));
  painter.setPen(colours.color(QPalette::Light));
  painter.drawLine(0, kHeaderHeight - 1, width(), kHeaderHeight - 1);
  const std::vector<TabExtent> tabs = Extents();
  for (int index = 0; index < count(); ++index) {
    const bool isCurrent = index == current_;
    const int top = isCurrent ? 0 : 2;
    // The current tab fills all 25 rows and covers the light line on row 24, so it joins the view
    // below. Another tab starts at row 2 and is 22 high, ending at row 23 and leaving the line
    // visible.
    const QRect tab(tabs[index].left, top, tabs[index].right - tabs[index].left,
                    kHeaderHeight - top - (isCurrent ? 0 : 1));
    if (isCurrent) {
      painter.fillRect(tab, colours.color(QPalette::Window));
      painter.setPen(colours.color(QPalette::Light));
      painter.drawLine(tab.topLeft(), tab.bottomLeft());
      painter.drawLine(tab.topLeft(), tab.topRight());
      painter.setPen(colours.color(QPalette::Dark));
      painter.drawLine(tab.topRight(), tab.bottomRight());
      painter.setFont(BoldOf(font()));
    } else {
      painter.setPen(colours.color(QPalette::Mid));
      // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height,
      // hence the reduction.
      painter.drawRect(tab.adjusted(0, 0, -1, -1));
      painter.setFont(font());
    }
    painter.setPen(colours.color(QPalette::ButtonText));
    painter.drawText(tab, Qt::AlignCenter, views_[index].caption);
  }
  buttonFocus_->Paint(painter);
}

}  // namespace lanternix::ui
