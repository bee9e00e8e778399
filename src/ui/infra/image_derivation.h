// The derived toolbar images: a grey "disabled" image and a darker "hot" image,
// computed pixel by pixel from the normal image.
//
// Pure functions, callable from any thread. Images with an alpha channel keep
// each pixel's alpha; in images without one (24-bit), magenta RGB(255, 0, 255)
// is the transparent colour and stays magenta in both derived images.
#pragma once

#include <QImage>
#include <QRgb>

namespace lanternix::ui {

inline constexpr QRgb kMaskColour = 0xFFFF00FF;

// Grey level 255 * (L / 255)^0.5 with L = 0.299 R + 0.587 G + 0.114 B, truncated.
int DisabledGrey(int red, int green, int blue);
// One channel of the hot image: 255 * (c / 255)^1.4, truncated.
int HotChannel(int channel);

QRgb DisabledPixel(QRgb pixel, bool keepMagenta);
QRgb HotPixel(QRgb pixel, bool keepMagenta);

// The whole image; magenta is kept when the image has no alpha channel.
QImage DeriveDisabledImage(const QImage& normal);
QImage DeriveHotImage(const QImage& normal);

}  // namespace lanternix::ui
