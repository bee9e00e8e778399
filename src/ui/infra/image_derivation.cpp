/*
 * Derives whole images by running a per-pixel function over a 32-bit copy. The two Derive
 * functions differ only in the function they give to MapPixels, which also decides from the alpha
 * channel whether magenta must be kept.
 */
#include "ui/infra/image_derivation.h"

#include <cmath>

namespace lanternix::ui {
namespace {

bool IsMagenta(QRgb pixel) { return (pixel & 0x00FFFFFF) == (kMaskColour & 0x00FFFFFF); }

// The weights are applied in thousandths so that pure white gives exactly 255
// (in floating point the three weights add up to slightly less than one).
double Luminance(int red, int green, int blue) { return (299.0 * red + 587.0 * green + 114.0 * blue) / 1000.0; }

template <typename PixelFunction>
QImage MapPixels(const QImage& normal, PixelFunction function) {
  const bool hasAlpha = normal.hasAlphaChannel();
  // Both formats store a pixel as one QRgb, which the cast of the scan line below relies on.
  QImage image = normal.convertToFormat(hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = function(line[x], !hasAlpha);
  }
  return image;
}

}  // namespace

int DisabledGrey(int red, int green, int blue) {
  const double level = Luminance(red, green, blue);
  // The square root lifts dark tones: level 64 gives 127, while 0 and 255 stay as they are.
  return static_cast<int>(255.0 * std::sqrt(level / 255.0));
}

// The exponent above 1 darkens the middle tones: 128 gives 97, while 0 and 255 stay.
int HotChannel(int channel) { return static_cast<int>(255.0 * std::pow(channel / 255.0, 1.4)); }

QRgb DisabledPixel(QRgb pixel, bool keepMagenta) {
  // Without this test magenta would turn into grey 163 and no longer match the transparent colour.
  if (keepMagenta && IsMagenta(pixel)) return pixel;
  const int grey = DisabledGrey(qRed(pixel), qGreen(pixel), qBlue(pixel));
  return qRgba(grey, grey, grey, qAlpha(pixel));
}

QRgb HotPixel(QRgb pixel, bool keepMagenta) {
  if (keepMagenta && IsMagenta(pixel)) return pixel;
  return qRgba(HotChannel(qRed(pixel)), HotChannel(qGreen(pixel)), HotChannel(qBlue(pixel)), qAlpha(pixel));
}

QImage DeriveDisabledImage(const QImage& normal) { return MapPixels(normal, DisabledPixel); }

QImage DeriveHotImage(const QImage& normal) { return MapPixels(normal, HotPixel); }

}  // namespace lanternix::ui
