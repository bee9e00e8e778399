/*
 * Turns a strip of equally wide pictures, or a list of files first rendered into such a strip,
 * into normal, hot and disabled images and then into icons. Create fixes the cell size and depth
 * and must succeed before either Load. Loading reduces the strip to the depth, cuts it into cells
 * and derives the other two lists from each cell. IconAt prefers an icon that redraws its SVG file
 * and otherwise builds one from the stored images.
 */
#include "ui/infra/toolbar_image_lists.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <cstring>

#include "ui/infra/image_derivation.h"
#include "ui/infra/toolbar_icon_engine.h"

namespace lanternix::ui {
namespace {

// Halves round away from zero: 18 at ratio 1.25 is 22.5 and gives 23. Rendering and cutting a
// strip both use this, so their cell borders agree.
int DevicePixels(int size, qreal ratio) { return static_cast<int>(std::lround(size * ratio)); }

}  // namespace

ImageDepth ChooseImageDepth(bool trueColour, int toolkitMajorVersion) {
  if (!trueColour) return ImageDepth::Colour4;
  return toolkitMajorVersion > 5 ? ImageDepth::Colour32 : ImageDepth::Colour24;
}

QImage RenderImageFile(const QString& file, const QSize& pixels) {
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QSvgRenderer svg(file);
  if (svg.isValid()) {
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  } else {
    // A file that is not a valid SVG is read as an ordinary image and stretched to the full size.
    painter.drawImage(QRect(QPoint(0, 0), pixels), QImage(file));
  }
  painter.end();
  // Painting was done premultiplied; the callers read and copy plain ARGB32 pixels.
  return image.convertToFormat(QImage::Format_ARGB32);
}

QImage RenderImageStrip(const QStringList& files, int width, int height, qreal devicePixelRatio) {
  const QSize cell(DevicePixels(width, devicePixelRatio), DevicePixels(height, devicePixelRatio));
  QImage strip(cell.width() * static_cast<int>(files.size()), cell.height(), QImage::Format_ARGB32);
  // Copied pixel for pixel: painting the cells in would blend them once more.
  for (int index = 0; index < files.size(); ++index) {
    const QImage image = RenderImageFile(files[index], cell);
    const auto bytes = static_cast<std::size_t>(cell.width()) * sizeof(QRgb);
    for (int y = 0; y < cell.height(); ++y) {
      // Both images have four bytes per pixel, so cell 2 of a 24-pixel width starts 192 bytes into
      // the row.
      std::memcpy(strip.scanLine(y) + index * bytes, image.constScanLine(y), bytes);
    }
  }
  strip.setDevicePixelRatio(devicePixelRatio);
  return strip;
}

QImage ListImage(const QImage& image, ImageDepth depth) {
  // Only a 32-bit list keeps alpha; an image without an alpha channel goes through the loop at any
  // depth.
  if (depth == ImageDepth::Colour32 && image.hasAlphaChannel()) return image;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  QImage opaque(image.size(), QImage::Format_RGB32);
  for (int y = 0; y < opaque.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(opaque.scanLine(y));
    for (int x = 0; x < opaque.width(); ++x) {
      // Alpha 127 becomes the mask colour, while 128 stays and is made fully opaque.
      out[x] = qAlpha(in[x]) < 128 ? kMaskColour : (in[x] | 0xFF000000);
    }
  }
  opaque.setDevicePixelRatio(image.devicePixelRatio());
  return opaque;
}

QPixmap ListPixmap(const QImage& image) {
  if (image.hasAlphaChannel()) return QPixmap::fromImage(image);
  // Key the mask colour out into an alpha channel: fully transparent or opaque.
  QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < keyed.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x) {
      // The top byte is left out of the comparison, so only the colour decides. A pixel drawn in
      // exactly the mask colour turns transparent too.
      if ((line[x] & 0x00FFFFFF) == (kMaskColour & 0x00FFFFFF)) line[x] = qRgba(0, 0, 0, 0);
    }
  }
  return QPixmap::fromImage(keyed);
}

bool ToolbarImageLists::Create(int width, int height, bool trueColour, int count, int toolkitMajorVersion) {
  // Clearing comes before the size check, so a refused size also leaves no images behind.
  for (auto& list : lists_) list.clear();
  svgIcons_.clear();
  created_ = width > 0 && height > 0;
  if (!created_) return false;
  width_ = width;
  height_ = height;
  depth_ = ChooseImageDepth(trueColour, toolkitMajorVersion);
  // The count only reserves room; the number of images follows from the strip loaded later.
  lists_[kNormal].reserve(count);
  return true;
}

bool ToolbarImageLists::Load(const QImage& strip) {
  const qreal ratio = strip.devicePixelRatio();
  const int cellWidth = DevicePixels(width_, ratio);
  const int cellHeight = DevicePixels(height_, ratio);
  // This test precedes the clearing, so a rejected strip leaves the lists as they were.
  if (!created_ || strip.width() < cellWidth || strip.height() < cellHeight) return false;
  for (auto& list : lists_) list.clear();
  svgIcons_.clear();
  const QImage source = ListImage(strip, depth_);
  // A remainder narrower than a cell is dropped: 100 pixels in cells of 16 give 6 images.
  const int images = source.width() / cellWidth;
  for (int index = 0; index < images; ++index) {
    QImage image = source.copy(index * cellWidth, 0, cellWidth, cellHeight);
    image.setDevicePixelRatio(ratio);
    lists_[kNormal].push_back(image);
    // The hot and disabled lists stay empty at 4 bits, which is why PixmapIcon checks their sizes.
    if (depth_ == ImageDepth::Colour4) continue;
    lists_[kHot].push_back(DeriveHotImage(image));
    lists_[kDisabled].push_back(DeriveDisabledImage(image));
  }
  return true;
}

bool ToolbarImageLists::Load(const QStringList& files, qreal devicePixelRatio) {
  // This must come first, because loading the strip clears svgIcons_. An empty file list gives a
  // null strip and fails here.
  if (!Load(RenderImageStrip(files, width_, height_, devicePixelRatio))) return false;
  // The engine checks its SVG once; an unreadable file leaves a null icon.
  for (const QString& file : files) {
    QIcon icon(new ToolbarIconEngine(file, QSize(width_, height_), depth_));
    // The null icon keeps the positions in step with the image lists and sends IconAt to the
    // stored pixmaps.
    svgIcons_.push_back(icon.isNull() ? QIcon() : icon);
  }
  return true;
}

QIcon ToolbarImageLists::IconAt(int image) const {
  if (image < 0 || image >= count()) return {};
  if (image < svgIcons_.size() && !svgIcons_[image].isNull()) return svgIcons_[image];
  return PixmapIcon(image);
}

QIcon ToolbarImageLists::PixmapIcon(int image) const {
  QIcon icon;
  // For a mode that gets no pixmap below, QIcon derives one from this normal one.
  icon.addPixmap(ListPixmap(lists_[kNormal][image]), QIcon::Normal);
  if (image < lists_[kHot].size()) {
    icon.addPixmap(ListPixmap(lists_[kHot][image]), QIcon::Active);
    icon.addPixmap(ListPixmap(lists_[kHot][image]), QIcon::Selected);
  }
  if (image < lists_[kDisabled].size()) {
    icon.addPixmap(ListPixmap(lists_[kDisabled][image]), QIcon::Disabled);
  }
  return icon;
}

}  // namespace lanternix::ui
