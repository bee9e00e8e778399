/*
 * Places and paints the popup and passes Qt's events on to state_, which decides what is shown.
 * Control runs in a circle: state_ starts timers through the host functions, their timeouts and
 * the pointer's events go back into state_, and StateChanged brings the window in line with it.
 * The constructor depends on its order, since the resources must be registered before a picture is
 * loaded, and the window's size, its mask and the buttons' places come from those pictures.
 */
#include "ui/reading/news_popup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>

#include "platform/codepage.h"
#include "ui/infra/code_page_text.h"
#include "ui/reading/about_dialog.h"
#include "ui/reading/news_popup_button.h"
#include "ui/reading/news_popup_corner.h"

// The pictures live in a static library, whose resources must be registered by name.
static void InitPopupResources() { Q_INIT_RESOURCE(lanternix); }

namespace lanternix::ui {

namespace {

// Where things sit on the background picture (304 x 114).
constexpr int kBandHeight = 28;
constexpr int kButtonTop = 5;
// 12 + 280 = 292 leaves the same margin of 12 on the right of the 304 wide picture.
constexpr int kTextLeft = 12;
constexpr int kTextWidth = 280;
constexpr QRect kHeaderArea(kTextLeft, 36, kTextWidth, 18);
constexpr QRect kTitleArea(kTextLeft, 57, kTextWidth, 50);
const QColor kHeaderColour(111, 118, 147);
const QColor kBandTextColour(255, 255, 255);
const QColor kTitleColour(32, 40, 64);

// Hands over width and height, not QRect's right() and bottom(), which lie one pixel short of the
// true edges.
PopupRect ToPopupRect(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// Feeds are outside input: only web addresses are opened, never a script or a
// local file that a hostile feed put in as a link.
bool IsWebLink(const std::string& link) {
  // A link without a scheme yields an empty string here and is refused too.
  const QString scheme = QUrl(Shown(link)).scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Drawn from its SVG source at the screen's pixel ratio, so that it stays
// sharp on HiDPI screens; its logical size is the SVG's own.
QPixmap Picture(const char* name, qreal ratio = QGuiApplication::primaryScreen()
                                                    ? QGuiApplication::primaryScreen()->devicePixelRatio()
                                                    : 1.0) {
  QSvgRenderer svg(QStringLiteral(":/popup/") + name);
  const QSize size = svg.defaultSize();
  // The pixmap is sized in device pixels and gets its ratio only after painting, so the SVG fills
  // all of it: 304 x 114 at ratio 2 becomes 608 x 228 pixels that still count as 304 x 114. The
  // transparent fill is needed because a new pixmap's contents are undefined.
  QPixmap pixmap(size * ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  svg.render(&painter);
  painter.end();
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace

CNewsPopup::CNewsPopup(QWidget* owner, model::ChannelList& channels, const app::AppSettings& settings)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      state_(channels, settings, *this),
      fades_(PlatformHasWindowOpacity()) {
  InitPopupResources();
  setObjectName(QStringLiteral("NewsPopup"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_X11DoNotAcceptFocus);
  setFocusPolicy(Qt::NoFocus);
  // Without tracking, moves arrive only while a button is held, and hovering would reach neither
  // state_ nor the cursor change.
  setMouseTracking(true);

  background_ = Picture("background.svg");
  setFixedSize(background_.deviceIndependentSize().toSize());
  // The picture's transparent corners are cut out of the window (the mask in
  // logical pixels).
  const QPixmap outline = Picture("background.svg", 1.0);
  if (outline.hasAlphaChannel()) setMask(outline.mask());
  // Has to follow setFixedSize, as the buttons are placed from the right edge by width().
  CreateButtons();

  // A timer's place in the array is its PopupTimer value, which StartTimer and StopTimer rely on
  // as well.
  for (std::size_t index = 0; index < timers_.size(); ++index) {
    connect(&timers_[index], &QTimer::timeout, this, [this, index] { state_.OnTimer(static_cast<PopupTimer>(index)); });
  }
}

// Discard runs while the timers and buttons still exist and host calls still reach this class; the
// members are destroyed only afterwards.
CNewsPopup::~CNewsPopup() { state_.Discard(); }

// The platforms whose windows apply setWindowOpacity (X11 through the
// compositor's opacity property); Wayland, offscreen and the framebuffer ones do not.
bool CNewsPopup::PlatformHasWindowOpacity() {
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("xcb") || name == QLatin1String("windows") || name == QLatin1String("cocoa");
}

void CNewsPopup::CreateButtons() {
  pin_ = new CPopupButton(Picture("pin.svg"), Picture("pin_pressed.svg"), this);
  pin_->setObjectName(QStringLiteral("PinButton"));
  pin_->setToolTip(QStringLiteral("保持显示"));
  close_ = new CPopupButton(Picture("close.svg"), Picture("close_pressed.svg"), this);
  close_->setObjectName(QStringLiteral("CloseButton"));
  close_->setToolTip(QStringLiteral("关闭"));

  const int buttonWidth = pin_->width();
  // Leaves half a button's width between the two and to the right of the close button: buttons 16
  // wide in a window of 304 would start at 256 and 280.
  pin_->move(width() - 3 * buttonWidth, kButtonTop);
  close_->move(width() - buttonWidth * 3 / 2, kButtonTop);
  connect(pin_, &QAbstractButton::clicked, this, [this] { state_.TogglePin(); });
  connect(close_, &QAbstractButton::clicked, this, [this] { state_.Close(); });
}

QRect CNewsPopup::headerArea() const { return kHeaderArea; }
QRect CNewsPopup::titleArea() const { return kTitleArea; }

// The timer repeats until StopTimer; starting one that already runs begins its period anew.
void CNewsPopup::StartTimer(PopupTimer timer, int periodMs) {
  timers_[static_cast<std::size_t>(timer)].start(periodMs);
}

void CNewsPopup::StopTimer(PopupTimer timer) { timers_[static_cast<std::size_t>(timer)].stop(); }

bool CNewsPopup::PointerInside() const { return isVisible() && rect().contains(mapFromGlobal(QCursor::pos())); }

void CNewsPopup::StateChanged() {
  if (state_.visible()) {
    if (fades_) setWindowOpacity(state_.opacity() / double(NewsPopupState::kFullOpacity));
    // The corner is chosen only when a hidden popup appears, so later state changes do not undo a
    // drag. The opacity is set before show() so that a fade does not begin with a flash.
    if (!isVisible()) {
      PlaceAtCorner();
      show();
    }
  } else if (isVisible()) {
    hide();
    dragging_ = false;
  }
  pin_->SetSwapped(state_.pinned());
  update();
}

void CNewsPopup::PlaceAtCorner() {
  const QWidget* owner = parentWidget();
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const PopupPoint corner =
      ChoosePopupCorner(ToPopupRect(screen->geometry()), ToPopupRect(screen->availableGeometry()), width(), height());
  move(corner.x, corner.y);
}

void CNewsPopup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, background_);

  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.setPen(kBandTextColour);
  painter.drawText(QRect(kTextLeft, 0, kTextWidth, kBandHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8(kProgramTitle));

  painter.setFont(font());
  painter.setPen(kHeaderColour);
  const QString header = Shown(state_.header());
  painter.drawText(kHeaderArea, Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(header, Qt::ElideRight, kHeaderArea.width()));
  DrawTitle(painter, Shown(state_.title()));
}

// Wrapped at word boundaries (anywhere in Chinese text), with an ellipsis on
// the last line that fits when the rest does not.
void CNewsPopup::DrawTitle(QPainter& painter, const QString& title) const {
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // A line spacing of 16 gives 50 / 16 = 3 lines; a font taller than the area still gets one.
  const int lineCount = std::max(1, kTitleArea.height() / metrics.lineSpacing());
  QString text = title.simplified();

  QTextLayout layout(text, bold);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  std::vector<QString> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(kTitleArea.width());
    // The last line that fits takes all the remaining text, not just its wrapped part, so that
    // elidedText can tell whether anything is cut off.
    if (static_cast<int>(lines.size()) + 1 == lineCount) {
      lines.push_back(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, kTitleArea.width()));
      break;
    }
    lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
  }
  layout.endLayout();

  painter.setFont(bold);
  painter.setPen(kTitleColour);
  // drawText at a point takes the baseline, hence the ascent below the area's top.
  int baseline = kTitleArea.top() + metrics.ascent();
  for (const QString& line : lines) {
    painter.drawText(kTitleArea.left(), baseline, line);
    baseline += metrics.lineSpacing();
  }
}

// Needs a current entry, which mousePressEvent checks. An item whose link is refused is still
// marked read.
void CNewsPopup::OpenCurrentEntry() {
  // Copied: the callers may change the popup's entries.
  const std::string link = state_.CurrentEntry()->link;
  const int channel = state_.CurrentEntry()->channel;
  if (restore_) restore_();
  if (openInNewTab_ && IsWebLink(link)) openInNewTab_(link);
  if (markRead_) markRead_(channel, link);
}

void CNewsPopup::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (kTitleArea.contains(event->position().toPoint()) && state_.CurrentEntry()) {
    OpenCurrentEntry();
    return;
  }
  dragging_ = true;
  // Keeps the grabbed point under the pointer: a window at (1600, 900) pressed at (1650, 910)
  // gives (50, 10), and moving to (1660, 930) puts it at (1610, 920).
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CNewsPopup::mouseMoveEvent(QMouseEvent* event) {
  state_.OnMouseMove();
  const bool overTitle = kTitleArea.contains(event->position().toPoint());
  setCursor(overTitle ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragOffset_);
  }
}

void CNewsPopup::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void CNewsPopup::wheelEvent(QWheelEvent* event) {
  // Only the direction counts, so a large delta is still one step.
  const int delta = event->angleDelta().y();
  if (delta != 0) state_.OnWheel(delta > 0 ? +1 : -1);
  event->accept();
}

}  // namespace lanternix::ui
