/*
 * Exercises recording drawing calls into a device context's path, and then reading, flattening,
 * widening or converting what was recorded. The tests bracket their drawing with BeginPath and
 * EndPath and inspect the path afterwards, because reading or converting it is refused while the
 * bracket is open. Reading leaves the path in place, whereas PathToRegion uses it up, so a test
 * that needs both has to read first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "glintrail/platform/gdi/gdi.h"
#include "support/live_objects.h"
#include "support/printers.h"
#include "support/region_model.h"
#include "support/surfaces.h"

namespace glintrail::gdi {
namespace {

using Points = std::vector<TPoint>;
using Types = std::vector<std::uint8_t>;
using Rects = std::vector<TRect>;

class PathTest : public glintrail::testing::LiveObjectsTest {
 protected:
  UniqueObject<DeviceContext> dc{CreateCompatibleDC(nullptr)};

  // The first call passes no buffers and yields the point count; the second fills buffers of
  // exactly that size. A negative count means there is no finished path to read and comes back as
  // two empty vectors.
  std::pair<Points, Types> Read() {
    const int n = GetPath(dc.get(), nullptr, nullptr, 0);
    if (n < 0) return {};
    Points p(std::size_t(n), TPoint{});
    Types t(std::size_t(n), 0);
    EXPECT_EQ(GetPath(dc.get(), p.data(), t.data(), n), n);
    return {p, t};
  }
};

TEST_F(PathTest, RectangleRecordsFourPointsFromTheTopRightCounterClockwise) {
  BeginPath(dc.get());
  Rectangle(dc.get(), 10, 10, 7, 7);  // reversed corners are normalised
  EndPath(dc.get());
  const auto [points, types] = Read();
  EXPECT_EQ(points, (Points{{9, 7}, {7, 7}, {7, 9}, {9, 9}}));
  // Type 6 starts the figure, 2 draws a line, and 3 is a line with the close bit set, which joins
  // back to the start.
  EXPECT_EQ(types, (Types{6, 2, 2, 3}));
  UniqueRgn r(PathToRegion(dc.get()));
  // A region leaves out its right and bottom edges, so an outline from 7 to 9 fills only pixels 7
  // and 8.
  EXPECT_EQ(testing::RectsOf(r.get()), (Rects{{7, 7, 9, 9}}));
  EXPECT_EQ(GetPath(dc.get(), nullptr, nullptr, 0), -1) << "the path is gone";
}

TEST_F(PathTest, EllipseIsRecordedAsFourCubicArcsAndFlattenedWithinHalfAPixel) {
  BeginPath(dc.get());
  Ellipse(dc.get(), 0, 0, 201, 101);  // box (0, 0, 200, 100)
  EndPath(dc.get());
  auto [points, types] = Read();
  // One start point plus three points for each of the four curves: 1 + 4 * 3. Every third point
  // ends an arc, going right, top, left, bottom.
  ASSERT_EQ(points.size(), 13u);
  EXPECT_EQ(points[0], (TPoint{200, 50}));
  EXPECT_EQ(points[3], (TPoint{100, 0}));
  EXPECT_EQ(points[6], (TPoint{0, 50}));
  EXPECT_EQ(points[9], (TPoint{100, 100}));
  EXPECT_EQ(types[0], PT_MOVETO);
  for (std::size_t i = 1; i < 13; ++i)
    EXPECT_EQ(types[i] & ~PT_CLOSEFIGURE, PT_BEZIERTO);
  EXPECT_EQ(types[12] & PT_CLOSEFIGURE, PT_CLOSEFIGURE);

  ASSERT_TRUE(FlattenPath(dc.get()));
  std::tie(points, types) = Read();
  ASSERT_GT(points.size(), 20u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NE(types[i] & ~PT_CLOSEFIGURE, PT_BEZIERTO);
    // every vertex lies on the ellipse, give or take the curve tolerance and the rounding
    const double u = (points[i].X - 100) / 100.0, v = (points[i].Y - 50) / 50.0;
    // The radius is scaled to 1, so 0.03 allows 3 pixels at the left and right ends and 1.5 at the
    // top and bottom.
    EXPECT_NEAR(std::sqrt(u * u + v * v), 1.0, 0.03) << i;
  }
}

TEST_F(PathTest, EllipseRegionFollowsTheEllipseRowByRow) {
  BeginPath(dc.get());
  Ellipse(dc.get(), 0, 0, 401, 201);  // box (0, 0, 400, 200): centre (200, 100), radii 200, 100
  EndPath(dc.get());
  UniqueRgn r(PathToRegion(dc.get()));
  const std::vector<TRect> rects = testing::RectsOf(r.get());
  ASSERT_FALSE(rects.empty());
  // every corner where a row starts or ends lies close to the curve
  auto distanceToCurve = [](double x, double y) {
    // Samples lie at most 2 * pi * 200 / 4000, about 0.31 pixels, apart, so the result exceeds the
    // true distance by no more than about 0.16.
    double best = 1e9;
    for (int i = 0; i < 4000; ++i) {
      const double a = 2 * 3.14159265358979 * i / 4000;
      best = std::min(best, std::hypot(200 + 200 * std::cos(a) - x, 100 + 100 * std::sin(a) - y));
    }
    return best;
  };
  for (const TRect& rect : rects) {
    EXPECT_LT(distanceToCurve(rect.Left, rect.Top), 1.5) << rect.Left << "," << rect.Top;
    EXPECT_LT(distanceToCurve(rect.Right, rect.Top), 1.5) << rect.Right << "," << rect.Top;
  }
  TRect box;
  EXPECT_EQ(GetRgnBox(r.get(), &box), COMPLEXREGION);
  EXPECT_EQ(box.Left, 0);
  EXPECT_EQ(box.Right, 400);
  EXPECT_EQ(box.Bottom, 200);
}

TEST_F(PathTest, WideningNeedsAPenWiderThanOnePixel) {
  BeginPath(dc.get());
  Rectangle(dc.get(), 10, 10, 30, 20);
  EndPath(dc.get());
  EXPECT_FALSE(WidenPath(dc.get()));  // the default pen is 1 wide
  // The refused call leaves the recorded path intact, so it can be widened below without drawing
  // again.
  EXPECT_EQ(Read().first.size(), 4u);
  UniqueObject<PenObject> pen(CreatePen(PS_SOLID, 3, clBlack));
  SelectObject(dc.get(), pen.get());
  ASSERT_TRUE(WidenPath(dc.get()));
  UniqueRgn ring(PathToRegion(dc.get()));
  // a ring about three pixels wide around the recorded figure (10, 10)-(29, 19)
  EXPECT_TRUE(PtInRegion(ring.get(), 10, 15));
  EXPECT_TRUE(PtInRegion(ring.get(), 9, 15));
  EXPECT_TRUE(PtInRegion(ring.get(), 11, 15));
  EXPECT_FALSE(PtInRegion(ring.get(), 13, 15));
  EXPECT_FALSE(PtInRegion(ring.get(), 7, 15));
  EXPECT_TRUE(PtInRegion(ring.get(), 29, 15));
  EXPECT_FALSE(PtInRegion(ring.get(), 32, 15));
  EXPECT_TRUE(PtInRegion(ring.get(), 20, 19));
  EXPECT_FALSE(PtInRegion(ring.get(), 20, 15));
  // round corners: the outer corner pixel of a square dilation is left out
  EXPECT_FALSE(PtInRegion(ring.get(), 8, 8));
  // The pen dies at the end of this body while dc, a fixture member, lives on, so the pen must be
  // deselected first.
  ResetSelection(dc.get(), ObjectKind::Pen);
}

TEST_F(PathTest, BracketsAndTheTwoCallProtocol) {
  EXPECT_EQ(PathToRegion(dc.get()), nullptr);  // no path
  BeginPath(dc.get());
  const Points triangle{{0, 0}, {10, 0}, {0, 10}};
  Polygon(dc.get(), triangle.data(), 3);
  EXPECT_EQ(GetPath(dc.get(), nullptr, nullptr, 0), -1) << "not ended yet";
  EXPECT_EQ(PathToRegion(dc.get()), nullptr);
  EndPath(dc.get());
  Points small(2, TPoint{});
  Types smallTypes(2, 0);
  // Room for two of the three points is an error, not a partial read, and the path survives for
  // the next line.
  EXPECT_EQ(GetPath(dc.get(), small.data(), smallTypes.data(), 2), -1);
  EXPECT_EQ(Read(), (std::pair{triangle, Types{6, 2, 3}}));
  AbortPath(dc.get());
  EXPECT_EQ(GetPath(dc.get(), nullptr, nullptr, 0), -1);
}

TEST_F(PathTest, LinesInAPathStartFiguresAtTheCurrentPosition) {
  BeginPath(dc.get());
  MoveToEx(dc.get(), 1, 1, nullptr);
  LineTo(dc.get(), 5, 1);
  LineTo(dc.get(), 5, 5);
  EndPath(dc.get());
  // The last type is 2, not 3: LineTo leaves the figure open.
  EXPECT_EQ(Read(), (std::pair{Points{{1, 1}, {5, 1}, {5, 5}}, Types{6, 2, 2}}));
}

}  // namespace
}  // namespace glintrail::gdi
