/*
 * Checks text drawing by turning glyph outlines into regions and measuring those, and checks the
 * font list and text extents directly. TextRegion records one TextOut as a path in a memory
 * context and returns the region, whose box, single points or summed rectangles the tests then
 * examine. The glyph checks use loose bounds rather than exact pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "glintrail/platform/gdi/gdi.h"
#include "support/live_objects.h"
#include "support/printers.h"
#include "support/region_model.h"

namespace glintrail::gdi {
namespace {

class TextTest : public glintrail::testing::LiveObjectsTest {
 protected:
  // The region of the text's glyph outlines at (x, y).
  UniqueRgn TextRegion(const LOGFONT& f, std::int32_t x, std::int32_t y, std::string_view text) {
    UniqueObject<DeviceContext> dc(CreateCompatibleDC(nullptr));
    UniqueObject<FontObject> font(CreateFontIndirect(f));
    // The font is declared after the context and so is destroyed first; ResetSelection below takes
    // it out of the context before that.
    SelectObject(dc.get(), font.get());
    BeginPath(dc.get());
    EXPECT_TRUE(TextOut(dc.get(), x, y, text));
    EndPath(dc.get());
    // PathToRegion uses the fill mode, so it is set first. With WINDING, overlapping contours of
    // one direction stay filled, while an inner contour running the other way stays a hole.
    SetPolyFillMode(dc.get(), WINDING);
    UniqueRgn r(PathToRegion(dc.get()));
    ResetSelection(dc.get(), ObjectKind::Font);
    return r;
  }
  // A negative height asks for the character height, without the cell's internal leading.
  static LOGFONT Font(std::string face, std::int32_t height, int weight = FW_NORMAL) {
    LOGFONT f;
    f.lfFaceName = std::move(face);
    f.lfHeight = height;
    f.lfWeight = weight;
    return f;
  }
};

TEST_F(TextTest, FontNamesComeFromFontconfig) {
  const std::vector<std::string> names = EnumFonts();
  EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans"), names.end());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST_F(TextTest, GlyphOutlinesLieRightOfAndBelowThePoint) {
  UniqueRgn r = TextRegion(Font("DejaVu Sans", -40), 100, 50, "Hg");
  TRect box;
  ASSERT_EQ(GetRgnBox(r.get(), &box), COMPLEXREGION);
  EXPECT_GE(box.Left, 100);
  EXPECT_GT(box.Top, 50);
  EXPECT_LT(box.Top, 70);          // the cap height starts near the top of the cell
  EXPECT_GT(box.Bottom, 50 + 40);  // the descender of g goes below the baseline
  EXPECT_LT(box.Right, 100 + 80);
  EXPECT_FALSE(PtInRegion(r.get(), 110, 40));
}

TEST_F(TextTest, TheLetterOHasAHole) {
  UniqueRgn r = TextRegion(Font("DejaVu Sans", -60), 0, 0, "O");
  TRect box;
  GetRgnBox(r.get(), &box);
  // The middle of the box falls inside the ring of the O; two pixels in from the left, at the same
  // height, is its stroke.
  const std::int32_t cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
  EXPECT_FALSE(PtInRegion(r.get(), cx, cy));
  EXPECT_TRUE(PtInRegion(r.get(), box.Left + 2, cy));
}

TEST_F(TextTest, BoldIsHeavierAndMissingFacesFallBack) {
  auto area = [](HRGN r) {
    std::int64_t a = 0;
    for (const TRect& rect : testing::RectsOf(r))
      a += std::int64_t(rect.Right - rect.Left) * (rect.Bottom - rect.Top);
    return a;
  };
  UniqueRgn regular = TextRegion(Font("DejaVu Sans", -30), 0, 0, "Glintrail");
  UniqueRgn bold = TextRegion(Font("DejaVu Sans", -30, FW_BOLD), 0, 0, "Glintrail");
  // Multiplying before dividing keeps the margin at ten percent in integers: 1000 pixels of
  // regular need more than 1100 of bold.
  EXPECT_GT(area(bold.get()), area(regular.get()) * 11 / 10);
  UniqueRgn fallback = TextRegion(Font("No Such Face 9000", -30), 0, 0, "Glintrail");
  EXPECT_GT(area(fallback.get()), 0);
}

TEST_F(TextTest, ExtentGrowsWithTheText) {
  UniqueObject<DeviceContext> dc(CreateCompatibleDC(nullptr));
  TSize one, two;
  ASSERT_TRUE(GetTextExtentPoint32(dc.get(), "ab", &one));
  ASSERT_TRUE(GetTextExtentPoint32(dc.get(), "abab", &two));
  EXPECT_GT(one.cx, 0);
  EXPECT_NEAR(two.cx, 2 * one.cx, 1);
  EXPECT_EQ(one.cy, 16);  // the default cell height
}

}  // namespace
}  // namespace glintrail::gdi
