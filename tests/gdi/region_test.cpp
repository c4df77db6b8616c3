/*
 * Checks the basic region operations: creation, point tests, combining, moving, comparing and
 * deletion. Small cases pin down exact rectangle lists and return kinds, including null handles
 * and empty results. The closing random test repeats each set operation on plain pixels and
 * compares the outcomes. Combining writes into a region that must already exist, so the tests
 * first create an empty one as the destination.
 */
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
using Rects = std::vector<TRect>;

class RegionTest : public glintrail::testing::LiveObjectsTest {};

TEST_F(RegionTest, CreateRectRgnNormalisesCornersAndEmptiesZeroSizes) {
  struct Case {
    TRect in;
    Rects out;
  };
  // Corners are ordered on each axis separately: the second case has only top and bottom swapped.
  // No width or no height gives an empty region, not a failure.
  const Case cases[] = {
      {{10, 10, 0, 0}, {{0, 0, 10, 10}}},
      {{0, 10, 10, 0}, {{0, 0, 10, 10}}},
      {{-5, -7, 3, 2}, {{-5, -7, 3, 2}}},
      {{0, 0, 0, 0}, {}},
      {{3, 4, 3, 9}, {}},
      {{3, 4, 9, 4}, {}},
  };
  for (const Case& c : cases) {
    UniqueRgn r(CreateRectRgn(c.in.Left, c.in.Top, c.in.Right, c.in.Bottom));
    EXPECT_EQ(RectsOf(r.get()), c.out);
  }
}

// The left and top edges belong to the region, the right and bottom edges do not, so a 10 by 10
// square ends at pixel 9.
TEST_F(RegionTest, PointTestIsHalfOpen) {
  UniqueRgn r(CreateRectRgn(0, 0, 10, 10));
  EXPECT_TRUE(PtInRegion(r.get(), 0, 0));
  EXPECT_TRUE(PtInRegion(r.get(), 9, 9));
  EXPECT_FALSE(PtInRegion(r.get(), 10, 5));
  EXPECT_FALSE(PtInRegion(r.get(), 5, 10));
  EXPECT_FALSE(PtInRegion(r.get(), -1, 5));
  EXPECT_FALSE(PtInRegion(nullptr, 0, 0));
}

TEST_F(RegionTest, CombineGivesBandedRectanglesAndTheRegionKind) {
  UniqueRgn a(CreateRectRgn(0, 0, 10, 10)), b(CreateRectRgn(5, 5, 15, 15));
  UniqueRgn d(CreateRectRgn(0, 0, 0, 0));
  struct Case {
    int mode;
    int kind;
    Rects rects;
  };
  // The squares share (5, 5)-(10, 10), so rows 5 to 10 form a band of their own. There a spans 0
  // to 10 and b spans 5 to 15, which XOR turns into 0 to 5 and 10 to 15. One rectangle is reported
  // as simple, several as complex.
  const Case cases[] = {
      {RGN_XOR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_AND, SIMPLEREGION, {{5, 5, 10, 10}}},
      {RGN_OR, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_DIFF, COMPLEXREGION, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
      {RGN_COPY, SIMPLEREGION, {{0, 0, 10, 10}}},
  };
  for (const Case& c : cases) {
    // The same destination serves every case, so each call must replace the previous result
    // completely.
    EXPECT_EQ(CombineRgn(d.get(), a.get(), b.get(), c.mode), c.kind) << c.mode;
    EXPECT_EQ(RectsOf(d.get()), c.rects) << c.mode;
  }
  UniqueRgn far(CreateRectRgn(50, 50, 60, 60));
  EXPECT_EQ(CombineRgn(d.get(), a.get(), far.get(), RGN_AND), NULLREGION);
}

TEST_F(RegionTest, CombineRejectsNullHandlesAndUnknownModesLeavingTheDestination) {
  UniqueRgn a(CreateRectRgn(0, 0, 10, 10)), d(CreateRectRgn(1, 1, 2, 2));
  EXPECT_EQ(CombineRgn(d.get(), a.get(), nullptr, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(d.get(), nullptr, a.get(), RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(nullptr, a.get(), a.get(), RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(d.get(), a.get(), a.get(), 99), ERROR);
  // Has to come before the copy below, which does overwrite the destination.
  EXPECT_EQ(RectsOf(d.get()), (Rects{{1, 1, 2, 2}}));
  // Copying uses only the first source, so a null second one is accepted here.
  EXPECT_EQ(CombineRgn(d.get(), a.get(), nullptr, RGN_COPY), SIMPLEREGION);
}

TEST_F(RegionTest, StackedRectanglesMergeOnlyWhenTheirSpansAgree) {
  UniqueRgn top(CreateRectRgn(0, 0, 10, 5)), same(CreateRectRgn(0, 5, 10, 10)),
      wider(CreateRectRgn(0, 5, 12, 10)), d(CreateRectRgn(0, 0, 0, 0));
  CombineRgn(d.get(), top.get(), same.get(), RGN_OR);
  EXPECT_EQ(RectsOf(d.get()), (Rects{{0, 0, 10, 10}}));
  // The bands touch at row 5, but one ends at 10 and the other at 12, so they stay two rectangles.
  CombineRgn(d.get(), top.get(), wider.get(), RGN_OR);
  EXPECT_EQ(RectsOf(d.get()), (Rects{{0, 0, 10, 5}, {0, 5, 12, 10}}));
}

TEST_F(RegionTest, BoxOffsetAndEquality) {
  UniqueRgn a(CreateRectRgn(0, 0, 10, 10)), b(CreateRectRgn(20, 20, 25, 30)),
      d(CreateRectRgn(0, 0, 0, 0));
  CombineRgn(d.get(), a.get(), b.get(), RGN_OR);
  TRect box;
  EXPECT_EQ(GetRgnBox(d.get(), &box), COMPLEXREGION);
  // The box encloses both squares and the empty space between them.
  EXPECT_EQ(box, (TRect{0, 0, 25, 30}));
  EXPECT_EQ(OffsetRgn(d.get(), -3, 4), COMPLEXREGION);
  EXPECT_EQ(RectsOf(d.get()), (Rects{{-3, 4, 7, 14}, {17, 24, 22, 34}}));
  UniqueRgn e(CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(GetRgnBox(e.get(), &box), NULLREGION);
  // An empty region clears the box, so the values from the earlier call do not linger.
  EXPECT_EQ(box, TRect{});
  EXPECT_EQ(GetRgnBox(nullptr, &box), ERROR);
  UniqueRgn a2(CreateRectRgn(10, 10, 0, 0));
  EXPECT_TRUE(EqualRgn(a.get(), a2.get()));
  EXPECT_FALSE(EqualRgn(a.get(), b.get()));
  EXPECT_FALSE(EqualRgn(a.get(), nullptr));
  // Empty regions are equal however they were made (pixman keeps two forms of empty).
  UniqueRgn emptied(CreateRectRgn(0, 0, 5, 5));
  // Taking a 10 by 10 square from the 5 by 5 one inside it leaves nothing; the destination is also
  // the first source.
  CombineRgn(emptied.get(), emptied.get(), a2.get(), RGN_DIFF);
  BandBuilder nothing;
  UniqueRgn built(nothing.Finish());
  UniqueRgn moved(CreateRectRgn(0, 0, 0, 0));
  OffsetRgn(moved.get(), 7, -9);  // pixman moves an empty region's extent along
  // Runs through every ordered pair, including each region with itself, so equality must hold in
  // both directions.
  for (HRGN one : {e.get(), emptied.get(), built.get(), moved.get()})
    for (HRGN other : {e.get(), emptied.get(), built.get(), moved.get()})
      EXPECT_TRUE(EqualRgn(one, other));
  EXPECT_FALSE(EqualRgn(e.get(), a.get()));
}

TEST_F(RegionTest, DeleteObjectReleasesAndRefusesNull) {
  // Counts are compared with this starting value, not with zero, so regions alive before the test
  // do not matter.
  const auto before = LiveObjectCount(ObjectKind::Region);
  // A plain handle with no owner, because the explicit DeleteObject below is what releases it.
  HRGN r = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(LiveObjectCount(ObjectKind::Region), before + 1);
  EXPECT_TRUE(DeleteObject(r));
  EXPECT_EQ(LiveObjectCount(ObjectKind::Region), before);
  EXPECT_FALSE(DeleteObject(nullptr));
}

// Every operation against the same operation on plain pixels, on random shapes.
TEST_F(RegionTest, CombineMatchesThePixelModelOnRandomShapes) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    // Covers x from -8 to 31 and y from -5 to 24, the same range the loops below visit.
    PixelSet pa(-8, -5, 40, 30), pb(-8, -5, 40, 30);
    testing::PaintRandomShapes(pa, rng);
    testing::PaintRandomShapes(pb, rng);
    UniqueRgn a(testing::RegionOf(pa)), b(testing::RegionOf(pb));
    // Confirms the sources first, so that a later mismatch points at the combining and not at the
    // conversion from pixels.
    ASSERT_EQ(testing::PixelsOf(a.get(), pa), pa);
    for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
      PixelSet expected(-8, -5, 40, 30);
      for (int y = -5; y < 25; ++y)
        for (int x = -8; x < 32; ++x) {
          const bool u = pa.Get(x, y), v = pb.Get(x, y);
          // The last branch is RGN_DIFF, the one mode here where the order of the sources matters.
          expected.Set(x, y,
                       mode == RGN_AND   ? u && v
                       : mode == RGN_OR  ? u || v
                       : mode == RGN_XOR ? u != v
                                         : u && !v);
        }
      UniqueRgn d(CreateRectRgn(0, 0, 0, 0));
      CombineRgn(d.get(), a.get(), b.get(), mode);
      EXPECT_EQ(testing::PixelsOf(d.get(), expected), expected) << "mode " << mode;
      EXPECT_TRUE(testing::IsCanonicalBanding(RectsOf(d.get()))) << "mode " << mode;
      // the destination may be either source
      UniqueRgn alias(CreateRectRgn(0, 0, 0, 0));
      // alias starts as a copy of b and then stands in for it as second source while also
      // receiving the result. An implementation that wrote to the destination before it had
      // finished reading would differ from d.
      CombineRgn(alias.get(), b.get(), b.get(), RGN_COPY);
      CombineRgn(alias.get(), a.get(), alias.get(), mode);
      EXPECT_TRUE(EqualRgn(alias.get(), d.get())) << "mode " << mode;
    }
  }
}

}  // namespace
}  // namespace glintrail::gdi
