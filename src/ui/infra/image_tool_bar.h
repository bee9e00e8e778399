// CImageToolBar: a flat toolbar whose buttons show true-colour images with the
// derived hot and disabled images, over a gradient background.
//
// A toolbar resource lists the image size, one command number per button
// (0 for a separator) and the SVG files of the images; the n-th non-separator
// button shows image n, drawn from its file at the screen's device pixel
// ratio. The buttons are the command table's actions, so a button runs its
// command's handler and follows its enabled state. GUI thread only.
#pragma once

#include <QStringList>
#include <QToolBar>
#include <map>
#include <vector>

#include "ui/infra/toolbar_image_lists.h"

namespace lanternix::ui {

class CommandTable;

struct ToolBarButton {
  int command = 0;  // 0: separator
  QString text;     // shown beside the image when the toolbar shows texts
};

struct ToolBarResource {
  int identifier = 0;
  int imageWidth = 24;
  int imageHeight = 24;
  std::vector<ToolBarButton> buttons;
  QStringList images;  // one SVG file per image; may hold more images than buttons
};

class CImageToolBar : public QToolBar {
  Q_OBJECT

 public:
  CImageToolBar(const QString& title, QWidget* parent);

  // Sets the buttons, the sizes and the image lists. False (and no buttons)
  // when the image lists cannot be made from the strip.
  bool LoadToolBar(const ToolBarResource& resource, CommandTable& commands, bool trueColour);

  const ToolbarImageLists& imageLists() const { return images_; }
  int identifier() const { return identifier_; }
  // Image index of the button of the command, -1 when the toolbar has none.
  int ImageOf(int command) const;
  QAction* ActionOf(int command) const;
  // Gives the button of command the number, image and text of another command
  // (the update button turning into the stop button and back).
  void ReplaceButton(int command, int newCommand, int image, const QString& text, CommandTable& commands);

  bool gradient() const { return gradient_; }
  void SetGradient(bool on);
  bool themeAwareSizing() const { return themeAware_; }
  void SetThemeAwareSizing(bool on) { themeAware_ = on; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ToolbarImageLists images_;
  std::map<int, int> imageOf_;
  std::map<int, QAction*> actionOf_;
  int identifier_ = 0;
  bool gradient_ = true;
  bool themeAware_ = true;
};

}  // namespace lanternix::ui
