/*
 * Gives buttons that exist only as painted areas an accessible object and a keyboard focus. Both
 * sides ask the host for its current button list whenever they need it and keep just an index, so
 * the list may change between calls. Constructing a PaintedButtonFocus registers the host's
 * address, which lets the accessibility factory recognise the host and wrap it in an
 * AccessiblePaintedHost. That object creates one child per button on demand, while the focus
 * object filters the host's events and moves or presses by key.
 */
#include "ui/infra/painted_buttons.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>
#include <unordered_set>

namespace lanternix::ui {
namespace {

// A null widget or one that is not a host gives an empty list, which callers treat as having no
// buttons.
std::vector<PaintedButton> ButtonsOf(const QWidget* widget) {
  const auto* host = dynamic_cast<const PaintedButtonHost*>(widget);
  return host ? host->PaintedButtons() : std::vector<PaintedButton>{};
}

// One painted button: no object of its own, so it is found through its host
// and its place in the host's list.
class AccessiblePaintedButton : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  AccessiblePaintedButton(QWidget* host, int index) : host_(host), index_(index) {}

  // The guarded pointer turns null when the host is destroyed, and the index falls out of range
  // when the host's list shrinks. The other methods check this before they call Button().
  bool isValid() const override { return host_ && index_ < static_cast<int>(ButtonsOf(host_).size()); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(host_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text kind) const override {
    // The name also serves as the description; other kinds of text stay empty.
    if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Description)) return {};
    return Button().name;
  }
  QAccessible::Role role() const override { return isValid() ? Button().role : QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.focusable = true;
    state.selectable = Button().role == QAccessible::PageTab;
    state.selected = Button().selected;
    state.invisible = !host_->isVisible();
    return state;
  }
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect local = Button().rect;
    // The button's rectangle is in host coordinates, but accessibility clients expect screen
    // coordinates.
    return QRect(host_->mapToGlobal(local.topLeft()), local.size());
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& name) override {
    if (name != pressAction() || !isValid()) return;
    // Works on a copy, so the function object stays alive even if pressing makes the host rebuild
    // its buttons.
    const PaintedButton button = Button();
    if (button.press) button.press();
  }

 private:
  // Requires isValid(): the index is not checked here.
  PaintedButton Button() const { return ButtonsOf(host_)[static_cast<std::size_t>(index_)]; }

  QPointer<QWidget> host_;
  int index_;
};

// The host: its painted buttons come first, then its child widgets.
class AccessiblePaintedHost : public QAccessibleWidget {
 public:
  explicit AccessiblePaintedHost(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
  ~AccessiblePaintedHost() override {
    // Registered interfaces stay in Qt's accessibility cache until they are deleted by their id.
    for (QAccessible::Id id : buttonIds_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return ButtonCount() + QAccessibleWidget::childCount(); }
  QAccessibleInterface* child(int index) const override {
    const int buttons = ButtonCount();
    if (index < 0) return nullptr;
    // Indexes past the buttons belong to child widgets: with 3 buttons, index 4 is widget child 1.
    if (index >= buttons) return QAccessibleWidget::child(index - buttons);
    // Fills the list up to the index asked for, so that position i always holds button i. Entries
    // are kept when the host's list shrinks; they report themselves invalid and serve again if it
    // grows.
    while (static_cast<int>(buttonIds_.size()) <= index) {
      const int next = static_cast<int>(buttonIds_.size());
      buttonIds_.push_back(QAccessible::registerAccessibleInterface(new AccessiblePaintedButton(widget(), next)));
    }
    return QAccessible::accessibleInterface(buttonIds_[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < buttonIds_.size(); ++i) {
      if (QAccessible::accessibleInterface(buttonIds_[i]) == child) return static_cast<int>(i);
    }
    // Not a button, so the base class looks among the child widgets, and its answer is shifted
    // past the buttons. The -1 for an unknown child must not be shifted.
    const int widgetIndex = QAccessibleWidget::indexOfChild(child);
    return widgetIndex < 0 ? -1 : widgetIndex + ButtonCount();
  }

 private:
  int ButtonCount() const { return static_cast<int>(ButtonsOf(widget()).size()); }

  mutable std::vector<QAccessible::Id> buttonIds_;
};

// The hosts with painted buttons, by address. The factory is asked about
// every object, also the browser engine's own items, whose classes carry no
// type information: it touches none of them before knowing it is one of ours.
// GUI thread only.
std::unordered_set<const QObject*>& Hosts() {
  static std::unordered_set<const QObject*> hosts;
  return hosts;
}

QAccessibleInterface* PaintedHostFactory(const QString&, QObject* object) {
  if (!Hosts().count(object)) return nullptr;
  // The cast is valid because only the PaintedButtonFocus constructor adds addresses, and it takes
  // a QWidget.
  auto* widget = static_cast<QWidget*>(object);
  // Returning null lets Qt go on to its other factories.
  if (!dynamic_cast<PaintedButtonHost*>(widget)) return nullptr;
  return new AccessiblePaintedHost(widget);
}

}  // namespace

void InstallPaintedButtonAccessibility() {
  // A static local is initialised once, so repeated calls install the factory a single time.
  static const bool installed = [] {
    QAccessible::installFactory(PaintedHostFactory);
    return true;
  }();
  (void)installed;
}

PaintedButtonFocus::PaintedButtonFocus(QWidget* host) : QObject(host), host_(host) {
  // Before anything that could make Qt create the host's accessible object.
  Hosts().insert(host);
  InstallPaintedButtonAccessibility();
  host->installEventFilter(this);
}

// Uses the host only as an address, because a host that deletes this object as its child is
// already partly destroyed. The entry must go, or a later object at the same address would be
// taken for a host.
PaintedButtonFocus::~PaintedButtonFocus() { Hosts().erase(host_); }

std::vector<PaintedButton> PaintedButtonFocus::Buttons() const { return ButtonsOf(host_); }

bool PaintedButtonFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched != host_) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      // A key that was not used goes on to the host. One that was used stops here, after a repaint
      // that shows the moved focus or the effect of the press.
      if (!HandleKey(static_cast<const QKeyEvent&>(*event), Buttons())) return false;
      host_->update();
      return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      host_->update();
      // The host still receives the focus event itself.
      return false;
    default:
      return false;
  }
}

// The stored index may be older than the list, so it is wrapped on each use: 4 with 3 buttons left
// means button 1. Without buttons the result is -1.
int PaintedButtonFocus::focused(std::size_t count) const {
  if (count == 0) return -1;
  return focused_ % static_cast<int>(count);
}

bool PaintedButtonFocus::HandleKey(const QKeyEvent& event, const std::vector<PaintedButton>& buttons) {
  if (buttons.empty()) return false;
  const int count = static_cast<int>(buttons.size());
  const int current = focused(buttons.size());
  switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      // Adding the count keeps the sum from going negative: from button 0 of 3, (0 + 3 - 1) % 3
      // gives 2.
      focused_ = (current + count - 1) % count;
      return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
      focused_ = (current + 1) % count;
      return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (buttons[static_cast<std::size_t>(current)].press) buttons[static_cast<std::size_t>(current)].press();
      // The key counts as used even when the button has no press function.
      return true;
    default:
      return false;
  }
}

void PaintedButtonFocus::Paint(QPainter& painter) const {
  if (!host_->hasFocus()) return;
  const std::vector<PaintedButton> buttons = Buttons();
  const int current = focused(buttons.size());
  if (current < 0) return;
  QStyleOptionFocusRect option;
  option.initFrom(host_);
  // One pixel inside the button, so the frame does not cover its edge.
  option.rect = buttons[static_cast<std::size_t>(current)].rect.adjusted(1, 1, -1, -1);
  host_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, host_);
}

}  // namespace lanternix::ui
