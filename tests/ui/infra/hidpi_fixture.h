// Shared pieces of the toolbar and menu image tests, which run at a device pixel
// ratio of 2 (QT_SCALE_FACTOR=2 on the offscreen platform).
//
// The stripes picture is n x n units of alternating pure red and pure blue
// stripes half a unit wide: shown at n x n device-independent pixels and drawn from the SVG at
// ratio 2 every device pixel column is pure red or pure blue, while a picture drawn at ratio 1 and
// then enlarged has only their purple mixture. So counting pure neighbours in a grabbed widget
// tells a sharp image from a blurred one, and the bounding box of the pure pixels tells whether the
// whole image was drawn.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

// Readable sizes in failure messages.
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " x " << size.height(); }

namespace lanternix::ui::hidpi {

inline QString WriteStripesSvg(const std::filesystem::path& folder, int units) {
  const std::string size = std::to_string(units);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size +
                    "\" viewBox=\"0 0 " + size + " " + size + "\">";
  for (int stripe = 0; stripe < 2 * units; ++stripe) {
    svg += "<rect x=\"" + std::to_string(stripe * 0.5) + "\" y=\"0\" width=\"0.5\" height=\"" + size + "\" fill=\"" +
           (stripe % 2 == 0 ? "#ff0000" : "#0000ff") + "\"/>";
  }
  svg += "</svg>";
  const std::filesystem::path file = folder / ("stripes" + size + ".svg");
  std::ofstream(file) << svg;
  return QString::fromStdString(file.string());
}

struct StripeScan {
  QRect pureBox;       // device pixels holding pure red or pure blue
  int sharpPairs = 0;  // horizontally adjacent pure red and pure blue pixels
};

inline bool IsPureRed(QRgb pixel) { return qRed(pixel) >= 240 && qGreen(pixel) <= 15 && qBlue(pixel) <= 15; }
inline bool IsPureBlue(QRgb pixel) { return qBlue(pixel) >= 240 && qRed(pixel) <= 15 && qGreen(pixel) <= 15; }

inline StripeScan ScanStripes(const QPixmap& grabbed) {
  const QImage image = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
  StripeScan scan;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (!IsPureRed(pixel) && !IsPureBlue(pixel)) continue;
      scan.pureBox |= QRect(x, y, 1, 1);
      if (x + 1 < image.width()) {
        const QRgb next = image.pixel(x + 1, y);
        if ((IsPureRed(pixel) && IsPureBlue(next)) || (IsPureBlue(pixel) && IsPureRed(next))) {
          ++scan.sharpPairs;
        }
      }
    }
  }
  return scan;
}

}  // namespace lanternix::ui::hidpi
