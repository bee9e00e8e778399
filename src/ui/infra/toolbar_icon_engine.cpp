/*
 * Draws one SVG file as a toolbar icon at whatever pixel size and mode is asked for. Painting
 * converts its rectangle to device pixels and goes through the same pixmap request as other
 * callers. That request looks in the application-wide pixmap cache and, on a miss, renders the
 * file, reduces it to the list depth and derives the image of the mode. The constructor tests the
 * file once, and the later answers about validity and sizes rest on that result.
 */
#include "ui/infra/toolbar_icon_engine.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <cmath>
#include <utility>

#include "ui/infra/image_derivation.h"

namespace lanternix::ui {
namespace {

QImage ImageForMode(const QImage& normal, QIcon::Mode mode, ImageDepth depth) {
  if (depth == ImageDepth::Colour4) return normal;  // 4-bit lists have no derived images
  switch (mode) {
    case QIcon::Active:
    case QIcon::Selected:
      return DeriveHotImage(normal);
    case QIcon::Disabled:
      return DeriveDisabledImage(normal);
    case QIcon::Normal:
      break;
  }
  return normal;
}

}  // namespace

ToolbarIconEngine::ToolbarIconEngine(QString svgFile, QSize size, ImageDepth depth)
    : file_(std::move(svgFile)), size_(size), depth_(depth), valid_(QSvgRenderer(file_).isValid() && !size.isEmpty()) {}

QPixmap ToolbarIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) {
  if (!valid_ || size.isEmpty()) return {};
  // The cache is shared by the whole application, so the key carries a prefix and every input of
  // the drawing. A 24x24 disabled icon at 32 bits ends in ":24x24:1:2". The file's content is not
  // part of it.
  const QString cacheKey = QStringLiteral("lanternix-toolbar:%1:%2x%3:%4:%5")
                               .arg(file_)
                               .arg(size.width())
                               .arg(size.height())
                               .arg(static_cast<int>(mode))
                               .arg(static_cast<int>(depth_));
  QPixmap pixmap;
  if (QPixmapCache::find(cacheKey, &pixmap)) return pixmap;
  const QImage normal = ListImage(RenderImageFile(file_, size), depth_);
  pixmap = ListPixmap(ImageForMode(normal, mode, depth_));
  // ImageForMode hands a 4-bit image back unchanged, so the widget style makes the disabled look
  // here.
  if (depth_ == ImageDepth::Colour4 && mode == QIcon::Disabled) {
    QStyleOption option;
    pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
  }
  QPixmapCache::insert(cacheKey, pixmap);
  return pixmap;
}

void ToolbarIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  // A 16x16 rectangle at ratio 1.5 asks for 24x24 pixels.
  const QSize pixels(static_cast<int>(std::lround(rect.width() * ratio)),
                     static_cast<int>(std::lround(rect.height() * ratio)));
  QPixmap image = pixmap(pixels, mode, state);
  // Without the ratio those 24 pixels would cover 24 units instead of 16. Setting it detaches this
  // copy, so the cached pixmap keeps its own ratio.
  image.setDevicePixelRatio(ratio);
  painter->drawPixmap(rect.topLeft(), image);
}

QSize ToolbarIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) { return valid_ ? size : QSize(); }

QList<QSize> ToolbarIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
  return valid_ ? QList<QSize>{size_} : QList<QSize>{};
}

QIconEngine* ToolbarIconEngine::clone() const { return new ToolbarIconEngine(*this); }

QString ToolbarIconEngine::key() const { return QStringLiteral("lanternix-toolbar"); }

bool ToolbarIconEngine::isNull() { return !valid_; }

}  // namespace lanternix::ui
