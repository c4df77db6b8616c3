// Carrying regions by affine maps, against the rule written per pixel: a result pixel is in when
// its centre, mapped back, falls in a pixel of the source.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "glintrail/geometry/transform.h"
#include "support/live_objects.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using gdi::UniqueRgn;
using testing::PixelSet;

class TransformTest : public testing::LiveObjectsTest {};

TAffineMap Rotation(double degrees, double cx, double cy, double scale = 1) {
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a) * scale,
               s = std::sin(a) * scale;
  // About (cx, cy): x' = c (x - cx) - s (y - cy) + cx, y' = s (x - cx) + c (y - cy) + cy.
  return {c, s, -s, c, cx - c * cx + s * cy, cy - s * cx - c * cy};
}

// Each pixel of the result's reach against the rule; a centre that maps back within a hair of a
// pixel's edge may go either way (the two sides round differently), nothing else may differ.
void ExpectTheRule(HRGN source, const TAffineMap& m, HRGN result, const char* what) {
  const double det = m.M11 * m.M22 - m.M21 * m.M12;
  TRect box{};
  gdi::GetRgnBox(result, &box);
  TRect src{};
  gdi::GetRgnBox(source, &src);
  // Every pixel the source's box could reach, a pixel round.
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (const double x : {double(src.Left), double(src.Right)})
    for (const double y : {double(src.Top), double(src.Bottom)}) {
      const double px = m.M11 * x + m.M21 * y + m.Dx, py = m.M12 * x + m.M22 * y + m.Dy;
      l = std::min(l, px), r = std::max(r, px), t = std::min(t, py), b = std::max(b, py);
    }
  int checked = 0, in = 0;
  for (int y = int(std::floor(t)) - 1; y <= int(std::ceil(b)) + 1; ++y)
    for (int x = int(std::floor(l)) - 1; x <= int(std::ceil(r)) + 1; ++x) {
      const double cx = x + 0.5 - m.Dx, cy = y + 0.5 - m.Dy;
      const double sx = (m.M22 * cx - m.M21 * cy) / det, sy = (m.M11 * cy - m.M12 * cx) / det;
      const bool want = gdi::PtInRegion(source, int(std::floor(sx)), int(std::floor(sy))) != 0;
      const bool got = gdi::PtInRegion(result, x, y) != 0;
      const auto hair = [](double v) { return std::abs(v - std::round(v)) < 1e-7; };
      if (want != got && !hair(sx) && !hair(sy))
        FAIL() << what << ": pixel " << x << "," << y << " from " << sx << "," << sy;
      ++checked;
      in += got;
    }
  EXPECT_GT(checked, 0) << what;
}

TEST_F(TransformTest, EveryKindOfMapFollowsTheRule) {
  std::mt19937 rng(27);
  std::uniform_real_distribution<double> unit(-1, 1), angle(0, 360);
  int rounds = 0;
  for (int round = 0; round < 160; ++round) {
    PixelSet shape(-5, 3, 40, 34);
    testing::PaintRandomShapes(shape, rng);
    UniqueRgn source(testing::RegionOf(shape));
    TAffineMap m;
    switch (round % 8) {
      case 6:  // scales along the axes, whole halves among them (centres on pixel edges)
        m = {0.5 * (1 + round % 5), 0, 0, round % 3 == 0 ? 0.5 : 1.5 + unit(rng), 3, -2};
        break;
      case 7:  // a flip with a scale, turned a quarter
        m = {0, 2.5 * unit(rng), 0.75, 0, 4, 1};
        break;
      case 0:  // rotation and scale about a point
        m = Rotation(angle(rng), 10 * unit(rng), 10 * unit(rng), 0.5 + 1.5 * (unit(rng) + 1));
        break;
      case 1:  // shear
        m = {1, 0.8 * unit(rng), 0.8 * unit(rng), 1, 7 * unit(rng), 7 * unit(rng)};
        break;
      case 2:  // shrunk below a tenth
        m = Rotation(angle(rng), 0, 0, 0.03 + 0.06 * (unit(rng) + 1));
        break;
      case 3:  // grown past ten
        m = Rotation(angle(rng), 3, 4, 10 + 2 * (unit(rng) + 1));
        break;
      case 4:  // nearly singular: a sliver
        m = {1, 1, 1, 1.0001 + 0.001 * unit(rng), 2 * unit(rng), 2 * unit(rng)};
        break;
      default:  // any matrix
        m = {2 * unit(rng), 2 * unit(rng),  2 * unit(rng),
             2 * unit(rng), 20 * unit(rng), 20 * unit(rng)};
    }
    UniqueRgn result(TransformRegionByMap(source.get(), m));
    ASSERT_NE(result, nullptr);
    ExpectTheRule(source.get(), m, result.get(), "random map");
    // Cut to a clip, it is the same pixels there, from the part of the source that reaches it.
    TRect box{};
    gdi::GetRgnBox(result.get(), &box);
    std::uniform_int_distribution<int> in(-20, 20);
    const TRect clip{box.Left + in(rng), box.Top + in(rng), box.Right + in(rng),
                     box.Bottom + in(rng)};
    UniqueRgn cut(TransformRegionByMap(source.get(), m, clip));
    UniqueRgn want(gdi::CreateRectRgn(0, 0, 0, 0));
    if (clip.Left < clip.Right && clip.Top < clip.Bottom) {
      want.reset(gdi::CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom));
      gdi::CombineRgn(want.get(), want.get(), result.get(), gdi::RGN_AND);
    }
    ASSERT_TRUE(gdi::EqualRgn(cut.get(), want.get())) << "clipped, round " << round;
    ++rounds;
  }
  EXPECT_EQ(rounds, 160);
}

// Flips and quarter turns about pixel corners and centres put centres on centres: exact, and the
// inverse gives back the very same pixels.
TEST_F(TransformTest, FlipsAndQuarterTurnsAreExactAndReversible) {
  std::mt19937 rng(4);
  for (int round = 0; round < 40; ++round) {
    PixelSet shape(-7, 2, 45, 31);
    testing::PaintRandomShapes(shape, rng);
    UniqueRgn source(testing::RegionOf(shape));
    const double cx = (round % 7) * 0.5, cy = (round % 5) * 0.5 - 1;
    const TAffineMap flipH{-1, 0, 0, 1, 2 * cx, 0}, flipV{1, 0, 0, -1, 0, 2 * cy};
    // 90 degrees about a pixel corner or centre (qx, qy): x' = qx + qy - y, y' = x + qy - qx.
    const double qx = cx, qy = cx + (round % 3) - 1;
    const TAffineMap quarter = {0, 1, -1, 0, qx + qy, qy - qx};
    const TAffineMap maps[] = {flipH, flipV, quarter};
    for (const TAffineMap& m : maps) {
      UniqueRgn once(TransformRegionByMap(source.get(), m));
      // Every pixel is the one its centre lands on, exactly.
      for (int y = 2; y < 33; ++y)
        for (int x = -7; x < 38; ++x) {
          const double px = m.M11 * (x + 0.5) + m.M21 * (y + 0.5) + m.Dx,
                       py = m.M12 * (x + 0.5) + m.M22 * (y + 0.5) + m.Dy;
          ASSERT_EQ(gdi::PtInRegion(once.get(), int(std::floor(px)), int(std::floor(py))) != 0,
                    shape.Get(x, y))
              << round;
        }
      UniqueRgn back = std::move(once);
      const int times = &m == &maps[2] ? 3 : 1;  // a flip twice, a quarter turn four times
      for (int k = 0; k < times; ++k)
        back.reset(TransformRegionByMap(back.get(), m));
      ASSERT_TRUE(gdi::EqualRgn(back.get(), source.get())) << round;
    }
  }
}

// A row that no carried edge crosses, where only a corner lies on the centre line, still takes
// the pixels the rule gives it. Here a column of three pixels is laid down on row 0 (y' = -x/2,
// exact in binary): its centre line meets the column's left side, x = -1, which is inside.
TEST_F(TransformTest, ARowOnlyACornerReachesKeepsItsPixels) {
  UniqueRgn column(gdi::CreateRectRgn(-1, 0, 0, 3));
  const TAffineMap m{0.25, -0.5, 1, 0, 0, 0};  // x' = x / 4 + y, y' = -x / 2
  UniqueRgn expected(gdi::CreateRectRgn(0, 0, 3, 1));
  UniqueRgn whole(TransformRegionByMap(column.get(), m));
  EXPECT_TRUE(gdi::EqualRgn(whole.get(), expected.get()));
  UniqueRgn cut(TransformRegionByMap(column.get(), m, TRect{0, 0, 96, 80}));
  EXPECT_TRUE(gdi::EqualRgn(cut.get(), expected.get()));
}

TEST_F(TransformTest, SingularMapsAndNoRegionGiveNothing) {
  UniqueRgn square(gdi::CreateRectRgn(0, 0, 10, 10));
  for (const TAffineMap& m :
       {TAffineMap{0, 0, 0, 0, 5, 5}, TAffineMap{1, 2, 2, 4, 0, 0},
        TAffineMap{std::nan(""), 0, 0, 1, 0, 0}, TAffineMap{1, 0, 0, 1, INFINITY, 0}}) {
    UniqueRgn result(TransformRegionByMap(square.get(), m));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(gdi::GetRgnBox(result.get(), nullptr), gdi::NULLREGION);
  }
  EXPECT_EQ(TransformRegionByMap(nullptr, TAffineMap{}), nullptr);
  // The identity gives the region back; a shift by whole pixels moves it.
  UniqueRgn same(TransformRegionByMap(square.get(), TAffineMap{}));
  EXPECT_TRUE(gdi::EqualRgn(same.get(), square.get()));
  UniqueRgn moved(TransformRegionByMap(square.get(), TAffineMap{1, 0, 0, 1, 3, -4}));
  UniqueRgn expected(gdi::CreateRectRgn(3, -4, 13, 6));
  EXPECT_TRUE(gdi::EqualRgn(moved.get(), expected.get()));
}

// --- Soft selections -------------------------------------------------------------------------

// A soft selection over a random shape: whole inside (whole tiles of one value), graded edges.
TCoverage RandomCoverage(std::mt19937& rng, int round) {
  PixelSet shape(-20 + round % 9, 5 - round % 4, 110, 90);
  testing::PaintRandomShapes(shape, rng);
  UniqueRgn region(testing::RegionOf(shape));
  TRect box{};
  gdi::GetRgnBox(region.get(), &box);
  TCoverage c = TCoverage::FromRegion(region.get(), box);
  c.Reframe({box.Left - 4, box.Top - 4, box.Right + 4, box.Bottom + 4});
  c.Feather(1 + round % 4);
  return c;
}

// The sample written out per pixel: the centre mapped back, each tap's weight in 256ths, the
// blend rounded once.
int Sampled(const TCoverage& c, const TAffineMap& m, int x, int y) {
  const double det = m.M11 * m.M22 - m.M21 * m.M12;
  const double cx = x + 0.5 - m.Dx, cy = y + 0.5 - m.Dy;
  const double u = (m.M22 * cx - m.M21 * cy) / det - 0.5, v = (m.M11 * cy - m.M12 * cx) / det - 0.5;
  int i = int(std::floor(u)), j = int(std::floor(v));
  int wx = int(std::lround((u - i) * 256)), wy = int(std::lround((v - j) * 256));
  if (wx == 256) ++i, wx = 0;
  if (wy == 256) ++j, wy = 0;
  const int top = c.At(i, j) * (256 - wx) + c.At(i + 1, j) * wx;
  const int bottom = c.At(i, j + 1) * (256 - wx) + c.At(i + 1, j + 1) * wx;
  return (top * (256 - wy) + bottom * wy + 32768) >> 16;
}

// The same with real weights, rounded at the end: the sampling itself, not its arithmetic.
double Continuous(const TCoverage& c, const TAffineMap& m, int x, int y) {
  const double det = m.M11 * m.M22 - m.M21 * m.M12;
  const double cx = x + 0.5 - m.Dx, cy = y + 0.5 - m.Dy;
  const double u = (m.M22 * cx - m.M21 * cy) / det - 0.5, v = (m.M11 * cy - m.M12 * cx) / det - 0.5;
  const int i = int(std::floor(u)), j = int(std::floor(v));
  const double fx = u - i, fy = v - j;
  return (c.At(i, j) * (1 - fx) + c.At(i + 1, j) * fx) * (1 - fy) +
         (c.At(i, j + 1) * (1 - fx) + c.At(i + 1, j + 1) * fx) * fy;
}

TEST_F(TransformTest, SoftSelectionsAreSampledBilinearlyEverywhere) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> unit(-1, 1), angle(0, 360);
  const TRect clip{-60, -50, 190, 170};
  for (int round = 0; round < 60; ++round) {
    const TCoverage source = RandomCoverage(rng, round);
    TAffineMap m;
    switch (round % 6) {
      case 0:
        m = Rotation(angle(rng), 40 * unit(rng), 30 * unit(rng), 0.6 + 0.8 * (unit(rng) + 1));
        break;
      case 1:
        m = {1, 0.7 * unit(rng), 0.7 * unit(rng), 1, 9 * unit(rng), 9 * unit(rng)};
        break;
      case 2:  // below a tenth
        m = Rotation(angle(rng), 0, 0, 0.04 + 0.05 * (unit(rng) + 1));
        break;
      case 3:  // past ten, seen through the clip
        m = Rotation(angle(rng), 20, 20, 10 + unit(rng) + 1);
        break;
      case 4:  // nearly singular
        m = {1, 1, 1, 1.001 + 0.001 * unit(rng), 5 * unit(rng), 5 * unit(rng)};
        break;
      default:
        m = {2 * unit(rng), 2 * unit(rng), 2 * unit(rng), 2 * unit(rng), 30, 30};
    }
    const TCoverage result = TransformCoverageByMap(source, m, clip);
    const TRect& box = result.Box();
    EXPECT_TRUE(box.Left >= clip.Left && box.Top >= clip.Top && box.Right <= clip.Right &&
                box.Bottom <= clip.Bottom);
    for (int y = clip.Top; y < clip.Bottom; ++y)
      for (int x = clip.Left; x < clip.Right; ++x) {
        const int got = result.At(x, y);
        ASSERT_EQ(got, Sampled(source, m, x, y)) << round << " at " << x << "," << y;
        ASSERT_NEAR(got, Continuous(source, m, x, y), 1.0) << round;
      }
  }
}

// Reads both over one rectangle: equal values, whatever their boxes.
bool SameValues(const TCoverage& a, const TCoverage& b, const TRect& over) {
  const auto w = std::size_t(over.Right - over.Left), h = std::size_t(over.Bottom - over.Top);
  std::vector<std::uint8_t> va(w * h), vb(w * h);
  a.Read(over, va.data(), std::ptrdiff_t(w));
  b.Read(over, vb.data(), std::ptrdiff_t(w));
  return va == vb;
}

TEST_F(TransformTest, SoftFlipsAndQuarterTurnsAreExactAndReversible) {
  std::mt19937 rng(8);
  const TRect clip{-200, -200, 300, 300};
  for (int round = 0; round < 12; ++round) {
    const TCoverage source = RandomCoverage(rng, round);
    const double cx = 30 + (round % 3) * 0.5, cy = 40 + (round % 3) * 0.5;
    const TAffineMap flipH{-1, 0, 0, 1, 2 * cx, 0}, flipV{1, 0, 0, -1, 0, 2 * cy},
        quarter{0, 1, -1, 0, cx + cy, cy - cx};
    const TAffineMap maps[] = {flipH, flipV, quarter};
    for (const TAffineMap& m : maps) {
      const TCoverage once = TransformCoverageByMap(source, m, clip);
      for (int y = clip.Top; y < clip.Bottom; y += 3)  // each centre lands on a centre
        for (int x = clip.Left; x < clip.Right; x += 3) {
          const double u = m.M11 * (x + 0.5) + m.M21 * (y + 0.5) + m.Dx,
                       v = m.M12 * (x + 0.5) + m.M22 * (y + 0.5) + m.Dy;
          ASSERT_EQ(once.At(int(std::floor(u)), int(std::floor(v))), source.At(x, y)) << round;
        }
      TCoverage back = once;
      const int times = &m == &maps[2] ? 3 : 1;
      for (int k = 0; k < times; ++k)
        back = TransformCoverageByMap(back, m, clip);
      EXPECT_TRUE(SameValues(back, source, clip)) << round;
      EXPECT_EQ(back.Sum(), source.Sum()) << round;
    }
  }
}

TEST_F(TransformTest, SoftSelectionsOfNothingOrBySingularMapsAreEmpty) {
  TCoverage square =
      TCoverage::FromRegion(UniqueRgn(gdi::CreateRectRgn(0, 0, 40, 40)).get(), {0, 0, 40, 40});
  const TRect clip{-100, -100, 100, 100};
  for (const TAffineMap& m : {TAffineMap{0, 0, 0, 0, 5, 5}, TAffineMap{1, 2, 2, 4, 0, 0},
                              TAffineMap{std::nan(""), 0, 0, 1, 0, 0}})
    EXPECT_EQ(TransformCoverageByMap(square, m, clip).Width(), 0);
  EXPECT_EQ(TransformCoverageByMap(TCoverage(), TAffineMap{}, clip).Width(), 0);
  // Carried wholly out of the clip: nothing.
  EXPECT_EQ(TransformCoverageByMap(square, TAffineMap{1, 0, 0, 1, 500, 0}, clip).Width(), 0);
  // The identity gives the values back, and a whole-pixel shift moves them.
  EXPECT_TRUE(SameValues(TransformCoverageByMap(square, TAffineMap{}, clip), square, clip));
  const TCoverage moved = TransformCoverageByMap(square, TAffineMap{1, 0, 0, 1, 3, -4}, clip);
  EXPECT_EQ(moved.At(3, -4), 255);
  EXPECT_EQ(moved.At(2, -4), 0);
  EXPECT_EQ(moved.Sum(), square.Sum());
  // A box larger than a coverage holds is refused before anything is built.
  EXPECT_THROW(TransformCoverageByMap(square, TAffineMap{1e6, 0, 0, 1e6, 0, 0},
                                      {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2}),
               std::length_error);
}

}  // namespace
}  // namespace glintrail
