// ToolbarIconEngine: the icon of one toolbar image, drawn from its SVG file at
// the pixel size each request asks for, so that buttons and menu entries stay
// sharp at any device pixel ratio (and follow a window onto a screen of
// another ratio). The hot (Active, Selected) and disabled forms are derived
// from the freshly drawn image as the toolbar's image lists derive them; lists
// without an alpha channel get the magenta-keyed form of the image.
//
// GUI thread only (QPixmap). An SVG file that cannot be read gives a null icon.
#pragma once

#include <QIconEngine>
#include <QSize>
#include <QString>

#include "ui/infra/toolbar_image_lists.h"

namespace lanternix::ui {

class ToolbarIconEngine : public QIconEngine {
 public:
  // size: the image's size in device-independent pixels.
  ToolbarIconEngine(QString svgFile, QSize size, ImageDepth depth);

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  // size is in device pixels: QIcon multiplies by the device pixel ratio.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
  QIconEngine* clone() const override;
  QString key() const override;
  bool isNull() override;

 private:
  QString file_;
  QSize size_;
  ImageDepth depth_;
  bool valid_;
};

}  // namespace lanternix::ui
