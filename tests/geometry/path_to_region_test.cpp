/*
 * Closed figures, written as points with a type per point, are turned into regions under a combine
 * mode, and the tests compare the result as banded rectangles or with EqualRgn. The modes decide
 * how figures of one path interact, so the same square with a hole serves both XOR and OR.
 * CombineTPaths goes one step further, from two paths through their combined area back to an
 * outline. The last test builds its own answer by combining figures one by one and holds the
 * many-figure conversion to it.
 */
#include <gtest/gtest.h>

#include <random>

#include "support/printers.h"

#include "glintrail/geometry/uGLRoutines.h"
#include "support/live_objects.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using testing::Path;

using gdi::UniqueRgn;
using Rects = std::vector<TRect>;

class PathToRegionTest : public testing::LiveObjectsTest {};

// Type 6 starts a figure, 2 draws a line and 3 draws the last line and closes, so these eight
// points are two figures. The outer square runs clockwise with y pointing down, the hole the other
// way.
const TPath kSquareWithHole =
    Path({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {10, 20}, {20, 20}, {20, 10}},
         {6, 2, 2, 3, 6, 2, 2, 3});

TEST_F(PathToRegionTest, XorCutsHolesAndOrFillsThem) {
  UniqueRgn withHole(TPathToHRGN(kSquareWithHole, gdi::RGN_XOR));
  EXPECT_EQ(testing::RectsOf(withHole.get()),
            (Rects{{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {0, 20, 30, 30}}));
  // The hole's square lies wholly inside the outer one, so a union with it adds nothing and one
  // rectangle remains.
  UniqueRgn filled(TPathToHRGN(kSquareWithHole, gdi::RGN_OR));
  EXPECT_EQ(testing::RectsOf(filled.get()), (Rects{{0, 0, 30, 30}}));
  UniqueRgn rect(TPathToHRGN(RectToTPath({2, 3, 7, 9}), gdi::RGN_XOR));
  EXPECT_EQ(testing::RectsOf(rect.get()), (Rects{{2, 3, 7, 9}}));
}

TEST_F(PathToRegionTest, PathsWithoutClosedFiguresGiveNoRegion) {
  EXPECT_EQ(TPathToHRGN(TPath{}, gdi::RGN_OR), nullptr);
  // Three corners without a close flag never complete a polygon, so the result is a null handle,
  // not an empty region.
  EXPECT_EQ(TPathToHRGN(Path({{0, 0}, {5, 0}, {5, 5}}, {6, 2, 2}), gdi::RGN_OR), nullptr);
  // Filled beforehand so that the comparison shows both the bounds and the rectangle list being
  // replaced by empty ones.
  TRegion untouched{{1, 1, 2, 2}, {{1, 1, 2, 2}}};
  untouched = TPathToTRegion(TPath{}, gdi::RGN_OR);
  EXPECT_EQ(untouched, TRegion{});
}

TEST_F(PathToRegionTest, BezierPointsAreSkippedAndFiguresWithoutMoveToContinue) {
  // the curve point is skipped, so the figure is the rectangle's four corners
  const TPath withCurve = Path({{0, 0}, {10, 0}, {50, 50}, {10, 10}, {0, 10}}, {6, 2, 4, 2, 3});
  UniqueRgn r(TPathToHRGN(withCurve, gdi::RGN_OR));
  EXPECT_EQ(testing::RectsOf(r.get()), (Rects{{0, 0, 10, 10}}));
  // points after a close flag without a move-to extend the polygon just closed
  const TPath continued = Path({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 8}}, {6, 2, 2, 3, 3});
  // The second polygon repeats the four corners and adds (0,8). That point lies on the line x = 0,
  // so the way down to it and back encloses nothing.
  UniqueRgn c(TPathToHRGN(continued, gdi::RGN_OR));
  UniqueRgn square(gdi::CreateRectRgn(0, 0, 4, 4));
  EXPECT_TRUE(gdi::EqualRgn(c.get(), square.get()));  // the second polygon adds no area
}

TEST_F(PathToRegionTest, TPathToTRegionReadsTheRegion) {
  const TRegion r = TPathToTRegion(kSquareWithHole, gdi::RGN_XOR);
  EXPECT_EQ(r.Bounds, (TRect{0, 0, 30, 30}));
  EXPECT_EQ(r.Rects.size(), 4u);
}

TEST_F(PathToRegionTest, CombineTPathsTracesTheCombinedArea) {
  const TPath a = RectToTPath({0, 0, 10, 10}), b = RectToTPath({5, 0, 15, 10});
  struct Case {
    int mode;
    TPath out;
  };
  // The squares share x from 5 to 10: the union spans 0 to 15, the intersection 5 to 10, and the
  // difference keeps 0 to 5 of the first.
  const Case cases[] = {
      {gdi::RGN_OR, Path({{0, 0}, {15, 0}, {15, 10}, {0, 10}}, {6, 2, 2, 3})},
      {gdi::RGN_AND, Path({{5, 0}, {10, 0}, {10, 10}, {5, 10}}, {6, 2, 2, 3})},
      {gdi::RGN_DIFF, Path({{0, 0}, {5, 0}, {5, 10}, {0, 10}}, {6, 2, 2, 3})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CombineTPaths(a, b, c.mode), c.out) << c.mode;
  // Empty operands are not treated alike: an empty first path gives an empty result even for OR,
  // while an empty second path returns the first unchanged, even for AND.
  EXPECT_EQ(CombineTPaths(TPath{}, b, gdi::RGN_OR), TPath{});
  EXPECT_EQ(CombineTPaths(a, TPath{}, gdi::RGN_AND), a);
}

// Figures combined in a balanced order, or all at once, give exactly what combining them one at
// a time gives, in the canonical banding.
TEST_F(PathToRegionTest, CombiningManyFiguresGivesTheOneAtATimeResult) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(0, 40), side(1, 12);
  for (const std::int32_t mode :
       {gdi::RGN_OR, gdi::RGN_AND, gdi::RGN_XOR, gdi::RGN_DIFF, gdi::RGN_COPY}) {
    for (int round = 0; round < 60; ++round) {
      TPath path;
      UniqueRgn expected;
      // One to eleven figures, so the case with nothing to combine is covered too.
      for (int f = 0; f < 1 + round % 11; ++f) {
        const std::int32_t x = coord(rng), y = coord(rng);
        const TRect r{x, y, x + side(rng), y + side(rng)};
        // Rectangles, and diamonds: a rectangle a row, overlapping in every way.
        const std::int32_t s = r.Right - r.Left;
        const TPath figure =
            f % 2 == 0 ? RectToTPath(r)
                       : Path({{x, y - s}, {x + s, y}, {x, y + s}, {x - s, y}}, {6, 2, 2, 3});
        // Each figure brings its own move-to and close flag, so the joined arrays still hold
        // separate figures.
        path.Points.insert(path.Points.end(), figure.Points.begin(), figure.Points.end());
        path.Types.insert(path.Types.end(), figure.Types.begin(), figure.Types.end());
        UniqueRgn one(TPathToHRGN(figure, gdi::RGN_OR));
        // The first figure starts the running result directly. Starting from an empty region would
        // leave AND and DIFF empty whatever followed. For DIFF the order matters: it is the first
        // figure minus each later one.
        if (!expected)
          expected = std::move(one);
        else
          gdi::CombineRgn(expected.get(), expected.get(), one.get(), mode);
      }
      UniqueRgn combined(TPathToHRGN(path, mode));
      ASSERT_TRUE(gdi::EqualRgn(combined.get(), expected.get())) << "mode " << mode;
      EXPECT_TRUE(testing::IsCanonicalBanding(testing::RectsOf(combined.get()))) << "mode " << mode;
    }
  }
}

}  // namespace
}  // namespace glintrail
