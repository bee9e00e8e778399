// The gradient background of toolbars and tab strips: from the button-face
// colour at the top to the button-highlight colour at the bottom, in bands.
//
// GradientBands is pure; FillGradient paints on the GUI thread.
#pragma once

#include <QColor>
#include <QRect>
#include <vector>

class QPainter;

namespace lanternix::ui {

struct GradientBand {
  int top = 0;     // first row, relative to the rectangle's top
  int bottom = 0;  // one past the last row
  QColor colour;
};

// One band per step of the largest channel difference; equal colours give none.
std::vector<GradientBand> GradientBands(const QColor& start, const QColor& end, int height);

// Paints the bands of the palette's button and light colours over the rectangle.
void FillGradient(QPainter& painter, const QRect& rect);
void FillGradient(QPainter& painter, const QRect& rect, const QColor& start, const QColor& end);

}  // namespace lanternix::ui
