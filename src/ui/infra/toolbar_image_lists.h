// ToolbarImageLists: the three image lists of a toolbar (normal, hot and
// disabled), all cut from one image strip of equally wide images. The hot and
// disabled images are derived from the normal ones (image_derivation.h).
//
// Owned by its CImageToolBar; GUI thread only (QPixmap). Failures come back as
// false and leave the lists empty.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QStringList>

namespace lanternix::ui {

enum class ImageDepth { Colour4, Colour24, Colour32 };

// 4 bits without true colour; with it 32 bits when the image-list toolkit's
// major version is above 5, else 24 bits (with magenta transparency).
ImageDepth ChooseImageDepth(bool trueColour, int toolkitMajorVersion);

// Renders the SVG (or other image) files side by side into one strip of
// width x height cells, transparent where the files draw nothing.
QImage RenderImageStrip(const QStringList& files, int width, int height);

class ToolbarImageLists {
 public:
  enum { kNormal = 0, kHot = 1, kDisabled = 2 };

  // Drops any old lists; the toolkit version defaults to the running Qt's.
  bool Create(int width, int height, bool trueColour, int count,
              int toolkitMajorVersion = QT_VERSION_MAJOR);
  // Cuts the strip into images; false when the lists were not created or the
  // strip is smaller than one image.
  bool Load(const QImage& strip);

  const QList<QImage>& list(int index) const { return lists_[index < 0 || index > 2 ? 0 : index]; }
  int count() const { return static_cast<int>(lists_[kNormal].size()); }
  int width() const { return width_; }
  int height() const { return height_; }
  ImageDepth depth() const { return depth_; }
  // The image as an icon: normal, hot (Active, Selected) and disabled modes.
  QIcon IconAt(int image) const;

 private:
  QList<QImage> lists_[3];
  ImageDepth depth_ = ImageDepth::Colour4;
  int width_ = -1;
  int height_ = -1;
  bool created_ = false;
};

}  // namespace lanternix::ui
