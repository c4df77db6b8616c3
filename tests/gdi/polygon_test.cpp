#include <gtest/gtest.h>

#include "support/printers.h"

#include <random>

#include "glintrail/platform/gdi/gdi.h"
#include "support/live_objects.h"
#include "support/region_model.h"

namespace glintrail::gdi {
namespace {

using testing::PixelSet;
using testing::RectsOf;
using Points = std::vector<TPoint>;
using Rects = std::vector<TRect>;

class PolygonTest : public glintrail::testing::LiveObjectsTest {};

// Whether the top-left corner of pixel (x, y) is inside, counted straight from the edges: an
// edge covers the rows [ymin, ymax) and its crossing counts for pixels at or right of it.
bool CornerInside(const std::vector<Points>& polygons, int fillMode, int x, int y) {
  int winding = 0;
  for (const Points& poly : polygons) {
    if (poly.size() < 3) continue;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      TPoint a = poly[i], b = poly[(i + 1) % poly.size()];
      if (a.Y == b.Y) continue;
      const int dir = a.Y < b.Y ? 1 : -1;
      if (a.Y > b.Y) std::swap(a, b);
      if (y < a.Y || y >= b.Y) continue;
      // crossing xi = a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y); counts when xi <= x
      const std::int64_t lhs = std::int64_t(x - a.X) * (b.Y - a.Y);
      const std::int64_t rhs = std::int64_t(y - a.Y) * (b.X - a.X);
      if (rhs <= lhs) winding += dir;
    }
  }
  return fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
}

HRGN PolyPolygon(const std::vector<Points>& polygons, int fillMode) {
  Points all;
  std::vector<int> counts;
  for (const Points& p : polygons) {
    all.insert(all.end(), p.begin(), p.end());
    counts.push_back(int(p.size()));
  }
  return CreatePolyPolygonRgn(all.data(), counts.data(), int(counts.size()), fillMode);
}

TEST_F(PolygonTest, TriangleCoversTheTopLeftCornersInside) {
  const Points triangle{{0, 0}, {10, 0}, {0, 10}};
  UniqueRgn r(CreatePolygonRgn(triangle.data(), 3, WINDING));
  Rects expected;
  for (int y = 0; y < 10; ++y)
    expected.push_back({0, y, 10 - y, y + 1});
  EXPECT_EQ(RectsOf(r.get()), expected);
}

TEST_F(PolygonTest, TracedOutlineGivesBackItsRectangle) {
  const Points square{{2, 3}, {7, 3}, {7, 9}, {2, 9}};
  UniqueRgn r(CreatePolygonRgn(square.data(), 4, ALTERNATE));
  EXPECT_EQ(RectsOf(r.get()), (Rects{{2, 3, 7, 9}}));
}

TEST_F(PolygonTest, TallRectangleIsOneBandWithoutVisitingEveryRow) {
  const Points tall{{0, -2000000000}, {10, -2000000000}, {10, 2000000000}, {0, 2000000000}};
  UniqueRgn r(CreatePolygonRgn(tall.data(), 4, WINDING));
  EXPECT_EQ(RectsOf(r.get()), (Rects{{0, -2000000000, 10, 2000000000}}));
}

// Rows where no crossing pixel changes are one band and are not visited one by one: polygons
// two billion rows tall convert at once.
TEST_F(PolygonTest, PolygonsTwoBillionRowsTallConvertWithoutVisitingEveryRow) {
  const TPoint triangle[] = {{0, 0}, {10, 0}, {0, INT32_MAX}};
  UniqueRgn tall(CreatePolygonRgn(triangle, 3, WINDING));
  ASSERT_NE(tall, nullptr);
  EXPECT_LE(RegionBoxes(tall.get()).size(), 11u);
  EXPECT_TRUE(PtInRegion(tall.get(), 9, 0));
  EXPECT_FALSE(PtInRegion(tall.get(), 10, 0));
  EXPECT_TRUE(PtInRegion(tall.get(), 0, INT32_MAX - 1));
  // Row y covers x < 10 (1 - y / (2^31 - 1)): exactly 5 pixels from the middle row on.
  EXPECT_TRUE(PtInRegion(tall.get(), 4, INT32_MAX / 2 + 1));
  EXPECT_FALSE(PtInRegion(tall.get(), 5, INT32_MAX / 2 + 1));
  const TPoint sliver[] = {{0, 0}, {1, 0}, {3, INT32_MAX}, {2, INT32_MAX}};
  UniqueRgn thin(CreatePolygonRgn(sliver, 4, ALTERNATE));
  ASSERT_NE(thin, nullptr);
  EXPECT_LE(RegionBoxes(thin.get()).size(), 6u);
}

TEST_F(PolygonTest, FillRulesDifferOnOverlappingFigures) {
  const std::vector<Points> twice{{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                  {{5, 0}, {15, 0}, {15, 10}, {5, 10}}};
  UniqueRgn winding(PolyPolygon(twice, WINDING)), alternate(PolyPolygon(twice, ALTERNATE));
  EXPECT_EQ(RectsOf(winding.get()), (Rects{{0, 0, 15, 10}}));
  EXPECT_EQ(RectsOf(alternate.get()), (Rects{{0, 0, 5, 10}, {10, 0, 15, 10}}));
}

TEST_F(PolygonTest, DegenerateInputs) {
  const Points two{{0, 0}, {5, 5}};
  UniqueRgn line(CreatePolygonRgn(two.data(), 2, WINDING));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(RectsOf(line.get()), Rects{});
  UniqueRgn none(CreatePolygonRgn(nullptr, 0, WINDING));
  EXPECT_EQ(RectsOf(none.get()), Rects{});
  EXPECT_EQ(CreatePolygonRgn(two.data(), 2, 7), nullptr);
  EXPECT_EQ(CreatePolygonRgn(two.data(), -1, WINDING), nullptr);
}

// Random polygons with diagonal and self-crossing edges, several figures at once.
TEST_F(PolygonTest, RandomPolygonsMatchTheCornerRule) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-12, 28), figures(1, 3), vertices(3, 9);
  for (int round = 0; round < 600; ++round) {
    std::vector<Points> polygons(figures(rng));
    for (Points& p : polygons) {
      p.resize(vertices(rng));
      for (TPoint& v : p)
        v = {coord(rng), coord(rng)};
    }
    for (int mode : {WINDING, ALTERNATE}) {
      PixelSet expected(-14, -14, 46, 46);
      for (int y = -14; y < 32; ++y)
        for (int x = -14; x < 32; ++x)
          expected.Set(x, y, CornerInside(polygons, mode, x, y));
      UniqueRgn r(PolyPolygon(polygons, mode));
      ASSERT_EQ(testing::PixelsOf(r.get(), expected), expected) << "round " << round;
      EXPECT_TRUE(testing::IsCanonicalBanding(RectsOf(r.get())));
    }
  }
}

}  // namespace
}  // namespace glintrail::gdi
