/*
 * Checks selection shapes against coordinates worked out by hand, from the box of a drag to the
 * path, region and pixels it produces, along with distances, line crossings and region fills. The
 * fixture's helpers each make a fresh device context, so no state passes between calls: one
 * records a shape's path, the other returns the rectangles of its interior region. Tests that look
 * at painted pixels draw on a bitmap's canvas instead. Many expected values are one short on the
 * right and bottom, because GDI leaves those edges out of a rectangle.
 */
#include <gtest/gtest.h>

#include <limits>

#include "glintrail/geometry/uGLRoutines.h"
#include "support/live_objects.h"
#include "support/printers.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using gdi::UniqueRgn;
using Rects = std::vector<TRect>;

class ShapesTest : public testing::LiveObjectsTest {
 protected:
  // The path a shape records on a fresh context.
  TPath Recorded(TSelectionShapeType shape, TPoint a, TPoint b, long double factor) {
    // A path can be read only after EndPath closes it, and it belongs to the context, so it is
    // extracted before dc goes away.
    gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
    gdi::BeginPath(dc.get());
    DrawGeometricShape(dc.get(), shape, a, b, factor);
    gdi::EndPath(dc.get());
    return ExtractPathData(dc.get());
  }
  // The interior region of a drag, as the creator asks for it.
  Rects Interior(TSelectionShapeType shape, TPoint a, TPoint b) {
    gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
    // The final false asks for the interior instead of the outline, and no brush is passed. The
    // caller owns the returned region, so UniqueRgn takes it.
    UniqueRgn r(DrawSelectionOutline(dc.get(), shape, a, b, 0, nullptr, false));
    return testing::RectsOf(r.get());
  }
};

TEST_F(ShapesTest, SquareBoxesKeepTheAnchorAndAreNotNormalised) {
  // The longer extent sets the side and each axis keeps its direction: the drag is -6 by 20, so
  // the side is 20 and the right edge is 10 - 20 = -10, left of the anchor.
  EXPECT_EQ(CalculateSquareRgnBox({10, 10}, {4, 30}), (TRect{10, 10, -10, 30}));
  EXPECT_EQ(CalculateSquareRgnBox({10, 10}, {10, 10}), (TRect{10, 10, 10, 10}));
  EXPECT_EQ(CalculateSquareRgnBox({10, 10}, {13, 5}), (TRect{10, 10, 15, 5}));
}

TEST_F(ShapesTest, CircleBoxesRoundTheRadius) {
  // The offset (3, 4) gives radius 5, hence 50 - 5 and 50 + 5. In the next case the radius 1.41
  // rounds to 1.
  EXPECT_EQ(CalculateCircleRgnBox({50, 50}, {53, 54}), (TRect{45, 45, 55, 55}));
  EXPECT_EQ(CalculateCircleRgnBox({50, 50}, {51, 51}), (TRect{49, 49, 51, 51}));
  EXPECT_DOUBLE_EQ(DistanceBtw2Points({0, 0}, {3, 4}), 5.0);
}

TEST_F(ShapesTest, DistanceOfFarApartPointsDoesNotOverflow) {
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min(),
                         hi = std::numeric_limits<std::int32_t>::max();
  // Each difference is 4294967295, too large for a signed 32-bit integer, so it has to be widened
  // before subtracting.
  EXPECT_NEAR(DistanceBtw2Points({lo, lo}, {hi, hi}), 4294967295.0 * std::sqrt(2.0), 1.0);
  // 46340 is the largest integer whose square still fits in a signed 32-bit integer.
  EXPECT_DOUBLE_EQ(DistanceBtw2Points({0, 0}, {46340, 0}), 46340.0);
}

TEST_F(ShapesTest, RoundedCornersUseTheFactorRoundedHalfToEven) {
  // 0.05 * 100 = 5 wide, 0.05 * 50 = 2.5 -> 2 high: the arc starts one pixel below the top
  const TPath rounded = Recorded(ssRoundRect, {100, 100}, {200, 150}, 0.05L);
  ASSERT_FALSE(rounded.Points.empty());
  EXPECT_EQ(rounded.Points[0], (TPoint{199, 101}));
  // The same box dragged from the opposite corner records the same path.
  EXPECT_EQ(Recorded(ssRoundRect, {200, 150}, {100, 100}, 0.05L), rounded);
  EXPECT_EQ(Recorded(ssRoundRect, {100, 100}, {200, 150}, 0).Points.size(), 4u);  // square corners
}

TEST_F(ShapesTest, EachShapeRecordsItsFigure) {
  // The corners come in reverse order, yet the path covers 1 to 5 on both axes, less the last
  // pixel. It starts at the top right and goes by way of the top left.
  EXPECT_EQ(Recorded(ssRectangle, {5, 5}, {1, 1}, 0).Points,
            (std::vector<TPoint>{{4, 1}, {1, 1}, {1, 4}, {4, 4}}));
  // The square box is (10, 10, -10, 30); once ordered it spans -10 to 10 and 10 to 30, so the far
  // points are at 9 and 29.
  EXPECT_EQ(Recorded(ssSquare, {10, 10}, {4, 30}, 0).Points,
            (std::vector<TPoint>{{9, 10}, {-10, 10}, {-10, 29}, {9, 29}}));
  const TPath circle = Recorded(ssCircle, {50, 50}, {53, 54}, 0);
  ASSERT_FALSE(circle.Points.empty());
  EXPECT_EQ(circle.Points[0], (TPoint{54, 50}));  // box (45, 45, 54, 54): right, middle
  // A value that names no known shape records nothing.
  EXPECT_TRUE(Recorded(TSelectionShapeType(9), {0, 0}, {5, 5}, 0).Points.empty());
}

TEST_F(ShapesTest, InteriorMovesTheSecondCornerByOneWhateverTheDirection) {
  struct Case {
    TPoint a, b;
    Rects out;
  };
  // Take the second case: (10, 10) moves to (11, 11), the rectangle spans 11 to 20 by 11 to 15,
  // and its region ends one short at (19, 14). Dragging left or up therefore selects less than the
  // same drag reversed.
  const Case cases[] = {
      {{10, 10}, {20, 15}, {{10, 10, 20, 15}}},  // right and down
      {{20, 15}, {10, 10}, {{11, 11, 19, 14}}},  // left and up: Rectangle(20, 15, 11, 11)
      {{20, 10}, {10, 15}, {{11, 10, 19, 15}}},  // left and down
      {{10, 15}, {20, 10}, {{10, 11, 20, 14}}},  // right and up
      {{7, 7}, {7, 7}, {{7, 7, 9, 9}}},          // a click: the rectangle to (10, 10)
  };
  for (const Case& c : cases)
    EXPECT_EQ(Interior(ssRectangle, c.a, c.b), c.out);
  EXPECT_EQ(Interior(ssCircle, {7, 7}, {7, 7}),
            (Rects{{7, 7, 9, 9}}));  // tiny drags are rectangles
}

TEST_F(ShapesTest, TinyDragsInOutlineMode) {
  gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
  struct Case {
    TPoint b;
    Rects out;  // the region of Rectangle(7, 7, corner)
  };
  // A coordinate equal to the anchor's lands 2 further on and a differing one stays, so (7, 8)
  // gives corner (9, 8). The region again ends one short, at (8, 7), which leaves no height.
  const Case cases[] = {
      {{7, 7}, {{7, 7, 8, 8}}},  // corner (9, 9)
      {{7, 8}, {{7, 7, 8, 7}}},  // corner (9, 8): no rows
      {{8, 7}, {{7, 7, 7, 8}}},  // corner (8, 9): no columns
  };
  for (const Case& c : cases) {
    TPoint a{7, 7}, b = c.b;
    UniqueRgn r(DrawSelectionOutline(dc.get(), ssEllipse, a, b, 0, nullptr, true));
    Rects expected;
    // A region without area has no rectangles, so the flat cases expect an empty list.
    for (const TRect& e : c.out)
      if (e.Left < e.Right && e.Top < e.Bottom) expected.push_back(e);
    EXPECT_EQ(testing::RectsOf(r.get()), expected) << b.X << "," << b.Y;
  }
}

TEST_F(ShapesTest, AWidePenGivesABandFilledThroughTheMixMode) {
  vcl::TBitmap bitmap;
  bitmap.SetSize(60, 40);
  vcl::TCanvas& canvas = bitmap.Canvas();
  canvas.Pen().SetWidth(3);
  canvas.Pen().SetMode(vcl::pmXor);
  gdi::UniqueObject<gdi::BrushObject> brush(gdi::CreateSolidBrush(clWhite));
  TPoint a{10, 10}, b{40, 30};
  UniqueRgn band(DrawSelectionOutline(canvas.Handle(), ssRectangle, a, b, 0, brush.get(), true));
  // (10, 20) lies on the left side of the rectangle, under the 3-pixel pen; (20, 20) is well
  // inside.
  EXPECT_TRUE(gdi::PtInRegion(band.get(), 10, 20));
  EXPECT_FALSE(gdi::PtInRegion(band.get(), 20, 20));  // the inside is not part of the band
  EXPECT_EQ(canvas.Pixels(10, 20), clBlack);          // white XOR white
  EXPECT_EQ(canvas.Pixels(20, 20), clWhite);
  // The call leaves the context in WINDING mode, which is not the GDI default.
  EXPECT_EQ(gdi::GetPolyFillMode(canvas.Handle()), gdi::WINDING);
  UniqueRgn again(DrawSelectionOutline(canvas.Handle(), ssRectangle, a, b, 0, brush.get(), true));
  EXPECT_EQ(canvas.Pixels(10, 20), clWhite);  // drawn twice, the band is erased
}

TEST_F(ShapesTest, LineIntersections) {
  TPoint p;
  EXPECT_TRUE(LinesInterceptionPt({{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, p));
  EXPECT_EQ(p, (TPoint{5, 5}));
  // The lines themselves meet at (5, 5), but the segments stop at (4, 4) and (6, 4), so the answer
  // is false while p still holds the crossing.
  EXPECT_FALSE(LinesInterceptionPt({{0, 0}, {4, 4}}, {{10, 0}, {6, 4}}, p));
  EXPECT_EQ(p, (TPoint{5, 5}));
  // Parallel lines have no crossing to report and throw, whether slanted or vertical.
  EXPECT_THROW(LinesInterceptionPt({{0, 0}, {4, 4}}, {{0, 1}, {4, 5}}, p), EZeroDivide);
  EXPECT_THROW(LinesInterceptionPt({{3, 0}, {3, 4}}, {{7, 1}, {7, 5}}, p), EZeroDivide);
  // nearly parallel: the crossing lies far outside the 32-bit range and saturates
  EXPECT_FALSE(LinesInterceptionPt({{0, 0}, {10000000, 10}}, {{0, 100}, {10000001, 110}}, p));
  EXPECT_TRUE(p.X == std::numeric_limits<std::int32_t>::max() ||
              p.X == std::numeric_limits<std::int32_t>::min());
}

TEST_F(ShapesTest, ViewRegionFillsWithTheColour) {
  vcl::TBitmap bitmap;
  bitmap.SetSize(5, 5);
  // The region covers pixels 1 and 2 on each axis, so (3, 3) keeps the bitmap's white.
  UniqueRgn r(gdi::CreateRectRgn(1, 1, 3, 3));
  ViewRegion(bitmap.Canvas().Handle(), r.get(), clRed);
  EXPECT_EQ(bitmap.Canvas().Pixels(2, 2), clRed);
  EXPECT_EQ(bitmap.Canvas().Pixels(3, 3), clWhite);
}

}  // namespace
}  // namespace glintrail
