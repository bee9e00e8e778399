/*
 * Turns a height and two colours into flat bands, then paints them as plain rectangles. The short
 * FillGradient picks the palette colours and calls the long one, which shifts the bands from
 * GradientBands down to the rectangle's top.
 */
#include "ui/infra/gradient_fill.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cstdlib>

namespace lanternix::ui {

std::vector<GradientBand> GradientBands(const QColor& start, const QColor& end, int height) {
  const int dr = end.red() - start.red();
  const int dg = end.green() - start.green();
  const int db = end.blue() - start.blue();
  const int count = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
  std::vector<GradientBand> bands;
  if (count == 0 || height <= 0) return bands;
  bands.reserve(static_cast<std::size_t>(count));
  // With height 9 and a largest difference of 4 the step is 2.5, so bands start at rows 0, 2, 5
  // and 7. A band's bottom uses the same expression as the next top, so no gap opens.
  const double step = (height + 1) / static_cast<double>(count);
  for (int i = 0; i < count; ++i) {
    GradientBand band;
    band.top = static_cast<int>(i * step);
    band.bottom = static_cast<int>((i + 1) * step);
    band.colour = QColor(start.red() + dr * i / count, start.green() + dg * i / count, start.blue() + db * i / count);
    bands.push_back(band);
  }
  return bands;
}

void FillGradient(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end) {
  for (const GradientBand& band : GradientBands(start, end, rect.height())) {
    // With more bands than rows, some truncate to no height.
    if (band.bottom <= band.top) continue;
    painter.fillRect(QRect(rect.left(), rect.top() + band.top, rect.width(), band.bottom - band.top), band.colour);
  }
}

void FillGradient(QPainter& painter, const QRect& rect) {
  const QPalette palette = QApplication::palette();
  FillGradient(painter, rect, palette.color(QPalette::Button), palette.color(QPalette::Light));
}

}  // namespace lanternix::ui
