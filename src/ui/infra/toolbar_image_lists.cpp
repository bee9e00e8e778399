#include "ui/infra/toolbar_image_lists.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "ui/infra/image_derivation.h"

namespace lanternix::ui {
namespace {

// Magenta becomes transparent for display in lists without an alpha channel.
QPixmap ToPixmap(const QImage& image) {
  if (image.hasAlphaChannel()) return QPixmap::fromImage(image);
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(kMaskColour, Qt::MaskOutColor)));
  return pixmap;
}

}  // namespace

ImageDepth ChooseImageDepth(bool trueColour, int toolkitMajorVersion) {
  if (!trueColour) return ImageDepth::Colour4;
  return toolkitMajorVersion > 5 ? ImageDepth::Colour32 : ImageDepth::Colour24;
}

QImage RenderImageStrip(const QStringList& files, int width, int height) {
  QImage strip(width * static_cast<int>(files.size()), height, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter painter(&strip);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int index = 0; index < files.size(); ++index) {
    const QRect cell(index * width, 0, width, height);
    QSvgRenderer svg(files[index]);
    if (svg.isValid()) {
      svg.render(&painter, cell);
    } else {
      painter.drawImage(cell, QImage(files[index]));
    }
  }
  return strip;
}

bool ToolbarImageLists::Create(int width, int height, bool trueColour, int count,
                               int toolkitMajorVersion) {
  for (auto& list : lists_) list.clear();
  created_ = width > 0 && height > 0;
  if (!created_) return false;
  width_ = width;
  height_ = height;
  depth_ = ChooseImageDepth(trueColour, toolkitMajorVersion);
  lists_[kNormal].reserve(count);
  return true;
}

bool ToolbarImageLists::Load(const QImage& strip) {
  if (!created_ || strip.width() < width_ || strip.height() < height_) return false;
  for (auto& list : lists_) list.clear();
  // 24-bit lists (and 4-bit ones) drop the alpha channel: what the strip leaves
  // transparent becomes the mask colour.
  QImage source = strip;
  if (depth_ != ImageDepth::Colour32 || !strip.hasAlphaChannel()) {
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    QImage opaque(strip.size(), QImage::Format_RGB32);
    for (int y = 0; y < opaque.height(); ++y) {
      const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      auto* out = reinterpret_cast<QRgb*>(opaque.scanLine(y));
      for (int x = 0; x < opaque.width(); ++x) {
        out[x] = qAlpha(in[x]) < 128 ? kMaskColour : (in[x] | 0xFF000000);
      }
    }
    source = opaque;
  }
  const int images = source.width() / width_;
  for (int index = 0; index < images; ++index) {
    const QImage image = source.copy(index * width_, 0, width_, height_);
    lists_[kNormal].push_back(image);
    if (depth_ == ImageDepth::Colour4) continue;
    lists_[kHot].push_back(DeriveHotImage(image));
    lists_[kDisabled].push_back(DeriveDisabledImage(image));
  }
  return true;
}

QIcon ToolbarImageLists::IconAt(int image) const {
  QIcon icon;
  if (image < 0 || image >= count()) return icon;
  icon.addPixmap(ToPixmap(lists_[kNormal][image]), QIcon::Normal);
  if (image < lists_[kHot].size()) {
    icon.addPixmap(ToPixmap(lists_[kHot][image]), QIcon::Active);
    icon.addPixmap(ToPixmap(lists_[kHot][image]), QIcon::Selected);
  }
  if (image < lists_[kDisabled].size()) {
    icon.addPixmap(ToPixmap(lists_[kDisabled][image]), QIcon::Disabled);
  }
  return icon;
}

}  // namespace lanternix::ui
