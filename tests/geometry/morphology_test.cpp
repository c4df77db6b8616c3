// Grow, shrink and border against a per-pixel model of square dilation and erosion.
#include <gtest/gtest.h>

#include <random>

#include "glintrail/geometry/uGLRoutines.h"
#include "support/live_objects.h"
#include "support/printers.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using testing::PixelSet;

class MorphologyTest : public testing::LiveObjectsTest {};

// Whether the square of side 2n + 1 around (x, y) meets (any) or lies in (all) the set.
bool Square(const PixelSet& set, std::int32_t x, std::int32_t y, std::int32_t n, bool any) {
  for (std::int32_t dy = -n; dy <= n; ++dy)
    for (std::int32_t dx = -n; dx <= n; ++dx)
      if (set.Get(x + dx, y + dy) == any) return any;
  return !any;
}

TEST_F(MorphologyTest, GrowShrinkAndBorderMatchThePixelModel) {
  std::mt19937 rng(41);
  for (int round = 0; round < 120; ++round) {
    const std::int32_t n = round % 5 == 4 ? 6 + round % 4 : 1 + round % 4;  // steps 1, 2, 4, ...
    PixelSet shapes(0, 0, 12 + round % 29, 8 + round % 17);
    if (round % 3 == 0) {  // noise: many rectangles for the area, the mask's case
      for (std::int32_t y = 0; y < shapes.Height(); ++y)
        for (std::int32_t x = 0; x < shapes.Width(); ++x)
          shapes.Set(x, y, int(rng() % 10) < 3 + round % 5);
    } else {  // blobs: few rectangles, the case of combined moved copies
      testing::PaintRandomShapes(shapes, rng);
    }
    gdi::UniqueRgn region(testing::RegionOf(shapes));
    // A window wide enough for everything growing can reach.
    PixelSet grown(-n - 1, -n - 1, shapes.Width() + 2 * n + 2, shapes.Height() + 2 * n + 2);
    PixelSet shrunk = grown, border = grown;
    for (std::int32_t y = grown.Top(); y < grown.Top() + grown.Height(); ++y)
      for (std::int32_t x = grown.Left(); x < grown.Left() + grown.Width(); ++x) {
        grown.Set(x, y, Square(shapes, x, y, n, true));
        shrunk.Set(x, y, Square(shapes, x, y, n, false));
        border.Set(x, y, grown.Get(x, y) && !shrunk.Get(x, y));
      }
    gdi::UniqueRgn g(GrowRegion(region.get(), n)), s(ShrinkRegion(region.get(), n)),
        b(BorderRegion(region.get(), n));
    ASSERT_EQ(testing::PixelsOf(g.get(), grown), grown) << "grow, round " << round;
    ASSERT_EQ(testing::PixelsOf(s.get(), shrunk), shrunk) << "shrink, round " << round;
    ASSERT_EQ(testing::PixelsOf(b.get(), border), border) << "border, round " << round;
    for (HRGN r : {g.get(), s.get(), b.get()})
      EXPECT_TRUE(testing::IsCanonicalBanding(testing::RectsOf(r)));
    // The closing contains the original.
    gdi::UniqueRgn closed(ShrinkRegion(g.get(), n));
    gdi::UniqueRgn missed(gdi::CreateRectRgn(0, 0, 0, 0));
    gdi::CombineRgn(missed.get(), region.get(), closed.get(), gdi::RGN_DIFF);
    EXPECT_EQ(gdi::GetRgnBox(missed.get(), nullptr), gdi::NULLREGION) << "round " << round;
  }
}

// Beyond the 32-bit range counts as unselected: shrinking takes the outermost pixels of a region
// that touches either end, as it does everywhere else.
TEST_F(MorphologyTest, TheEndsOfTheRangeCountAsOutside) {
  constexpr std::int32_t lo = INT32_MIN, hi = INT32_MAX;
  struct Case {
    TRect region;
    HRGN (*op)(HRGN, std::int32_t);
    std::int32_t n;
    TRect box;
  };
  const Case cases[] = {
      {{lo, lo, hi, hi}, ShrinkRegion, 1, {lo + 1, lo + 1, hi - 1, hi - 1}},
      {{lo, 0, lo + 10, 10}, ShrinkRegion, 2, {lo + 2, 2, lo + 8, 8}},
      {{hi - 10, hi - 10, hi, hi}, ShrinkRegion, 3, {hi - 7, hi - 7, hi - 3, hi - 3}},
      {{lo, lo, hi, hi}, ShrinkRegion, hi, {-1, -1, 0, 0}},  // [-1 - hi, -1 + hi] is all in
      {{lo, lo, hi, hi}, ShrinkRegion, hi - 1, {-2, -2, 1, 1}},
      {{lo, lo, hi, hi}, GrowRegion, 5, {lo, lo, hi, hi}},
      {{hi - 10, 0, hi, 10}, BorderRegion, 1, {hi - 11, -1, hi, 11}},
  };
  for (const Case& c : cases) {
    gdi::UniqueRgn region(
        gdi::CreateRectRgn(c.region.Left, c.region.Top, c.region.Right, c.region.Bottom));
    gdi::UniqueRgn r(c.op(region.get(), c.n));
    TRect box{};
    gdi::GetRgnBox(r.get(), &box);
    EXPECT_EQ(box, c.box) << ::testing::PrintToString(c.region) << " n " << c.n;
  }
  // The border of a region at the end keeps its outermost ring: those pixels are not inside.
  gdi::UniqueRgn edge(gdi::CreateRectRgn(hi - 10, 0, hi, 10));
  gdi::UniqueRgn border(BorderRegion(edge.get(), 1));
  EXPECT_TRUE(gdi::PtInRegion(border.get(), hi - 1, 5));
  EXPECT_FALSE(gdi::PtInRegion(border.get(), hi - 5, 5));
}

TEST_F(MorphologyTest, EdgeCasesKeepOrEmptyTheRegion) {
  gdi::UniqueRgn dot(gdi::CreateRectRgn(5, 5, 6, 6));
  struct Case {
    HRGN (*op)(HRGN, std::int32_t);
    std::int32_t n;
    TRect box;  // the expected box; empty for an empty region
  };
  const Case cases[] = {
      {GrowRegion, 0, {5, 5, 6, 6}},
      {ShrinkRegion, -3, {5, 5, 6, 6}},
      {GrowRegion, 2, {3, 3, 8, 8}},
      {ShrinkRegion, 1, {0, 0, 0, 0}},
      {BorderRegion, 0, {0, 0, 0, 0}},
      {BorderRegion, 1, {4, 4, 7, 7}},
      {GrowRegion, INT32_MAX, {5 - INT32_MAX, 5 - INT32_MAX, INT32_MAX, INT32_MAX}},
  };
  for (const Case& c : cases) {
    gdi::UniqueRgn r(c.op(dot.get(), c.n));
    TRect box{};
    gdi::GetRgnBox(r.get(), &box);
    EXPECT_EQ(box, c.box) << "n " << c.n;
  }
  EXPECT_EQ(GrowRegion(nullptr, 3), nullptr);
  EXPECT_EQ(ShrinkRegion(nullptr, 3), nullptr);
  EXPECT_EQ(BorderRegion(nullptr, 3), nullptr);
}

}  // namespace
}  // namespace glintrail
