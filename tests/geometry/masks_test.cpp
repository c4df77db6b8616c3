/*
 * Checks mask making and mask use pixel by pixel. GenerateMask turns a selection region into a
 * black and white bitmap, which Rows reads back as text so that a whole mask compares in one
 * expectation. ApplyMask then keeps image pixels where a mask is black and gives white elsewhere.
 */
#include <gtest/gtest.h>

#include "glintrail/geometry/uGLRoutines.h"
#include "support/live_objects.h"
#include "support/printers.h"

namespace glintrail {
namespace {

using gdi::UniqueRgn;

class MasksTest : public testing::LiveObjectsTest {
 protected:
  // The mask's pixels as rows of '#' (black) and '.' (white).
  static std::vector<std::string> Rows(gdi::HBITMAP handle) {
    vcl::TBitmap b;
    b.SetHandle(handle);
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
      std::string row;
      // Any colour other than black becomes '.', so these rows can't tell white from another
      // colour.
      for (int x = 0; x < b.Width(); ++x)
        row += b.Canvas().Pixels(x, y) == clBlack ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(MasksTest, RegionIsBlackOnWhiteOrTheOtherWayRound) {
  // Right and bottom edges are exclusive: {1, 1, 3, 2} covers x 1 and 2 on row 1 only.
  UniqueRgn bounds(gdi::CreateRectRgn(0, 0, 4, 3)), sel(gdi::CreateRectRgn(1, 1, 3, 2));
  EXPECT_EQ(Rows(GenerateMask(bounds.get(), sel.get(), false)),
            (std::vector<std::string>{"....", ".##.", "...."}));
  EXPECT_EQ(Rows(GenerateMask(bounds.get(), sel.get(), true)),
            (std::vector<std::string>{"####", "#..#", "####"}));
}

TEST_F(MasksTest, OnlyTheSizeOfTheBoundsCounts) {
  // The bounds give a 4 x 3 mask, but the selection isn't shifted by their origin of (10, 10): it
  // still lands on columns 1 and 2.
  UniqueRgn bounds(gdi::CreateRectRgn(10, 10, 14, 13)), sel(gdi::CreateRectRgn(1, 1, 3, 2));
  EXPECT_EQ(Rows(GenerateMask(bounds.get(), sel.get(), false)),
            (std::vector<std::string>{"....", ".##.", "...."}));
}

TEST_F(MasksTest, MissingRegions) {
  UniqueRgn bounds(gdi::CreateRectRgn(0, 0, 3, 2));
  EXPECT_EQ(Rows(GenerateMask(bounds.get(), nullptr, false)),
            (std::vector<std::string>{"...", "..."}));
  // Without a selection the inverting flag has no effect: the mask stays white instead of turning
  // all black.
  EXPECT_EQ(Rows(GenerateMask(bounds.get(), nullptr, true)),
            (std::vector<std::string>{"...", "..."}));
  UniqueRgn sel(gdi::CreateRectRgn(0, 0, 1, 1));
  EXPECT_EQ(Rows(GenerateMask(nullptr, sel.get(), false)), std::vector<std::string>{});
}

TEST_F(MasksTest, ApplyMaskStretchesTheMaskOverTheImage) {
  vcl::TBitmap image, mask;
  image.SetPixelFormat(vcl::pf24bit);
  image.SetSize(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      image.Canvas().SetPixels(x, y, RGB(std::uint8_t(x * 50), std::uint8_t(y * 50), 9));
  mask.SetSize(2, 2);
  mask.Canvas().SetPixels(1, 0, clBlack);  // the top-right 2 x 2 block of the image
  vcl::TBitmap result;
  result.SetHandle(ApplyMask(image, mask));
  EXPECT_EQ(result.PixelFormat(), vcl::pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(result.Canvas().Pixels(x, y),
                x >= 2 && y < 2 ? image.Canvas().Pixels(x, y) : clWhite)
          << x << "," << y;
  EXPECT_EQ(image.Canvas().Pixels(0, 0), RGB(0, 0, 9));  // the inputs are unchanged
  EXPECT_EQ(mask.Canvas().Pixels(0, 0), clWhite);
}

}  // namespace
}  // namespace glintrail
