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

}  // namespace
}  // namespace glintrail
