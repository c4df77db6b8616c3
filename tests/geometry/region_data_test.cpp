/*
 * Regions are read out into plain rectangles, copied and transformed, and the results are compared
 * with hand-written rectangle lists. Handles go into UniqueRgn owners, including the raw one
 * CopyRegion writes to its first argument. Outputs are often filled with other values first, to
 * tell a replaced result from an untouched one.
 */
#include <gtest/gtest.h>

#include "support/printers.h"

#include "glintrail/geometry/uGLRoutines.h"
#include "support/live_objects.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using gdi::UniqueRgn;
using Rects = std::vector<TRect>;

class RegionDataRoutinesTest : public testing::LiveObjectsTest {};

TEST_F(RegionDataRoutinesTest, ExtractRegionDataGivesBoundsAndBandedRectangles) {
  const Rects rects{{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {0, 20, 30, 30}};
  UniqueRgn r(testing::RegionOfRects(rects));
  TRegion data{{1, 2, 3, 4}, {{9, 9, 9, 9}}};
  ExtractRegionData(r.get(), data);
  EXPECT_EQ(data.Bounds, (TRect{0, 0, 30, 30}));
  EXPECT_EQ(data.Rects, rects);
  TRect bounds{};
  ExtractRegionBounds(r.get(), bounds);
  EXPECT_EQ(bounds, (TRect{0, 0, 30, 30}));
}

TEST_F(RegionDataRoutinesTest, NullRegionWritesNothing) {
  TRegion data{{1, 2, 3, 4}, {{9, 9, 9, 9}}};
  ExtractRegionData(nullptr, data);
  EXPECT_EQ(data, (TRegion{{1, 2, 3, 4}, {{9, 9, 9, 9}}}));
  TRect bounds{1, 2, 3, 4};
  ExtractRegionBounds(nullptr, bounds);
  EXPECT_EQ(bounds, (TRect{1, 2, 3, 4}));
  UniqueRgn held(gdi::CreateRectRgn(0, 0, 1, 1));
  // A second name for the handle that held still owns, so overwriting dest loses nothing and the
  // region can be examined afterwards.
  HRGN dest = held.get();
  CopyRegion(dest, nullptr);  // the old handle is overwritten, not deleted
  EXPECT_EQ(dest, nullptr);
  EXPECT_TRUE(gdi::PtInRegion(held.get(), 0, 0));
  EXPECT_EQ(TransformRegion(nullptr, 2, {1, 1}), nullptr);
}

TEST_F(RegionDataRoutinesTest, CopyRegionMakesAnIndependentEqualRegion) {
  UniqueRgn source(testing::RegionOfRects({{0, 0, 5, 5}, {10, 0, 12, 3}}));
  HRGN copy = nullptr;
  CopyRegion(copy, source.get());
  UniqueRgn owned(copy);
  ASSERT_NE(copy, source.get());
  EXPECT_TRUE(gdi::EqualRgn(copy, source.get()));
  // Moving the source after the copy shows that the two share no data.
  gdi::OffsetRgn(source.get(), 1, 1);
  EXPECT_FALSE(gdi::EqualRgn(copy, source.get()));
}

TEST_F(RegionDataRoutinesTest, TransformRegionScalesThenShifts) {
  struct Case {
    std::int32_t zoom;
    TPoint shift;
    Rects out;
  };
  // Each edge is multiplied by zoom + 1 and then shifted: with zoom 3 and shift 5, left 2 becomes
  // 2 * 4 + 5 = 13 and right 7 becomes 33. Dividing rounds here, whereas TransformPoint truncates:
  // 3 / 2 gives 2, not 1.
  const Case cases[] = {
      {0, {10, 20}, {{12, 23, 17, 29}}}, {1, {0, 0}, {{4, 6, 14, 18}}},
      {3, {5, 5}, {{13, 17, 33, 41}}},   {0, {-1, -1}, {{1, 2, 6, 8}}},
      {-1, {0, 0}, {{1, 2, 4, 5}}},  // edges 1, 1.5, 3.5, 4.5 round half up
  };
  UniqueRgn r(testing::RegionOfRects({{2, 3, 7, 9}}));
  for (const Case& c : cases) {
    UniqueRgn t(TransformRegion(r.get(), c.zoom, c.shift));
    EXPECT_EQ(testing::RectsOf(t.get()), c.out) << c.zoom;
  }
  EXPECT_EQ(testing::RectsOf(r.get()), (Rects{{2, 3, 7, 9}}));  // the source is untouched
}

}  // namespace
}  // namespace glintrail
