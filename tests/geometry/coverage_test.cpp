// Soft selections' coverage against plain per-pixel definitions: the feather against a
// double-precision convolution, the morphology against its square, the combining rules value by
// value, and the region always the pixels of 128 and more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <stdexcept>

#include "glintrail/geometry/coverage.h"
#include "glintrail/geometry/uGLRoutines.h"
#include "support/live_objects.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using gdi::UniqueRgn;
using testing::PixelSet;

class CoverageTest : public testing::LiveObjectsTest {};

// Random values: mostly 0 and 255 in blobs, some levels between.
TCoverage RandomCoverage(std::mt19937& rng, const TRect& box) {
  std::uniform_int_distribution<int> kind(0, 3), level(0, 255);
  const std::int32_t w = box.Right - box.Left, h = box.Bottom - box.Top;
  PixelSet shape(box.Left, box.Top, w, h);
  testing::PaintRandomShapes(shape, rng);
  const bool soft = kind(rng) == 0;
  std::vector<std::uint8_t> values(std::size_t(w) * std::size_t(h));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x)
      values[std::size_t(y * w + x)] = soft && kind(rng) == 0 ? std::uint8_t(level(rng))
                                       : shape.Get(box.Left + x, box.Top + y) ? 255
                                                                              : 0;
  return TCoverage::FromBytes(values.data(), w, h, w, {box.Left, box.Top});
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
  const std::vector<std::uint8_t> values = c.Values();
  std::vector<double> h(std::size_t(width * height)), out(h.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double s = 0;
      for (int i = -reach; i <= reach; ++i)
        if (x + i >= 0 && x + i < width)
          s += w[std::size_t(i + reach)] * values[std::size_t(y * width + x + i)];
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
          const int got = c.At(c.Box().Left + x, c.Box().Top + y),
                    was = before.At(c.Box().Left + x, c.Box().Top + y);
          ASSERT_LE(std::abs(got - e), 1.0)
              << "radius " << radius << " at " << x << "," << y << " from " << was;
          changed += got != was;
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

// The feather's numbers are its integer formula, whatever path computes them (vector or plain,
// tiles worked or left): each row's taps summed and kept to 1/256 of a level, then each
// column's, rounded to the nearest level.
TEST_F(CoverageTest, FeatherIsItsIntegerFormulaExactly) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> size(1, 140), offset(-20, 20);
  for (const double radius : {0.7, 1.0, 2.0, 3.3, 8.0, 21.0}) {
    const std::vector<std::uint32_t> w = FeatherWeights(radius);
    const int reach = int(w.size() / 2);
    for (int round = 0; round < 4; ++round) {
      const TRect at{offset(rng), offset(rng), 0, 0};
      TCoverage c = RandomCoverage(rng, {at.Left, at.Top, at.Left + size(rng), at.Top + size(rng)});
      const int width = c.Width(), height = c.Height();
      const std::vector<std::uint8_t> v = c.Values();
      std::vector<std::uint32_t> h(v.size());
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          std::uint32_t sum = 0;
          for (int i = -reach; i <= reach; ++i)
            if (x + i >= 0 && x + i < width)
              sum += w[std::size_t(i + reach)] * v[std::size_t(y * width + x + i)];
          h[std::size_t(y * width + x)] = (sum + 128) >> 8;
        }
      ASSERT_TRUE(c.Feather(radius));
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          std::uint32_t sum = 0;
          for (int i = -reach; i <= reach; ++i)
            if (y + i >= 0 && y + i < height)
              sum += w[std::size_t(i + reach)] * h[std::size_t((y + i) * width + x)];
          ASSERT_EQ(c.At(c.Box().Left + x, c.Box().Top + y), (sum + (1u << 23)) >> 24)
              << "radius " << radius << " at " << x << "," << y;
        }
    }
  }
}

// A uniform inside far from the edges is left as it is; the work follows the edges.
TEST_F(CoverageTest, FeatherLeavesUniformAreasAndBlursTheBoxEdge) {
  const std::vector<std::uint8_t> full(300 * 200, 255);
  TCoverage c = TCoverage::FromBytes(full.data(), 300, 200, 300, {});
  ASSERT_TRUE(c.Feather(8));  // reach 12
  EXPECT_EQ(c.At(150, 100), 255);
  EXPECT_EQ(c.At(20, 100), 255);
  EXPECT_LT(c.At(0, 100), 200);  // outside the box counts as 0
  EXPECT_LT(c.At(0, 0), c.At(0, 100));
  const TCoverage before = c;
  for (const double bad : {0.0, -1.0, std::nan("")}) {
    EXPECT_FALSE(c.Feather(bad));
    EXPECT_TRUE(c == before);
  }
  // A radius too small to reach a neighbour is one tap, down to the least a double holds.
  for (const double tiny : {0.5, 1e-10, 3e-162, 1e-300, 5e-324}) {
    EXPECT_EQ(FeatherWeights(tiny), std::vector<std::uint32_t>{65536}) << tiny;
    EXPECT_TRUE(c.Feather(tiny));
    EXPECT_TRUE(c == before);
  }
}

// How far a feather spreads: every value it leaves beyond its taps' full reach lies within
// FeatherBox, which is empty exactly when every value rounds to 0.
TEST_F(CoverageTest, FeatherBoxHoldsEveryLevelTheFeatherLeaves) {
  std::mt19937 rng(12);
  std::uniform_int_distribution<int> side(1, 24), level(1, 255);
  int empties = 0, tight = 0;
  for (int round = 0; round < 80; ++round) {
    const double radius = round < 40 ? 1 + round * 0.7 : 10 + (round - 40) * 6.0;
    const int w = side(rng), h = side(rng) / (round % 3 + 1) + 1;
    std::vector<std::uint8_t> values(std::size_t(w * h), std::uint8_t(level(rng)));
    const TCoverage c = TCoverage::FromBytes(values.data(), w, h, w, {5, -3});
    const auto reach = std::int32_t(FeatherWeights(radius).size() / 2);
    TCoverage wide = c;
    wide.Reframe({5 - reach, -3 - reach, 5 + w + reach, -3 + h + reach});
    wide.Feather(radius);
    const TRect spread = FeatherBox(c.Box(), radius);
    TRect nonzero{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const TRect& b = wide.Box();
    for (int y = b.Top; y < b.Bottom; ++y)
      for (int x = b.Left; x < b.Right; ++x)
        if (wide.At(x, y) != 0)
          nonzero = {std::min(nonzero.Left, x), std::min(nonzero.Top, y),
                     std::max(nonzero.Right, x + 1), std::max(nonzero.Bottom, y + 1)};
    if (spread.Left >= spread.Right) {  // nothing can be left: nothing is
      ++empties;
      EXPECT_EQ(nonzero.Left, INT32_MAX) << "radius " << radius;
      continue;
    }
    if (nonzero.Left == INT32_MAX) continue;
    ASSERT_LE(spread.Left, nonzero.Left) << "radius " << radius;
    ASSERT_LE(spread.Top, nonzero.Top) << "radius " << radius;
    ASSERT_GE(spread.Right, nonzero.Right) << "radius " << radius;
    ASSERT_GE(spread.Bottom, nonzero.Bottom) << "radius " << radius;
    tight += spread.Right - nonzero.Right <= 2 && spread.Bottom - nonzero.Bottom <= 2;
  }
  EXPECT_GT(empties, 3);
  EXPECT_GT(tight, 20);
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

// Grey morphology works where values change: one square on a coverage of 2^31 pixels grows,
// shrinks and borders without the box ever being laid out whole.
TEST_F(CoverageTest, MorphologyOfASmallShapeOnAHugeCoverageStaysLocal) {
  const TRect box{-7, -9, 46333, 46331};  // 46340 x 46340: just within 2^31 pixels
  TCoverage c(box);
  const UniqueRgn square(gdi::CreateRectRgn(20000, 30000, 20100, 30100));
  c.CombineRegion(square.get(), gdi::RGN_OR);
  const std::size_t table = c.StoredBytes();
  TCoverage grown = c, shrunk = c, border = c;
  grown.Grow(1);
  shrunk.Shrink(1);
  border.Border(1);
  EXPECT_EQ(grown.Box(), box);
  EXPECT_EQ(grown.Sum(), 102u * 102u * 255u);
  EXPECT_EQ(grown.At(19999, 29999), 255);
  EXPECT_EQ(grown.At(19998, 29999), 0);
  EXPECT_EQ(shrunk.Sum(), 98u * 98u * 255u);
  EXPECT_EQ(shrunk.At(20000, 30050), 0);
  EXPECT_EQ(border.Sum(), (102u * 102u - 98u * 98u) * 255u);
  for (const TCoverage* r : {&grown, &shrunk, &border})
    EXPECT_LE(r->StoredBytes(), table + 32 * 1024);  // a few tiles of bytes beside the table
}

// Every operation gives the same values wherever the box lies in 32 bits: a box at the origin,
// against the same box ending at 2^31 - 1 and starting at -2^31 (no loop steps past either end).
TEST_F(CoverageTest, OperationsAreTheSameNearEitherEndOfThirtyTwoBits) {
  std::mt19937 rng(31);
  const std::int32_t w = 75, h = 70;
  for (int round = 0; round < 12; ++round) {
    const TCoverage base = RandomCoverage(rng, {0, 0, w, h});
    PixelSet shape(0, 0, w, h);  // inside the box, so that it moves with it anywhere
    testing::PaintRandomShapes(shape, rng);
    UniqueRgn piece(testing::RegionOf(shape));
    const int dx = round % 5 * 7 - 14, dy = round % 3 * 5 - 5;
    // The operations, with the box's corner at (x, y): the piece moves with it.
    const auto run = [&](TCoverage c, std::int32_t x, std::int32_t y, int op) {
      HRGN moved = nullptr;
      CopyRegion(moved, piece.get());
      UniqueRgn at(moved);
      gdi::OffsetRgn(at.get(), x, y);
      c.Offset(x, y);
      switch (op) {
        case 0:
          c.Combine(TCoverage::FromRegion(at.get(), c.Box()), gdi::RGN_OR);
          break;
        case 1:
          c.CombineRegion(at.get(), gdi::RGN_DIFF);
          break;
        case 2:
          c.Invert(at.get());
          break;
        case 3:
          c.Shift(dx, dy);
          break;
        case 4:
          c.Grow(3);
          break;
        case 5:
          c.Border(2);
          break;
        default:
          c.Feather(6);
          break;
      }
      return c;
    };
    for (int op = 0; op <= 6; ++op) {
      const TCoverage home = run(base, 0, 0, op);
      for (const TPoint corner :
           {TPoint{INT32_MAX - w, INT32_MAX - h}, TPoint{INT32_MIN, INT32_MIN},
            TPoint{INT32_MAX - w - 31, INT32_MIN + 5}}) {
        const TCoverage far = run(base, corner.X, corner.Y, op);
        ASSERT_EQ(far.Box(), (TRect{corner.X, corner.Y, corner.X + w, corner.Y + h})) << op;
        ASSERT_EQ(far.Values(), home.Values()) << "operation " << op << " at " << corner.X;
        UniqueRgn region(far.Region());
        ASSERT_EQ(gdi::PtInRegion(region.get(), corner.X + w - 1, corner.Y + h - 1) != 0,
                  home.At(w - 1, h - 1) >= 128);
      }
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

// The same values kept whole, the way a reader sees them: tiles of one value left as one value.
void ExpectSettled(const TCoverage& c) {
  if (c.Width() == 0) return;
  const std::vector<std::uint8_t> values = c.Values();
  const TCoverage fresh = TCoverage::FromBytes(values.data(), c.Width(), c.Height(), c.Width(),
                                               {c.Box().Left, c.Box().Top});
  ASSERT_TRUE(fresh == c);
  ASSERT_EQ(c.StoredBytes(), fresh.StoredBytes());
  ASSERT_LE(c.StoredBytes(), std::size_t(c.Width()) * std::size_t(c.Height()));
}

// Coverages large enough to hold tiles of one value, at boxes off the tile grid, against pieces
// that hold whole tiles, cut through others and miss the rest: every operation gives what the
// values give pixel by pixel, and a tile that comes out of one value is kept as that value.
TEST_F(CoverageTest, TilesOfOneValueActAsTheirPixels) {
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> at(-50, 50), side(1, 170), move(-70, 70);
  for (int round = 0; round < 40; ++round) {
    const auto randomBox = [&] {
      const std::int32_t l = at(rng), t = at(rng);
      return TRect{l, t, l + side(rng), t + side(rng)};
    };
    const TCoverage a = RandomCoverage(rng, randomBox());
    const TCoverage b = RandomCoverage(rng, randomBox());
    PixelSet shape(-80, -80, 330, 330);
    testing::PaintRandomShapes(shape, rng);
    UniqueRgn piece(testing::RegionOf(shape));
    const TRect reframed = randomBox();
    const std::int32_t dx = move(rng), dy = move(rng);
    ExpectSettled(a);
    ExpectRegionIsThreshold(a);
    struct Case {
      const char* name;
      std::function<void(TCoverage&)> apply;
      std::function<int(int, int)> expect;  // the value at (x, y) of the result's box
    };
    const auto soft = [&](int (*rule)(int, int)) {
      return [&a, &b, rule](int x, int y) { return rule(a.At(x, y), b.At(x, y)); };
    };
    const Case cases[] = {
        {"add region", [&](TCoverage& c) { c.CombineRegion(piece.get(), gdi::RGN_OR); },
         [&](int x, int y) { return shape.Get(x, y) ? 255 : a.At(x, y); }},
        {"cut region", [&](TCoverage& c) { c.CombineRegion(piece.get(), gdi::RGN_DIFF); },
         [&](int x, int y) { return shape.Get(x, y) ? 0 : a.At(x, y); }},
        {"intersect region", [&](TCoverage& c) { c.CombineRegion(piece.get(), gdi::RGN_AND); },
         [&](int x, int y) { return shape.Get(x, y) ? a.At(x, y) : 0; }},
        {"add soft", [&](TCoverage& c) { c.Combine(b, gdi::RGN_OR); },
         soft([](int p, int q) { return std::max(p, q); })},
        {"cut soft", [&](TCoverage& c) { c.Combine(b, gdi::RGN_DIFF); },
         soft([](int p, int q) { return std::min(p, 255 - q); })},
        {"intersect soft", [&](TCoverage& c) { c.Combine(b, gdi::RGN_AND); },
         soft([](int p, int q) { return std::min(p, q); })},
        {"invert within", [&](TCoverage& c) { c.Invert(piece.get()); },
         [&](int x, int y) { return shape.Get(x, y) ? 255 - a.At(x, y) : a.At(x, y); }},
        {"invert", [&](TCoverage& c) { c.Invert(nullptr); },
         [&](int x, int y) { return 255 - a.At(x, y); }},
        {"reframe", [&](TCoverage& c) { c.Reframe(reframed); },
         [&](int x, int y) { return a.At(x, y); }},
        {"shift", [&](TCoverage& c) { c.Shift(dx, dy); },
         [&](int x, int y) { return a.At(x - dx, y - dy); }},
        {"offset", [&](TCoverage& c) { c.Offset(dx, dy); },
         [&](int x, int y) { return a.At(x - dx, y - dy); }},
    };
    for (const Case& test : cases) {
      SCOPED_TRACE(test.name);
      TCoverage c = a;
      test.apply(c);
      const TRect& box = c.Box();
      std::uint64_t sum = 0;
      for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x) {
          ASSERT_EQ(c.At(x, y), test.expect(x, y)) << test.name << " round " << round;
          sum += c.At(x, y);
        }
      EXPECT_EQ(c.Sum(), sum) << test.name;
      ExpectSettled(c);
      ExpectRegionIsThreshold(c);
    }
    // Reading any rectangle, the box's edges and beyond included.
    const TRect rect{a.Box().Left - 3, a.Box().Top - 2, a.Box().Right + 4, a.Box().Bottom + 1};
    const std::int32_t w = rect.Right - rect.Left;
    std::vector<std::uint8_t> read(std::size_t(w) * std::size_t(rect.Bottom - rect.Top) + 5, 7);
    a.Read(rect, read.data(), w);
    for (int y = rect.Top; y < rect.Bottom; ++y)
      for (int x = rect.Left; x < rect.Right; ++x)
        ASSERT_EQ(read[std::size_t((y - rect.Top) * w + x - rect.Left)], a.At(x, y));
    EXPECT_EQ(read.back(), 7);  // nothing written past the rectangle
    TCoverage moved = a, taken = std::move(moved);
    EXPECT_TRUE(taken == a);
    EXPECT_EQ(moved.Box(), TRect{});  // what is moved from holds nothing, and says so
    EXPECT_EQ(moved.At(a.Box().Left, a.Box().Top), 0);
    EXPECT_EQ(moved.Sum(), 0u);
  }
}

// A soft selection costs about its edge: the inside and outside of a large antialiased ellipse
// are tiles of one value.
TEST_F(CoverageTest, AnEllipsesInsideAndOutsideCostAByteATile) {
  const TCoverage c = ShapeCoverage(ssEllipse, {0, 0}, {4000, 3000}, 0, {0, 0, 4000, 3000});
  ASSERT_EQ(c.Box(), (TRect{0, 0, 4000, 3000}));
  const std::size_t tiles = std::size_t(125) * 94;
  EXPECT_LT(c.StoredBytes(), tiles * 9 + std::size_t(1200) * 1024);  // the edge's tiles only
  EXPECT_GT(c.StoredBytes(), tiles * 9 + std::size_t(300) * 1024);
  EXPECT_EQ(c.At(2000, 1500), 255);
  EXPECT_EQ(c.At(2, 2), 0);
}

// Where nearly every tile holds an edge the values are kept whole, so no coverage costs more
// than a byte a pixel; once enough tiles hold one value again, it goes back to tiles.
TEST_F(CoverageTest, NoCoverageTakesMoreThanAByteAPixel) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> level(0, 255);
  constexpr std::int32_t kW = 300, kH = 200;
  std::vector<std::uint8_t> noise(std::size_t(kW) * kH);
  for (auto& v : noise)
    v = std::uint8_t(level(rng));
  const TCoverage grain = TCoverage::FromBytes(noise.data(), kW, kH, kW, {-7, 5});
  EXPECT_EQ(grain.StoredBytes(), std::size_t(kW) * kH);
  ExpectRegionIsThreshold(grain);

  // Every step against the values it must hold and the form the same values take afresh.
  TCoverage c = grain;
  const UniqueRgn most(gdi::CreateRectRgn(-7, 5, -7 + 260, 5 + 170));
  c.CombineRegion(most.get(), gdi::RGN_OR);  // most tiles now hold 255 only: tiles again
  EXPECT_LT(c.StoredBytes(), std::size_t(kW) * kH);
  ExpectSettled(c);
  c.Combine(grain, gdi::RGN_AND);  // the noise back under the rectangle
  EXPECT_TRUE(c == grain);
  ExpectSettled(c);
  const UniqueRgn band(gdi::CreateRectRgn(-100, 40, 400, 41));
  c.Invert(band.get());  // a dense coverage changed in one row, tile by tile
  c.Invert(band.get());
  EXPECT_TRUE(c == grain);
  ExpectSettled(c);
  c.CombineRegion(most.get(), gdi::RGN_DIFF);  // cut to zeros: tiles again
  ExpectSettled(c);
  EXPECT_EQ(c.At(100, 100), 0);
  EXPECT_EQ(c.At(-7 + 270, 100), grain.At(-7 + 270, 100));
  ExpectRegionIsThreshold(c);
  TCoverage feathered = grain;
  ASSERT_TRUE(feathered.Feather(3));
  ExpectSettled(feathered);
  TCoverage bordered = grain;
  bordered.Border(2);
  ExpectSettled(bordered);

  // Boxes so small or so narrow that one tile's bookkeeping outweighs their pixels.
  for (const TRect box : {TRect{0, 0, 1, 1}, TRect{0, 0, 1, 8}, TRect{5, 5, 8, 8},
                          TRect{0, 0, 70, 1}, TRect{-3, 0, 30, 31}}) {
    const std::size_t pixels = std::size_t(box.Right - box.Left) * (box.Bottom - box.Top);
    EXPECT_LE(TCoverage(box).StoredBytes(), pixels);
    const std::vector<std::uint8_t> full(pixels, 200);
    const TCoverage c =
        TCoverage::FromBytes(full.data(), box.Right - box.Left, box.Bottom - box.Top,
                             box.Right - box.Left, {box.Left, box.Top});
    EXPECT_LE(c.StoredBytes(), pixels);
    EXPECT_EQ(c.Sum(), 200 * pixels);
    ExpectRegionIsThreshold(c);
  }
}

TEST_F(CoverageTest, MasksOfTheWrongShapeAreRefused) {
  const std::vector<std::uint8_t> bytes(64, 200);
  EXPECT_THROW(TCoverage::FromBytes(nullptr, 8, 8, 8, {0, 0}), std::invalid_argument);
  EXPECT_THROW(TCoverage::FromBytes(bytes.data(), 8, 8, 7, {0, 0}), std::invalid_argument);
  EXPECT_THROW(TCoverage::FromBytes(bytes.data(), 0, 8, 8, {0, 0}), std::invalid_argument);
  EXPECT_THROW(TCoverage::FromBytes(bytes.data(), 8, 8, 8, {INT32_MAX - 4, 0}),
               std::invalid_argument);
  // A side of 2^31 pixels does not fit the box's own arithmetic, however thin.
  EXPECT_THROW(TCoverage({INT32_MIN, 0, 0, 1}), std::length_error);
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
  EXPECT_GT(partial, 8) << what;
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
  // Lassos crossing themselves or going round twice: the area of nonzero winding, as their
  // regions take them, the pixels where edges cross included.
  const auto winding = [](const std::vector<TPoint>& polygon) {
    return [polygon](double x, double y) {
      int w = 0;
      for (std::size_t i = 0; i < polygon.size(); ++i) {
        const double ax = polygon[i].X + 0.5, ay = polygon[i].Y + 0.5;
        const double bx = polygon[(i + 1) % polygon.size()].X + 0.5,
                     by = polygon[(i + 1) % polygon.size()].Y + 0.5;
        const double side = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        if (ay <= y && by > y && side > 0) ++w;
        if (by <= y && ay > y && side < 0) --w;
      }
      return w != 0;
    };
  };
  const std::vector<TPoint> star{{10, 0}, {16, 18}, {1, 6}, {19, 6}, {4, 18}};
  ExpectArea(PolygonCoverage(star, clip), {0, -1, 21, 20}, winding(star), "star");
  // A bowtie: its lobes wind opposite ways, and the pixel holding the crossing is half in.
  const std::vector<TPoint> bowtie{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
  const TCoverage tie = PolygonCoverage(bowtie, clip);
  ExpectArea(tie, {-1, -1, 12, 12}, winding(bowtie), "bowtie");
  EXPECT_NEAR(tie.At(5, 5), 128, 1);
  // A bowtie crossing in a pixel's corner: 7/8 of the pixel is inside.
  const std::vector<TPoint> corner{{0, 0}, {6, 6}, {6, 0}, {0, 6}, {0, 8}, {8, 0}};
  ExpectArea(PolygonCoverage(corner, clip), {-1, -1, 10, 10}, winding(corner), "corner");
  // Twice round, the second time within the first: winding 2 inside, 1 in the ring between.
  const std::vector<TPoint> twice{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0},
                                  {3, 2}, {17, 5}, {15, 17}, {4, 15}, {3, 2}};
  ExpectArea(PolygonCoverage(twice, clip), {-1, -1, 22, 22}, winding(twice), "twice round");
  // A stroke doubling back over itself one pixel apart: thin slivers of winding 2 and 0.
  const std::vector<TPoint> zigzag{{0, 0}, {12, 1}, {0, 2}, {12, 3}, {0, 4}, {12, 5}, {0, 9}};
  ExpectArea(PolygonCoverage(zigzag, clip), {-1, -1, 14, 11}, winding(zigzag), "zigzag");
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

// Far from the origin, near either end of 32 bits, the shapes keep their place and size.
TEST_F(CoverageTest, AntialiasedShapesWorkAnywhereInThirtyTwoBits) {
  const TRect everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  for (const std::int32_t at : {std::int32_t(1073742000), INT32_MAX - 10, INT32_MIN, -1073742000}) {
    SCOPED_TRACE(at);
    const std::vector<TPoint> square{{at, at}, {at + 10, at}, {at + 10, at + 10}, {at, at + 10}};
    const TCoverage c = PolygonCoverage(square, everywhere);
    // The pixel (x, y) is the square centred on the point: the edges run through the centres
    // of the first and last rows and columns, which are half in (the last ones cut at 2^31).
    const auto end = std::int32_t(std::min<std::int64_t>(std::int64_t(at) + 11, INT32_MAX));
    EXPECT_EQ(c.Box(), (TRect{at, at, end, end}));
    EXPECT_EQ(c.At(at + 5, at + 5), 255);
    EXPECT_EQ(c.At(at, at + 5), 128);
    EXPECT_EQ(c.At(at + 5, at), 128);
    EXPECT_EQ(c.At(at, at), 64);
    if (end == std::int64_t(at) + 11) {
      EXPECT_EQ(c.At(at + 10, at + 5), 128);
      EXPECT_EQ(c.Sum(), 81u * 255u + 36u * 128u + 4u * 64u);
    }
    const TCoverage e = ShapeCoverage(ssEllipse, {at, at}, {at + 10, at + 8}, 0, everywhere);
    EXPECT_EQ(e.At(at + 4, at + 3), 255);
    EXPECT_NEAR(double(e.Sum()) / 255, std::numbers::pi * 4.5 * 3.5, 0.05);
  }
}

// A curve of any radius keeps within a thousandth of a pixel: a circle of radius 2^30 seen
// through a small clip where it runs at about 45 degrees, against each pixel's area integrated
// finely in long double.
TEST_F(CoverageTest, HugeCurvesKeepTheirAccuracy) {
  const std::int32_t r = 1 << 30;
  // The circle's box is [-r, r) about the press point: its path runs from -r to r - 1, so in
  // area terms (path + 1/2) the centre is 0 and the radius r - 1/2.
  const long double cx = 0, cy = 0, rr = r - 0.5L;
  // Near 45 degrees, halfway between two of 2^18 chords a quarter (where those would stray
  // most, 0.005 of a pixel).
  const long double angle =
      std::numbers::pi_v<long double> / 4 + std::numbers::pi_v<long double> / 2 / (1 << 19);
  const auto px = std::int32_t(std::floor(cx + rr * std::cos(angle))),
             py = std::int32_t(std::floor(cy + rr * std::sin(angle)));
  const TRect clip{px - 24, py - 24, px + 24, py + 24};
  const TCoverage c = ShapeCoverage(ssCircle, {0, 0}, {r, 0}, 0, clip);
  ASSERT_EQ(c.Box(), clip);
  int partial = 0;
  for (int y = clip.Top; y < clip.Bottom; ++y)
    for (int x = clip.Left; x < clip.Right; ++x) {
      // The circle's lower right quarter: inside up to y = cy + sqrt(r^2 - (x - cx)^2).
      long double area = 0;
      constexpr int kSteps = 2048;
      for (int i = 0; i < kSteps; ++i) {
        const long double u = x + (i + 0.5L) / kSteps - cx;
        const long double edge = cy + std::sqrt((rr - u) * (rr + u));
        area += std::clamp(edge - y, 0.0L, 1.0L) / kSteps;
      }
      ASSERT_LE(std::abs(c.At(x, y) - double(area) * 255), 0.5 + 0.255) << x << "," << y;
      partial += area > 0.01L && area < 0.99L;
    }
  EXPECT_GT(partial, 40);
}

// What cannot be held is refused before anything is laid out for it: a tall thin polygon and an
// ellipse over the whole plane throw at once.
TEST_F(CoverageTest, ShapesTooLargeForACoverageAreRefusedAtOnce) {
  const TRect everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  const std::vector<TPoint> tall{{0, 0}, {16, 0}, {16, 1 << 28}, {0, 1 << 28}};
  EXPECT_THROW(PolygonCoverage(tall, everywhere), std::length_error);
  EXPECT_THROW(
      ShapeCoverage(ssEllipse, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, 0, everywhere),
      std::length_error);
  // The same shapes through a clip that fits are made.
  EXPECT_EQ(PolygonCoverage(tall, {0, 0, 16, 4096}).Box(), (TRect{0, 0, 16, 4096}));
  EXPECT_EQ(
      ShapeCoverage(ssEllipse, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, 0, {0, 0, 64, 64})
          .Sum(),
      64u * 64u * 255u);
}

}  // namespace
}  // namespace glintrail
