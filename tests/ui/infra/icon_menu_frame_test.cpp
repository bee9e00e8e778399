// Menu images at a device pixel ratio of 2: a menu entry shows its command's
// toolbar image drawn from the SVG at twice its size, in the form of the
// entry's state, and an entry whose command no toolbar has shows none.
#include "ui/infra/icon_menu_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QStyle>

#include "hidpi_fixture.h"
#include "test_folder.h"
#include "ui/infra/command_table.h"
#include "ui/infra/image_derivation.h"
#include "ui/infra/image_tool_bar.h"

namespace lanternix::ui {
namespace {

constexpr int kStripes = 201;
constexpr int kDisabledStripes = 202;
constexpr int kNoImage = 203;

class IconMenuFrameHiDpi : public lanternix::testing::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    commands_.Map(kStripes, [] {});
    commands_.Map(kNoImage, [] {});
    ToolBarResource resource;
    resource.imageWidth = 24;
    resource.imageHeight = 24;
    resource.buttons = {{kStripes, QStringLiteral("条纹")}, {kDisabledStripes, QStringLiteral("灰")}};
    const QString stripes = hidpi::WriteStripesSvg(folder_, 24);
    resource.images = {stripes, stripes};
    toolbar_ = new CImageToolBar(QStringLiteral("工具栏"), &frame_);
    ASSERT_TRUE(toolbar_->LoadToolBar(resource, commands_, true));
    frame_.AddMenuToolBar(toolbar_);
  }

  // A menu holding only the entry of the command, laid out and grabbed.
  QPixmap GrabMenuOf(int command, QAction** entry) {
    menu_.clear();
    *entry = commands_.NewAction(command, QString(), {}, &menu_);
    menu_.addAction(*entry);
    commands_.RefreshStates();
    frame_.ApplyMenuImages(&menu_);
    menu_.resize(menu_.sizeHint());
    return menu_.grab();
  }

  CommandTable commands_;
  CIconMenuFrame frame_;
  CImageToolBar* toolbar_ = nullptr;
  QMenu menu_;
};

TEST_F(IconMenuFrameHiDpi, EntryShowsTheWholeToolbarImageSharp) {
  QAction* entry = nullptr;
  const QPixmap grabbed = GrabMenuOf(kStripes, &entry);
  ASSERT_TRUE(entry->isEnabled());
  EXPECT_EQ(grabbed.devicePixelRatio(), 2.0);
  // Entries measure their images at the toolbar's image size.
  EXPECT_EQ(menu_.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu_), 24);
  EXPECT_GE(menu_.actionGeometry(entry).height(), 24);
  const auto scan = hidpi::ScanStripes(grabbed);
  EXPECT_EQ(scan.pureBox.size(), QSize(48, 48)) << "the whole 24 x 24 image at ratio 2";
  EXPECT_GE(scan.sharpPairs, 47 * 48) << "every stripe one device pixel wide";
}

// The selected form is the hot image and the disabled form the grey one, both
// drawn at ratio 2; a grey entry's grab has no pure colours left.
TEST_F(IconMenuFrameHiDpi, EntryStatesUseTheDerivedImagesAtTheRatio) {
  QAction* entry = nullptr;
  const QPixmap grabbed = GrabMenuOf(kDisabledStripes, &entry);
  ASSERT_FALSE(entry->isEnabled());
  EXPECT_TRUE(hidpi::ScanStripes(grabbed).pureBox.isEmpty());

  const QImage sharp = RenderImageFile(hidpi::WriteStripesSvg(folder_, 24), QSize(48, 48));
  struct Form {
    QIcon::Mode mode;
    QImage expected;
  } forms[] = {{QIcon::Selected, DeriveHotImage(sharp)}, {QIcon::Disabled, DeriveDisabledImage(sharp)}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.mode);
    const QPixmap pixmap = entry->icon().pixmap(QSize(24, 24), 2.0, form.mode);
    EXPECT_EQ(pixmap.size(), QSize(48, 48));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    QImage pixels = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    pixels.setDevicePixelRatio(1.0);
    EXPECT_TRUE(pixels == QPixmap::fromImage(form.expected).toImage().convertToFormat(QImage::Format_ARGB32))
        << "pixels differ";
  }
}

TEST_F(IconMenuFrameHiDpi, CommandWithoutToolbarButtonGetsNoImage) {
  QAction* entry = nullptr;
  GrabMenuOf(kNoImage, &entry);
  EXPECT_TRUE(entry->icon().isNull());

  frame_.SetMenuImages(false);
  GrabMenuOf(kStripes, &entry);
  EXPECT_TRUE(entry->icon().isNull());
  EXPECT_TRUE(frame_.MenuImageSize().isEmpty());
}

}  // namespace
}  // namespace lanternix::ui
