// Soft selections' coverage against plain per-pixel definitions: the feather against a
// double-precision convolution, the morphology against its square, the combining rules value by
// value, and the region always the pixels of 128 and more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "glintrail/geometry/coverage.h"
#include "support/live_objects.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using gdi::UniqueRgn;
using testing::PixelSet;

class CoverageTest : public testing::LiveObjectsTest {};

// Random values: mostly 0 and 255 in blobs, some levels between.
TCoverage RandomCoverage(std::mt19937& rng, const TRect& box) {
  TCoverage c(box);
  std::uniform_int_distribution<int> kind(0, 3), level(0, 255);
  PixelSet shape(box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
  testing::PaintRandomShapes(shape, rng);
  const bool soft = kind(rng) == 0;
  for (std::int32_t y = 0; y < c.Height(); ++y)
    for (std::int32_t x = 0; x < c.Width(); ++x)
      c.Row(y)[x] = soft && kind(rng) == 0                 ? std::uint8_t(level(rng))
                    : shape.Get(box.Left + x, box.Top + y) ? 255
                                                           : 0;
  return c;
}

void ExpectRegionIsThreshold(const TCoverage& c) {
  UniqueRgn region(c.Region());
  const TRect& b = c.Box();
  for (std::int32_t y = b.Top - 1; y <= b.Bottom; ++y)
    for (std::int32_t x = b.Left - 1; x <= b.Right; ++x)
      ASSERT_EQ(gdi::PtInRegion(region.get(), x, y) != 0, c.At(x, y) >= 128) << x << "," << y;
}

// The blur written out in doubles: exact Gaussian taps within 3 sigma, normalised, outside 0.
std::vector<double> ReferenceFeather(const TCoverage& c, double radius) {
  const double sigma = radius / 2;
  const int reach = int(std::floor(3 * sigma));
  std::vector<double> w;
  double total = 0;
  for (int i = -reach; i <= reach; ++i) {
    w.push_back(std::exp(-double(i) * i / (2 * sigma * sigma)));
    total += w.back();
  }
  for (double& v : w)
    v /= total;
  const int width = c.Width(), height = c.Height();
  std::vector<double> h(std::size_t(width * height)), out(h.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double s = 0;
      for (int i = -reach; i <= reach; ++i)
        if (x + i >= 0 && x + i < width) s += w[std::size_t(i + reach)] * c.Row(y)[x + i];
      h[std::size_t(y * width + x)] = s;
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double s = 0;
      for (int i = -reach; i <= reach; ++i)
        if (y + i >= 0 && y + i < height)
          s += w[std::size_t(i + reach)] * h[std::size_t((y + i) * width + x)];
      out[std::size_t(y * width + x)] = s;
    }
  return out;
}

TEST_F(CoverageTest, FeatherIsTheGaussianWithinOneLevel) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> size(1, 90), offset(-20, 20);
  int changed = 0;
  for (const double radius : {0.5, 1.0, 1.5, 2.0, 3.7, 5.0, 8.0, 12.5, 20.0}) {
    for (int round = 0; round < 6; ++round) {
      const TRect box{offset(rng), offset(rng), 0, 0};
      TCoverage c =
          RandomCoverage(rng, {box.Left, box.Top, box.Left + size(rng), box.Top + size(rng)});
      const std::vector<double> expected = ReferenceFeather(c, radius);
      const TCoverage before = c;
      ASSERT_TRUE(c.Feather(radius));
      for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
          const double e = expected[std::size_t(y * c.Width() + x)];
          ASSERT_LE(std::abs(c.Row(y)[x] - e), 1.0) << "radius " << radius << " at " << x << ","
                                                    << y << " from " << int(before.Row(y)[x]);
          changed += c.Row(y)[x] != before.Row(y)[x];
        }
    }
  }
  EXPECT_GT(changed, 10000);
  // Weights: symmetric enough, and exactly one in sum.
  for (const double radius : {0.7, 3.0, 33.3}) {
    const std::vector<std::uint32_t> w = FeatherWeights(radius);
    EXPECT_EQ(w.size() % 2, 1u);
    std::uint64_t sum = 0;
    for (const std::uint32_t v : w)
      sum += v;
    EXPECT_EQ(sum, 65536u);
  }
}

// A uniform inside far from the edges is left as it is; the work follows the edges.
TEST_F(CoverageTest, FeatherLeavesUniformAreasAndBlursTheBoxEdge) {
  TCoverage c({0, 0, 300, 200});
  for (int y = 0; y < 200; ++y)
    std::fill(c.Row(y), c.Row(y) + 300, std::uint8_t(255));
  ASSERT_TRUE(c.Feather(8));  // reach 12
  EXPECT_EQ(c.At(150, 100), 255);
  EXPECT_EQ(c.At(20, 100), 255);
  EXPECT_LT(c.At(0, 100), 200);  // outside the box counts as 0
  EXPECT_LT(c.At(0, 0), c.At(0, 100));
  const TCoverage before = c;
  for (const double bad : {0.0, -1.0, std::nan("")}) {
    EXPECT_FALSE(c.Feather(bad));
    EXPECT_EQ(c.Bytes().size(), before.Bytes().size());
    EXPECT_TRUE(std::equal(c.Bytes().begin(), c.Bytes().end(), before.Bytes().begin()));
  }
}

TEST_F(CoverageTest, MorphologyIsTheSquaresLargestSmallestAndTheirDifference) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> size(1, 40);
  for (int round = 0; round < 60; ++round) {
    const TCoverage c = RandomCoverage(rng, {-3, 2, -3 + size(rng), 2 + size(rng)});
    const int n = 1 + round % 7;
    TCoverage grown = c, shrunk = c, border = c;
    grown.Grow(n);
    shrunk.Shrink(n);
    border.Border(n);
    const TRect& b = c.Box();
    for (int y = b.Top; y < b.Bottom; ++y)
      for (int x = b.Left; x < b.Right; ++x) {
        int most = 0, least = 255;
        for (int v = y - n; v <= y + n; ++v)
          for (int u = x - n; u <= x + n; ++u) {
            most = std::max<int>(most, c.At(u, v));
            least = std::min<int>(least, c.At(u, v));
          }
        ASSERT_EQ(grown.At(x, y), most) << "round " << round;
        ASSERT_EQ(shrunk.At(x, y), least) << "round " << round;
        ASSERT_EQ(border.At(x, y), most - least) << "round " << round;
      }
  }
}

TEST_F(CoverageTest, CombiningMovingAndInvertingFollowTheirRules) {
  std::mt19937 rng(13);
  for (int round = 0; round < 40; ++round) {
    const TRect box{0, 0, 37, 29};
    const TCoverage a = RandomCoverage(rng, box);
    const TCoverage b = RandomCoverage(rng, {-5, 6, 20, 40});
    PixelSet shape(-4, -4, 30, 30);
    testing::PaintRandomShapes(shape, rng);
    UniqueRgn piece(testing::RegionOf(shape));
    struct Rule {
      int mode;
      int (*soft)(int, int);
      int (*hard)(int, bool);
    };
    const Rule rules[] = {
        {gdi::RGN_OR, [](int p, int q) { return std::max(p, q); },
         [](int p, bool in) { return in ? 255 : p; }},
        {gdi::RGN_DIFF, [](int p, int q) { return std::min(p, 255 - q); },
         [](int p, bool in) { return in ? 0 : p; }},
        {gdi::RGN_AND, [](int p, int q) { return std::min(p, q); },
         [](int p, bool in) { return in ? p : 0; }},
        {gdi::RGN_COPY, [](int, int q) { return q; }, nullptr},
    };
    for (const Rule& rule : rules) {
      TCoverage soft = a, hard = a;
      soft.Combine(b, rule.mode);
      if (rule.hard != nullptr) hard.CombineRegion(piece.get(), rule.mode);
      ASSERT_EQ(soft.Box(), box);
      for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x) {
          ASSERT_EQ(soft.At(x, y), rule.soft(a.At(x, y), b.At(x, y))) << rule.mode;
          if (rule.hard != nullptr) {
            ASSERT_EQ(hard.At(x, y), rule.hard(a.At(x, y), shape.Get(x, y))) << rule.mode;
          }
        }
      ExpectRegionIsThreshold(soft);
    }
    TCoverage moved = a, inverted = a;
    const int dx = round % 9 - 4, dy = round % 5 - 2;
    moved.Shift(dx, dy);
    inverted.Invert(piece.get());
    for (int y = box.Top; y < box.Bottom; ++y)
      for (int x = box.Left; x < box.Right; ++x) {
        ASSERT_EQ(moved.At(x, y), a.At(x - dx, y - dy));
        ASSERT_EQ(inverted.At(x, y), shape.Get(x, y) ? 255 - a.At(x, y) : a.At(x, y));
      }
    ExpectRegionIsThreshold(moved);
  }
}

TEST_F(CoverageTest, MasksOfTheWrongShapeAreRefused) {
  const std::vector<std::uint8_t> bytes(64, 200);
  EXPECT_THROW(TCoverage::FromBytes(nullptr, 8, 8, 8, {0, 0}), std::invalid_argument);
  EXPECT_THROW(TCoverage::FromBytes(bytes.data(), 8, 8, 7, {0, 0}), std::invalid_argument);
  EXPECT_THROW(TCoverage::FromBytes(bytes.data(), 0, 8, 8, {0, 0}), std::invalid_argument);
  EXPECT_THROW(TCoverage::FromBytes(bytes.data(), 8, 8, 8, {INT32_MAX - 4, 0}),
               std::invalid_argument);
  const TCoverage c = TCoverage::FromBytes(bytes.data(), 4, 3, 8, {10, 20});
  EXPECT_EQ(c.Box(), (TRect{10, 20, 14, 23}));
  EXPECT_EQ(c.Sum(), 12u * 200u);
  ExpectRegionIsThreshold(c);
}

// Each pixel's coverage against 256 x 256 samples of the ideal shape, in area coordinates (the
// pixel (x, y) is the square [x, x + 1) x [y, y + 1), the path point p at p + 1/2): within one
// level and the samples' own error.
template <class Inside>
void ExpectArea(const TCoverage& c, const TRect& around, Inside&& inside, const char* what) {
  int partial = 0;
  for (int y = around.Top; y < around.Bottom; ++y)
    for (int x = around.Left; x < around.Right; ++x) {
      int in = 0;
      for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 256; ++i)
          in += inside(x + (i + 0.5) / 256, y + (j + 0.5) / 256);
      const double expected = in / 65536.0 * 255;
      ASSERT_LE(std::abs(c.At(x, y) - expected), 2.0) << what << " at " << x << "," << y;
      partial += in > 0 && in < 65536;
    }
  EXPECT_GT(partial, 10) << what;
}

TEST_F(CoverageTest, AntialiasedShapesCoverEachPixelByItsArea) {
  const TRect clip{-100, -100, 100, 100};
  // The ellipse of the box (3, -2)-(20, 11): its path's box less the last column and row.
  const TCoverage ellipse = ShapeCoverage(ssEllipse, {3, -2}, {20, 11}, 0, clip);
  ExpectArea(
      ellipse, {0, -4, 23, 13},
      [](double x, double y) {
        const double cx = 11.5, cy = 4.5, rx = 8, ry = 6;
        return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1;
      },
      "ellipse");
  // A rounded rectangle (corners 30% of 20 x 14: 6 x 4 in the path).
  const TCoverage round = ShapeCoverage(ssRoundRect, {0, 0}, {20, 14}, 0.3L, clip);
  ExpectArea(
      round, {-1, -1, 22, 16},
      [](double x, double y) {
        const double l = 0.5, t = 0.5, r = 19.5, b = 13.5, rx = 3, ry = 2;
        if (x < l || x > r || y < t || y > b) return false;
        const double cx = std::clamp(x, l + rx, r - rx), cy = std::clamp(y, t + ry, b - ry);
        return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1;
      },
      "rounded rectangle");
  // A lasso crossing itself: nonzero winding, as its region takes it. The pixels where it
  // crosses itself are left out: there the winding's integral, clamped, is taken for the area.
  const std::vector<TPoint> star{{10, 0}, {16, 18}, {1, 6}, {19, 6}, {4, 18}};
  TCoverage lasso = PolygonCoverage(star, clip);
  std::vector<TPoint> crossings;  // the pixels holding a crossing of two edges
  const auto n = star.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if ((j + 1) % n == i) continue;  // neighbours share a point
      const TPoint a = star[i], b = star[(i + 1) % n], c = star[j], d = star[(j + 1) % n];
      const double den = double(b.X - a.X) * (d.Y - c.Y) - double(b.Y - a.Y) * (d.X - c.X);
      if (den == 0) continue;
      const double t = (double(c.X - a.X) * (d.Y - c.Y) - double(c.Y - a.Y) * (d.X - c.X)) / den;
      const double u = (double(c.X - a.X) * (b.Y - a.Y) - double(c.Y - a.Y) * (b.X - a.X)) / den;
      if (t > 0 && t < 1 && u > 0 && u < 1)
        crossings.push_back({std::int32_t(std::floor(a.X + 0.5 + t * (b.X - a.X))),
                             std::int32_t(std::floor(a.Y + 0.5 + t * (b.Y - a.Y)))});
    }
  ASSERT_EQ(crossings.size(), 5u);
  for (const TPoint p : crossings)
    for (int y = p.Y - 1; y <= p.Y + 1; ++y)
      for (int x = p.X - 1; x <= p.X + 1; ++x)
        lasso.Row(y - lasso.Box().Top)[x - lasso.Box().Left] = 0;
  ExpectArea(
      lasso, {0, -1, 21, 20},
      [&](double x, double y) {
        for (const TPoint p : crossings)
          if (std::abs(std::floor(x) - p.X) <= 1 && std::abs(std::floor(y) - p.Y) <= 1)
            return false;
        int winding = 0;
        for (std::size_t i = 0; i < star.size(); ++i) {
          const double ax = star[i].X + 0.5, ay = star[i].Y + 0.5;
          const double bx = star[(i + 1) % star.size()].X + 0.5,
                       by = star[(i + 1) % star.size()].Y + 0.5;
          const double side = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
          if (ay <= y && by > y && side > 0) ++winding;
          if (by <= y && ay > y && side < 0) --winding;
        }
        return winding != 0;
      },
      "lasso");
  // Cut to a clip that cuts the ellipse: the same values where both have them.
  const TCoverage cut = ShapeCoverage(ssEllipse, {3, -2}, {20, 11}, 0, {7, 0, 30, 3});
  EXPECT_EQ(cut.Box(), (TRect{7, 0, 20, 3}));
  for (int y = 0; y < 3; ++y)
    for (int x = 7; x < 20; ++x)
      ASSERT_EQ(cut.At(x, y), ellipse.At(x, y)) << x << "," << y;
  // Rectangles keep the whole pixels of their plain region.
  const TCoverage square = ShapeCoverage(ssRectangle, {2, 3}, {9, 7}, 0, clip);
  EXPECT_EQ(square.Box(), (TRect{2, 3, 8, 6}));
  EXPECT_EQ(square.Sum(), 18u * 255u);
}

}  // namespace
}  // namespace glintrail
