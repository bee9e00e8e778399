/*
 * Pins down exact pixel values for the grey and hot forms of toolbar images, the lists that hold
 * them, and the bands of a gradient. A strip is cut into cells, and the derived lists are made
 * from those cells at the depth chosen for the list. That depth decides how transparency survives:
 * as alpha in 32-bit lists, as the mask colour in 24-bit ones.
 */
#include "ui/infra/image_derivation.h"

#include <gtest/gtest.h>

#include <QImage>

#include "ui/infra/gradient_fill.h"
#include "ui/infra/toolbar_image_lists.h"

namespace lanternix::ui {
namespace {

// White and black map to themselves in both forms. Disabled values are cut, not rounded: 128 gives
// 255 * sqrt(128 / 255) = 180.66, hence 180.
TEST(ImageDerivation, PixelValues) {
  struct Case {
    QRgb in;
    QRgb disabled;
    QRgb hot;
  } cases[] = {
      {qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255)},
      {qRgb(128, 128, 128), qRgb(180, 180, 180), qRgb(97, 97, 97)},
      {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)},
      // L = 76.245 -> 255 * sqrt(0.299) = 139.43; hot red 255, the others 0.
      {qRgb(255, 0, 0), qRgb(139, 139, 139), qRgb(255, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.in);
    EXPECT_EQ(DisabledPixel(c.in, true), c.disabled);
    EXPECT_EQ(HotPixel(c.in, true), c.hot);
  }
}

TEST(ImageDerivation, MagentaStaysMagentaOnlyWithoutAlpha) {
  QImage opaque(2, 1, QImage::Format_RGB32);
  opaque.setPixel(0, 0, kMaskColour);
  opaque.setPixel(1, 0, qRgb(128, 128, 128));
  const QImage disabled = DeriveDisabledImage(opaque);
  const QImage hot = DeriveHotImage(opaque);
  EXPECT_EQ(disabled.pixel(0, 0), kMaskColour);
  EXPECT_EQ(hot.pixel(0, 0), kMaskColour);
  EXPECT_EQ(disabled.pixel(1, 0), qRgb(180, 180, 180));
  EXPECT_EQ(hot.pixel(1, 0), qRgb(97, 97, 97));

  // With an alpha channel magenta is an ordinary colour, and alpha is kept.
  QImage alpha(1, 1, QImage::Format_ARGB32);
  alpha.setPixel(0, 0, qRgba(255, 0, 255, 200));
  const QRgb grey = DeriveDisabledImage(alpha).pixel(0, 0);
  EXPECT_EQ(qAlpha(grey), 200);
  EXPECT_EQ(qRed(grey), qGreen(grey));
  // Alpha is masked off because it is 200 here; otherwise the values would differ even if the
  // colour had stayed magenta.
  EXPECT_NE(grey & 0xFFFFFF, kMaskColour & 0xFFFFFF);
}

TEST(ToolbarImageLists, DepthFollowsToolkitVersionAndTrueColour) {
  EXPECT_EQ(ChooseImageDepth(false, 6), ImageDepth::Colour4);
  EXPECT_EQ(ChooseImageDepth(true, 5), ImageDepth::Colour24);
  EXPECT_EQ(ChooseImageDepth(true, 6), ImageDepth::Colour32);
}

// A 32-bit strip with a transparent corner pixel: in 24-bit lists (toolkit 5)
// the corner turns into the mask colour and stays it in the derived lists.
TEST(ToolbarImageLists, TwentyFourBitListsUseMagentaEvenForAlphaStrips) {
  // Two 2 x 2 cells side by side: the transparent pixel falls in cell 0, and cell 1 is plain grey.
  QImage strip(4, 2, QImage::Format_ARGB32);
  strip.fill(qRgba(128, 128, 128, 255));
  strip.setPixel(0, 0, qRgba(10, 20, 30, 0));

  ToolbarImageLists lists;
  ASSERT_TRUE(lists.Create(2, 2, true, 2, 5));
  ASSERT_TRUE(lists.Load(strip));
  ASSERT_EQ(lists.count(), 2);
  for (int index : {ToolbarImageLists::kNormal, ToolbarImageLists::kHot, ToolbarImageLists::kDisabled}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(lists.list(index)[0].pixel(0, 0), kMaskColour);
  }
  // Cell 1 has no masked pixel, so 128 derives to 180 and 97 as for single pixels.
  EXPECT_EQ(lists.list(ToolbarImageLists::kDisabled)[1].pixel(0, 0), qRgb(180, 180, 180));
  EXPECT_EQ(lists.list(ToolbarImageLists::kHot)[1].pixel(0, 0), qRgb(97, 97, 97));

  ToolbarImageLists trueColour;
  ASSERT_TRUE(trueColour.Create(2, 2, true, 2, 6));
  ASSERT_TRUE(trueColour.Load(strip));
  EXPECT_EQ(qAlpha(trueColour.list(ToolbarImageLists::kNormal)[0].pixel(0, 0)), 0);

  ToolbarImageLists fourBit;
  ASSERT_TRUE(fourBit.Create(2, 2, false, 2));
  ASSERT_TRUE(fourBit.Load(strip));
  EXPECT_EQ(fourBit.list(ToolbarImageLists::kNormal).size(), 2);
  EXPECT_TRUE(fourBit.list(ToolbarImageLists::kHot).isEmpty());

  // A 1 x 1 strip cannot fill a 2 x 2 cell, so loading fails.
  EXPECT_FALSE(fourBit.Load(QImage(1, 1, QImage::Format_ARGB32)));
}

TEST(GradientBands, BandsCoverTheRectangleInSteps) {
  // The last argument is the final row, so 7 means 8 rows, split into 4 bands of 2.
  const auto bands = GradientBands(QColor(200, 200, 200), QColor(204, 202, 200), 7);
  ASSERT_EQ(bands.size(), 4u);  // the largest difference is 4
  // Rows i * 8 / 4 to (i + 1) * 8 / 4.
  const int tops[] = {0, 2, 4, 6};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bands[i].top, tops[i]);
    EXPECT_EQ(bands[i].bottom, tops[i] + 2);
    // Integer division makes green 200, 200, 201, 201. The last band is (203, 201, 200), so the
    // end colour itself is not reached.
    EXPECT_EQ(bands[i].colour, QColor(200 + i, 200 + 2 * i / 4, 200));
  }
  // Equal colours have a largest difference of 0 and so give no bands, not one solid band.
  EXPECT_TRUE(GradientBands(QColor(1, 2, 3), QColor(1, 2, 3), 20).empty());
}

}  // namespace
}  // namespace lanternix::ui
