/*
 * Plain value functions on points and paths are checked against results worked out by hand, with
 * no region handles involved. The point tests fix the rules for wrap-around, zoom and grid
 * snapping; the path tests then cover scaling, editing, text, copying and reversal. Throughout, a
 * path's points and types are parallel arrays, so an edit has to keep both in step.
 */
#include <gtest/gtest.h>

#include "support/printers.h"

#include <limits>

#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

using testing::Path;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(PointsTest, CorrectPointsOrderNormalisesBothPointsInPlace) {
  // Only the x values are out of order, so the points do not simply swap: each ends up with a
  // corner made from both.
  TPoint a{9, 2}, b{3, 7};
  EXPECT_EQ(CorrectPointsOrder(a, b), (TRect{3, 2, 9, 7}));
  EXPECT_EQ(a, (TPoint{3, 2}));
  EXPECT_EQ(b, (TPoint{9, 7}));
}

TEST(PointsTest, RectAreaLeavesItsArgumentsAlone) {
  const TPoint a{9, 2}, b{3, 7};
  EXPECT_EQ(RectArea(a, b), 30);
  EXPECT_EQ(RectArea({0, 0}, {0, 5}), 0);
}

TEST(PointsTest, ArithmeticWrapsAsTwosComplement) {
  EXPECT_EQ(AddPoints({kMax, 1}, {1, 2}), (TPoint{kMin, 3}));
  // kMin - 1 wraps to kMax, while 5 - 7 is an ordinary -2.
  EXPECT_EQ(SubtractPoints({kMin, 5}, {1, 7}), (TPoint{kMax, -2}));
  EXPECT_TRUE(ComparePoints({1, 2}, {1, 2}));
  EXPECT_FALSE(ComparePoints({1, 2}, {2, 1}));
  EXPECT_EQ(RectArea({0, 0}, {65536, 65536}), 0);  // 2^32 wraps to 0
  // Zoom 1 multiplies by 2: twice kMax is 2^32 - 2, which wraps to -2.
  EXPECT_EQ(TransformPoint({kMax, 1}, 1, false), (TPoint{-2, 2}));
  // |kMin| + 1 wraps to kMin + 1; kMax + 1 wraps to kMin
  EXPECT_EQ(TransformPoint({kMin, 7}, kMin, false), (TPoint{1, 0}));
  // Here the point is multiplied by kMin + 1. For y, 7 * kMin wraps to kMin, which leaves kMin +
  // 7.
  EXPECT_EQ(TransformPoint({kMin, 7}, kMin, true), (TPoint{kMin, kMin + 7}));
  // The divisor has wrapped to kMin, so x gives kMin / kMin = 1 and 7 / kMin truncates to 0.
  EXPECT_EQ(TransformPoint({kMin, 7}, kMax, true), (TPoint{1, 0}));
}

TEST(PointsTest, TransformPointFollowsTheZoomRule) {
  struct Case {
    TPoint p;
    std::int32_t zoom;
    bool reverse;
    TPoint out;
  };
  // The factor is |zoom| + 1, here 3. A positive zoom multiplies and a negative one divides, and
  // reverse swaps the two. Division truncates toward zero, so -7 / 3 is -2, not -3.
  const Case cases[] = {
      {{7, -7}, 2, false, {21, -21}}, {{7, -7}, 2, true, {2, -2}},  {{7, -7}, -2, false, {2, -2}},
      {{7, -7}, -2, true, {21, -21}}, {{7, -7}, 0, false, {7, -7}}, {{7, -7}, 0, true, {7, -7}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TransformPoint(c.p, c.zoom, c.reverse), c.out) << c.zoom << " " << c.reverse;
}

TEST(PointsTest, CorrectPixelPointSnapsToTheZoomedGrid) {
  struct Case {
    TPoint p;
    std::int32_t zoom;
    bool centre;
    TPoint anchor;
    TPoint out;
  };
  const TPoint origin{10, 10};
  // Zoom 3 makes grid steps of 4 from the origin at 10. Offset 3 moves up to 14, offset 2 falls
  // back to 10, and offset -3 also lands on 10 rather than 6. With centre set, (13,11) goes to
  // (12,12), the middle of its cell, when the anchor is that same point, and stays put for the
  // anchor (20,5). Zooms of 0 and below change nothing.
  const Case cases[] = {
      {{13, 11}, 3, false, {0, 0}, {14, 10}}, {{12, 12}, 3, false, {0, 0}, {10, 10}},
      {{7, 10}, 3, false, {0, 0}, {10, 10}},  {{13, 11}, 3, true, {13, 11}, {12, 12}},
      {{13, 11}, 3, true, {20, 5}, {13, 11}}, {{13, 11}, 0, false, {0, 0}, {13, 11}},
      {{13, 11}, -2, true, {0, 0}, {13, 11}}, {{3, 4}, 1, false, {0, 0}, {4, 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CorrectPixelPoint(origin, c.zoom, c.p, c.centre, c.anchor), c.out)
        << c.p.X << "," << c.p.Y << " zoom " << c.zoom;
}

TEST(PathsTest, TransformTPathScalesWithoutShifting) {
  const TPath p = Path({{3, -3}, {6, 9}}, {6, 3});
  // Halving truncates toward zero as for single points: -3 becomes -1 and 9 becomes 4. The types
  // are carried over as they are.
  EXPECT_EQ(TransformTPath(p, -1), Path({{1, -1}, {3, 4}}, {6, 3}));
  EXPECT_EQ(TransformTPath(p, 2), Path({{9, -9}, {18, 27}}, {6, 3}));
  EXPECT_EQ(TransformTPath(p, 0), p);
  EXPECT_EQ(TransformTPath(TPath{}, 3), TPath{});
}

TEST(PathsTest, InsertAndDeleteIgnoreOutOfRangePositions) {
  TPath p;
  InsertTPathPoint(p, {1, 1}, 6, 1);
  EXPECT_EQ(p, TPath{});
  InsertTPathPoint(p, {1, 1}, 6, 0);
  EXPECT_EQ(p, Path({{1, 1}}, {6}));
  // Valid insert positions run from 0 to the current size. With one point, 1 appends and 2 is
  // ignored.
  InsertTPathPoint(p, {2, 2}, 2, 2);
  EXPECT_EQ(p, Path({{1, 1}}, {6}));
  InsertTPathPoint(p, {3, 3}, 3, 1);
  // Position 1 is now taken, so (3,3) moves up to position 2 along with its type.
  InsertTPathPoint(p, {2, 2}, 2, 1);
  EXPECT_EQ(p, Path({{1, 1}, {2, 2}, {3, 3}}, {6, 2, 3}));
  // Position 3 equals the size: an insert there would append, but there is no element to delete.
  DeleteTPathElement(p, 3);
  DeleteTPathElement(p, -1);
  EXPECT_EQ(p.Points.size(), 3u);
  DeleteTPathElement(p, 1);
  EXPECT_EQ(p, Path({{1, 1}, {3, 3}}, {6, 3}));
  DeleteTPathElement(p, 0);
  DeleteTPathElement(p, 0);
  EXPECT_EQ(p, TPath{});
}

TEST(PathsTest, RectToTPathAndItsText) {
  const TPath p = RectToTPath({2, 3, 7, 9});
  // The corners use Right and Bottom as given, with no pixel taken off.
  EXPECT_EQ(p, Path({{2, 3}, {7, 3}, {7, 9}, {2, 9}}, {6, 2, 2, 3}));
  EXPECT_EQ(TPathToString(p), "((2,3)(7,3)(7,9)(2,9))");
  EXPECT_EQ(TPathToString(TPath{}), "()");
  EXPECT_EQ(TPathToString(Path({{-4, 0}}, {6})), "((-4,0))");
}

TEST(PathsTest, OffsetAndCopy) {
  TPath p = RectToTPath({0, 0, 1, 1});
  OffSetTPath(p, {5, -5});
  EXPECT_EQ(p, RectToTPath({5, -5, 6, -4}));
  // The target starts with other content, so equality shows that it is replaced and not appended
  // to.
  TPath copy = Path({{9, 9}}, {6});
  CopyTPath(p, copy);
  EXPECT_EQ(copy, p);
  copy.Points[0].X = 100;
  EXPECT_EQ(p.Points[0].X, 5);
}

TEST(PathsTest, ReverseTPathArrayReversesEachFigureAndIsItsOwnInverse) {
  const TPath squareWithHole =
      Path({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {10, 20}, {20, 20}, {20, 10}},
           {6, 2, 2, 3, 6, 2, 2, 3});
  TPath p = squareWithHole;
  ReverseTPathArray(p);
  // Points turn round within their own figure while the type array stays the same, so each figure
  // still begins with a move-to and ends with a close.
  EXPECT_EQ(p, Path({{0, 30}, {30, 30}, {30, 0}, {0, 0}, {20, 10}, {20, 20}, {10, 20}, {10, 10}},
                    {6, 2, 2, 3, 6, 2, 2, 3}));
  ReverseTPathArray(p);
  EXPECT_EQ(p, squareWithHole);
  // The trailing (5,5) and (6,6) are never closed, so they keep their order while the closed
  // figure before them is reversed.
  TPath open = Path({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 6}}, {6, 2, 3, 6, 2});
  ReverseTPathArray(open);
  EXPECT_EQ(open, Path({{1, 1}, {1, 0}, {0, 0}, {5, 5}, {6, 6}}, {6, 2, 3, 6, 2}));
  // A close flag on the very first point makes a figure of one point, which reads the same
  // reversed.
  TPath closeFirst = Path({{1, 1}, {2, 2}}, {3, 6});
  ReverseTPathArray(closeFirst);
  EXPECT_EQ(closeFirst, Path({{1, 1}, {2, 2}}, {3, 6}));
}

}  // namespace
}  // namespace glintrail
