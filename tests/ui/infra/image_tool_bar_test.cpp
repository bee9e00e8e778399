// The toolbar at a device pixel ratio of 2: its images are drawn from the SVG
// files at twice their size, in all three forms, and the buttons show them
// whole and sharp.
#include "ui/infra/image_tool_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSvgRenderer>
#include <QToolButton>

#include "hidpi_fixture.h"
#include "test_folder.h"
#include "ui/infra/command_table.h"
#include "ui/infra/image_derivation.h"
#include "ui/infra/toolbar_icon_engine.h"

namespace lanternix::ui {
namespace {

QString IconFile(const char* name) {
  return QStringLiteral(LANTERNIX_SOURCE_DIR "/resources/icons/%1.svg").arg(QLatin1String(name));
}

// Pixmaps hold premultiplied pixels: compare what two pixmaps give back.
QImage PixelsOf(const QPixmap& pixmap) {
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  image.setDevicePixelRatio(1.0);
  return image;
}

class ImageToolBarHiDpi : public lanternix::testing::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    for (int command : {101, 102, 103}) commands_.Map(command, [] {});
  }

  ToolBarResource Resource(QStringList images, int size) {
    ToolBarResource resource;
    resource.imageWidth = size;
    resource.imageHeight = size;
    resource.buttons = {
        {101, QStringLiteral("添加频道")}, {0, {}}, {102, QStringLiteral("删除")}, {103, QStringLiteral("未映射")}};
    resource.images = std::move(images);
    return resource;
  }

  CommandTable commands_;
};

// Every list image and every icon mode is the SVG drawn at 48 x 48 device
// pixels (then derived), not a 24-pixel image enlarged.
TEST_F(ImageToolBarHiDpi, ImagesAreDrawnFromTheSvgAtTheDevicePixelRatio) {
  const QStringList files = {IconFile("add_channel"), IconFile("delete"), IconFile("search")};
  CImageToolBar toolbar(QStringLiteral("工具栏"), nullptr);
  ASSERT_TRUE(toolbar.LoadToolBar(Resource(files, 24), commands_, true));
  const ToolbarImageLists& lists = toolbar.imageLists();
  ASSERT_EQ(lists.count(), 3);
  EXPECT_EQ(toolbar.iconSize(), QSize(24, 24));

  struct Form {
    int list;
    QIcon::Mode mode;
    QImage (*derive)(const QImage&);
  } forms[] = {{ToolbarImageLists::kNormal, QIcon::Normal, [](const QImage& i) { return i; }},
               {ToolbarImageLists::kHot, QIcon::Active, DeriveHotImage},
               {ToolbarImageLists::kHot, QIcon::Selected, DeriveHotImage},
               {ToolbarImageLists::kDisabled, QIcon::Disabled, DeriveDisabledImage}};
  for (int image = 0; image < files.size(); ++image) {
    const QImage sharp = RenderImageFile(files[image], QSize(48, 48));
    for (const Form& form : forms) {
      SCOPED_TRACE(::testing::Message() << files[image].toStdString() << " mode " << form.mode);
      const QImage expected = form.derive(sharp);
      const QImage listed = lists.list(form.list)[image];
      EXPECT_EQ(listed.size(), QSize(48, 48));
      EXPECT_EQ(listed.devicePixelRatio(), 2.0);
      EXPECT_TRUE(listed.convertToFormat(QImage::Format_ARGB32) == expected) << "pixels differ";

      const QPixmap drawn = lists.IconAt(image).pixmap(QSize(24, 24), 2.0, form.mode);
      EXPECT_EQ(drawn.size(), QSize(48, 48));
      EXPECT_EQ(drawn.devicePixelRatio(), 2.0);
      EXPECT_TRUE(PixelsOf(drawn) == PixelsOf(QPixmap::fromImage(expected))) << "pixels differ";
    }
  }
  // The icons draw anew for other ratios too (a window moved to another screen).
  const QPixmap triple = lists.IconAt(0).pixmap(QSize(24, 24), 3.0);
  EXPECT_EQ(triple.size(), QSize(72, 72));
  EXPECT_TRUE(PixelsOf(triple) == PixelsOf(QPixmap::fromImage(RenderImageFile(files[0], QSize(72, 72)))))
      << "pixels differ";
}

// Laid out and painted at ratio 2, each button is big enough for its whole
// image and its text, and the image reaches the screen pixel for pixel.
TEST_F(ImageToolBarHiDpi, ButtonsShowTheWholeImageSharp) {
  const QString stripes = hidpi::WriteStripesSvg(folder_, 16);
  CImageToolBar toolbar(QStringLiteral("工具栏"), nullptr);
  toolbar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ASSERT_TRUE(toolbar.LoadToolBar(Resource({stripes, IconFile("delete"), IconFile("help")}, 16), commands_, true));
  toolbar.adjustSize();
  toolbar.show();
  QApplication::processEvents();

  auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(toolbar.ActionOf(101)));
  ASSERT_NE(button, nullptr);
  const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
  EXPECT_GE(button->sizeHint().height(), toolbar.iconSize().height());
  EXPECT_GE(button->sizeHint().width(), toolbar.iconSize().width() + textWidth);
  EXPECT_GE(button->height(), toolbar.iconSize().height());
  EXPECT_GE(button->width(), toolbar.iconSize().width() + textWidth);

  const QPixmap grabbed = button->grab();
  EXPECT_EQ(grabbed.devicePixelRatio(), 2.0);
  const auto scan = hidpi::ScanStripes(grabbed);
  EXPECT_EQ(scan.pureBox.size(), QSize(32, 32)) << "the whole 16 x 16 image at ratio 2";
  EXPECT_GE(scan.sharpPairs, 31 * 32) << "every stripe one device pixel wide";
}

// Lists without alpha keep the magenta-keyed look (only fully transparent or
// opaque pixels) and 4-bit lists have no hot image, also when drawn at ratio 2.
TEST_F(ImageToolBarHiDpi, IconsFollowTheDepthOfTheirLists) {
  struct Case {
    ImageDepth depth;
    bool softEdges;
    bool hotDiffers;
  } cases[] = {
      {ImageDepth::Colour32, true, true}, {ImageDepth::Colour24, false, true}, {ImageDepth::Colour4, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.depth));
    const QIcon icon(new ToolbarIconEngine(IconFile("help"), QSize(24, 24), c.depth));
    const QImage normal = PixelsOf(icon.pixmap(QSize(24, 24), 2.0, QIcon::Normal));
    const QImage hot = PixelsOf(icon.pixmap(QSize(24, 24), 2.0, QIcon::Active));
    ASSERT_EQ(normal.size(), QSize(48, 48));
    bool soft = false;
    for (int y = 0; y < normal.height(); ++y) {
      for (int x = 0; x < normal.width(); ++x) {
        const int alpha = qAlpha(normal.pixel(x, y));
        soft = soft || (alpha != 0 && alpha != 255);
      }
    }
    EXPECT_EQ(soft, c.softEdges);
    EXPECT_EQ(hot != normal, c.hotDiffers);
    EXPECT_NE(PixelsOf(icon.pixmap(QSize(24, 24), 2.0, QIcon::Disabled)), normal);
  }
}

// A strip rendered at ratio 2 is cut into cells of twice the image size.
TEST_F(ImageToolBarHiDpi, StripsAreCutAtTheirDevicePixelRatio) {
  const QImage strip = RenderImageStrip({IconFile("help"), IconFile("demo")}, 24, 24, 2.0);
  EXPECT_EQ(strip.size(), QSize(96, 48));
  EXPECT_EQ(strip.devicePixelRatio(), 2.0);
  ToolbarImageLists lists;
  ASSERT_TRUE(lists.Create(24, 24, true, 2));
  ASSERT_TRUE(lists.Load(strip));
  ASSERT_EQ(lists.count(), 2);
  EXPECT_EQ(lists.list(ToolbarImageLists::kDisabled)[1].size(), QSize(48, 48));
  EXPECT_EQ(lists.IconAt(1).pixmap(QSize(24, 24), 2.0).size(), QSize(48, 48));
  EXPECT_FALSE(lists.Load(RenderImageStrip({IconFile("help")}, 20, 20, 2.0)));
}

// Every picture in resources/icons is an SVG that the program's resources list
// and that Qt's icon engine draws at ratio 2, with transparency around it: the
// toolbars use these files through the lists above, the trees and the item
// list through QIcon directly.
TEST(ResourceIcons, EveryIconIsAListedSvgDrawnAtTheRatioWithAlpha) {
  QFile qrc(QStringLiteral(LANTERNIX_SOURCE_DIR "/resources/lanternix.qrc"));
  ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
  const QString listed = QString::fromUtf8(qrc.readAll());
  const QDir folder(QStringLiteral(LANTERNIX_SOURCE_DIR "/resources/icons"));
  const QStringList names = folder.entryList(QDir::Files);
  ASSERT_GE(names.size(), 20);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(name.endsWith(QStringLiteral(".svg")));
    EXPECT_TRUE(listed.contains(QStringLiteral("<file>icons/%1</file>").arg(name)));
    const QString file = folder.filePath(name);
    QSvgRenderer svg(file);
    ASSERT_TRUE(svg.isValid());
    const QSize size = svg.defaultSize();
    const QPixmap pixmap = QIcon(file).pixmap(size, 2.0);
    EXPECT_EQ(pixmap.size(), size * 2);
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    const QImage image = pixmap.toImage();
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "a transparent corner";
    bool opaque = false;
    for (int y = 0; y < image.height() && !opaque; ++y) {
      for (int x = 0; x < image.width() && !opaque; ++x) opaque = qAlpha(image.pixel(x, y)) == 255;
    }
    EXPECT_TRUE(opaque) << "something drawn";
  }
}

}  // namespace
}  // namespace lanternix::ui
