// ToolbarImageLists: the three image lists of a toolbar (normal, hot and
// disabled), all cut from one image strip of equally wide images. The hot and
// disabled images are derived from the normal ones (image_derivation.h).
//
// Sizes are in device-independent pixels; the images hold size x device pixel
// ratio pixels and carry that ratio. Lists loaded from SVG files hand out icons
// that draw each image anew from its file at whatever ratio a screen asks for.
//
// Owned by its CImageToolBar; GUI thread only (QPixmap). Failures come back as
// false and leave the lists empty.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QStringList>

namespace lanternix::ui {

enum class ImageDepth { Colour4, Colour24, Colour32 };

// 4 bits without true colour; with it 32 bits when the image-list toolkit's
// major version is above 5, else 24 bits (with magenta transparency).
ImageDepth ChooseImageDepth(bool trueColour, int toolkitMajorVersion);

// Draws one SVG (or other image) file to fill an image of exactly that many
// pixels, transparent where the file draws nothing.
QImage RenderImageFile(const QString& file, const QSize& pixels);
// Renders the files side by side into one strip of width x height cells at the
// device pixel ratio: the strip has ratio times as many pixels and carries it.
QImage RenderImageStrip(const QStringList& files, int width, int height, qreal devicePixelRatio = 1.0);
// The image as a list of the depth holds it: 24- and 4-bit lists have no alpha
// channel, so what is mostly transparent becomes the mask colour magenta.
QImage ListImage(const QImage& image, ImageDepth depth);
// A list image for display: magenta is masked out of images without alpha.
QPixmap ListPixmap(const QImage& image);

class ToolbarImageLists {
 public:
  enum { kNormal = 0, kHot = 1, kDisabled = 2 };

  // Drops any old lists; the toolkit version defaults to the running Qt's.
  bool Create(int width, int height, bool trueColour, int count, int toolkitMajorVersion = QT_VERSION_MAJOR);
  // Cuts the strip into images of width x height times the strip's device
  // pixel ratio; false when the lists were not created or the strip is
  // smaller than one image.
  bool Load(const QImage& strip);
  // Renders the files at the device pixel ratio and loads them; the icons of
  // the SVG files among them are drawn from the files at any ratio.
  bool Load(const QStringList& files, qreal devicePixelRatio);

  const QList<QImage>& list(int index) const { return lists_[index < 0 || index > 2 ? 0 : index]; }
  int count() const { return static_cast<int>(lists_[kNormal].size()); }
  int width() const { return width_; }
  int height() const { return height_; }
  ImageDepth depth() const { return depth_; }
  // The image as an icon: normal, hot (Active, Selected) and disabled modes.
  QIcon IconAt(int image) const;

 private:
  QIcon PixmapIcon(int image) const;

  QList<QImage> lists_[3];
  QList<QIcon> svgIcons_;  // per image; null where the image has no SVG file
  ImageDepth depth_ = ImageDepth::Colour4;
  int width_ = -1;
  int height_ = -1;
  bool created_ = false;
};

}  // namespace lanternix::ui
