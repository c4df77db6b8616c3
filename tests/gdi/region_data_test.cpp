/*
 * Checks the ways a region is turned into a rectangle list and built or edited from one: the
 * region data calls, scaled copies, the band builder and in-place replacement. Expected results
 * come from literal lists, from a pixel model, or from a region built out of the same rectangles
 * by the general route. Because canonical banding gives one rectangle list per shape, results can
 * be compared list by list. The random tests use fixed seeds, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/printers.h"

#include <cmath>
#include <random>

#include "glintrail/platform/gdi/gdi.h"
#include "support/live_objects.h"
#include "support/region_model.h"

namespace glintrail::gdi {
namespace {

using testing::RectsOf;
using Rects = std::vector<TRect>;

class RegionDataTest : public glintrail::testing::LiveObjectsTest {};

TEST_F(RegionDataTest, TwoCallProtocolGivesSizeThenHeaderAndRectangles) {
  // A square frame with a hole from (10, 10) to (20, 20). The hole splits the middle band in two,
  // which makes four rectangles.
  UniqueRgn r(
      testing::RegionOfRects({{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {0, 20, 30, 30}}));
  const std::uint32_t size = GetRegionData(r.get(), 0, nullptr);
  ASSERT_EQ(size, sizeof(RGNDATAHEADER) + 4 * sizeof(TRect));
  std::vector<std::byte> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  // A buffer one byte short yields 0 instead of a truncated list.
  EXPECT_EQ(GetRegionData(r.get(), size - 1, data), 0u);
  ASSERT_EQ(GetRegionData(r.get(), size, data), size);
  EXPECT_EQ(data->rdh.dwSize, sizeof(RGNDATAHEADER));
  EXPECT_EQ(data->rdh.iType, RDH_RECTANGLES);
  EXPECT_EQ(data->rdh.nCount, 4u);
  EXPECT_EQ(data->rdh.rcBound, (TRect{0, 0, 30, 30}));
  EXPECT_EQ(Rects(data->Rects(), data->Rects() + 4),
            (Rects{{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {0, 20, 30, 30}}));
  EXPECT_EQ(GetRegionData(nullptr, 0, nullptr), 0u);
}

TEST_F(RegionDataTest, CreatingWithoutTransformUnionsTheRectangles) {
  UniqueRgn stacked(testing::RegionOfRects({{0, 0, 10, 5}, {0, 5, 10, 10}}));
  EXPECT_EQ(RectsOf(stacked.get()), (Rects{{0, 0, 10, 10}}));
  // The list is neither sorted nor disjoint, and {3, 3, 3, 9} has no width, so it adds nothing.
  // Rows 5 to 10 are covered by both squares and become one span from 0 to 15.
  UniqueRgn overlapping(testing::RegionOfRects({{5, 5, 15, 15}, {0, 0, 10, 10}, {3, 3, 3, 9}}));
  EXPECT_EQ(RectsOf(overlapping.get()), (Rects{{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}));
  UniqueRgn empty(testing::RegionOfRects({}));
  EXPECT_EQ(RectsOf(empty.get()), Rects{});
}

TEST_F(RegionDataTest, TransformRoundsEveryMappedCornerHalfUp) {
  struct Case {
    float factor;
    TRect in;
    Rects out;
  };
  // Each edge maps to floor(v * factor + 0.5) on its own, so a width can vanish or survive
  // depending on position. At 0.5, edges 5 and 6 both land on 3 and the rectangle is gone, while 4
  // and 5 land on 2 and 3. Negative halves also go up: -1.5 becomes -1 and -0.5 becomes 0.
  const Case cases[] = {
      {0.5f, {1, 1, 4, 4}, {{1, 1, 2, 2}}},
      {0.5f, {3, 5, 8, 9}, {{2, 3, 4, 5}}},
      {0.5f, {5, 0, 6, 10}, {}},
      {0.5f, {4, 0, 5, 10}, {{2, 0, 3, 5}}},
      {1.0f / 3.0f, {3, 5, 8, 9}, {{1, 2, 3, 3}}},
      {2.0f, {2, 3, 7, 9}, {{4, 6, 14, 18}}},
      {0.5f, {-3, -3, -1, -1}, {{-1, -1, 0, 0}}},
  };
  for (const Case& c : cases) {
    // The factor sits on the diagonal, scaling both axes alike; the last two members are the
    // shift.
    const XFORM t{c.factor, 0, 0, c.factor, 0, 0};
    UniqueRgn r(testing::RegionOfRects({c.in}, &t));
    EXPECT_EQ(RectsOf(r.get()), c.out) << c.factor << " " << c.in.Left;
  }
  const XFORM shifted{1, 0, 0, 1, 10, 20};
  UniqueRgn r(testing::RegionOfRects({{2, 3, 7, 9}}, &shifted));
  EXPECT_EQ(RectsOf(r.get()), (Rects{{12, 23, 17, 29}}));
}

TEST_F(RegionDataTest, RejectsDamagedDataAndRotations) {
  std::vector<std::byte> data = PackRegionData(Rects{{0, 0, 5, 5}, {6, 0, 8, 5}});
  auto* header = reinterpret_cast<RGNDATA*>(data.data());
  const auto size = std::uint32_t(data.size());
  // The header still announces two rectangles, but one byte of the second is cut off.
  EXPECT_EQ(ExtCreateRegion(nullptr, size - 1, header), nullptr);  // count overruns the size
  EXPECT_EQ(ExtCreateRegion(nullptr, 4, header), nullptr);
  EXPECT_EQ(ExtCreateRegion(nullptr, size, nullptr), nullptr);
  // Only scaling and shifting keep rectangles upright. The data is still valid here, so the
  // refusal is due to the matrix alone.
  const XFORM rotation{0, 1, -1, 0, 0, 0};
  EXPECT_EQ(ExtCreateRegion(&rotation, size, header), nullptr);
  // This changes the shared buffer for good, so it has to come after the checks that need a valid
  // header.
  header->rdh.iType = 2;
  EXPECT_EQ(ExtCreateRegion(nullptr, size, header), nullptr);
}

// Random rectangle lists at several scales against the rounding rule applied by hand.
TEST_F(RegionDataTest, TransformMatchesThePixelModel) {
  std::mt19937 rng(99);
  const float factors[] = {0.5f, 1.0f / 3.0f, 0.25f, 1.0f, 2.0f, 3.0f};
  std::uniform_int_distribution<int> coord(-20, 20), side(1, 9), shift(-7, 7);
  for (int round = 0; round < 400; ++round) {
    Rects rects(1 + round % 12);
    for (TRect& r : rects) {
      r.Left = coord(rng);
      r.Top = coord(rng);
      r.Right = r.Left + side(rng);
      r.Bottom = r.Top + side(rng);
    }
    const float f = factors[round % 6];
    // Braced initialisers are evaluated left to right, so the two shifts are drawn in a fixed
    // order and the sequence stays repeatable.
    const XFORM t{f, 0, 0, f, float(shift(rng)), float(shift(rng))};
    // The canvas covers -100 to 99. At factor 3 and shift 7 the mapped edges reach from -20 * 3 -
    // 7 = -67 to 29 * 3 + 7 = 94, so nothing is clipped.
    testing::PixelSet expected(-100, -100, 200, 200);
    // Works on edges, not on sizes, as the region code must. At 0.25 without a shift, edges 2 and
    // 3 both map to 1 and the rectangle disappears.
    auto map = [](float s, float d, int v) { return int(std::floor(double(s) * v + d + 0.5)); };
    for (const TRect& r : rects)
      expected.Fill({map(f, t.eDx, r.Left), map(f, t.eDy, r.Top), map(f, t.eDx, r.Right),
                     map(f, t.eDy, r.Bottom)},
                    true);
    UniqueRgn region(testing::RegionOfRects(rects, &t));
    EXPECT_EQ(testing::PixelsOf(region.get(), expected), expected);
    // Equal pixels could still be cut into rectangles in many ways, so the banding is checked
    // separately.
    EXPECT_TRUE(testing::IsCanonicalBanding(RectsOf(region.get())));
  }
}

// A whole-factor scaled copy is the transform of the same data, built in one pass.
TEST_F(RegionDataTest, ScaledCopiesEqualTheTransformedData) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> shift(-50, 50);
  for (int round = 0; round < 300; ++round) {
    testing::PixelSet shape(-8, -5, 40, 30);
    testing::PaintRandomShapes(shape, rng);
    UniqueRgn region(testing::RegionOf(shape));
    const std::int32_t scale = 1 + round % 4, dx = shift(rng), dy = shift(rng);
    const XFORM t{float(scale), 0, 0, float(scale), float(dx), float(dy)};
    // The reference goes the long way, through a rectangle list and a matrix; the copy under test
    // works from the region directly.
    UniqueRgn expected(testing::RegionOfRects(RectsOf(region.get()), &t));
    UniqueRgn scaled(CreateScaledRgn(region.get(), scale, dx, dy));
    ASSERT_TRUE(EqualRgn(scaled.get(), expected.get()));
    EXPECT_EQ(RectsOf(scaled.get()), RectsOf(expected.get()));
    // Looks at pixman's internal structure, which a matching rectangle list alone would not vouch
    // for.
    EXPECT_TRUE(pixman_region32_selfcheck(scaled->Pixman()));
  }
  UniqueRgn edge(CreateRectRgn(0, 0, 10, 10));
  // The left edge still fits at INT32_MAX - 5, but the right edge would be 10 further on, so the
  // whole copy is refused.
  EXPECT_EQ(CreateScaledRgn(edge.get(), 1, INT32_MAX - 5, 0), nullptr);  // beyond 32 bits
  EXPECT_EQ(CreateScaledRgn(edge.get(), 0, 0, 0), nullptr);
  EXPECT_EQ(CreateScaledRgn(nullptr, 1, 0, 0), nullptr);
}

// Bands given in order come out merged and coalesced exactly as a general union gives them; one
// builder serves every round (it starts over after each region), some with a large reserve.
TEST_F(RegionDataTest, TheBandBuilderGivesTheCanonicalBanding) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> x(0, 30), width(0, 6), height(1, 3);
  BandBuilder bands;
  for (int round = 0; round < 300; ++round) {
    if (round % 7 == 0) bands.Reserve(5000);
    Rects all;
    std::int32_t y = 0;
    for (int b = 0; b < 1 + round % 9; ++b) {
      const std::int32_t h = height(rng);
      bands.StartBand(y, y + h);
      // Every fifth round has bands without any spans, and so must produce an empty region.
      std::vector<std::pair<int, int>> spans(std::size_t(round % 5));
      for (auto& [l, r] : spans) {
        l = x(rng);
        r = l + width(rng);
      }
      // Spans go to the builder by ascending left edge. They may still overlap, touch or have no
      // width, which the builder has to merge or drop.
      std::sort(spans.begin(), spans.end());
      for (const auto& [l, r] : spans) {
        bands.Add(l, r);
        // Zero-width spans are passed to the builder but left out of the reference, so the builder
        // must ignore them.
        if (l < r) all.push_back({l, y, r, y + h});
      }
      y += h + (round % 3 == 0 ? 1 : 0);  // sometimes a gap between bands
    }
    UniqueRgn built(bands.Finish());
    UniqueRgn expected(testing::RegionOfRects(all));
    EXPECT_EQ(RectsOf(built.get()), RectsOf(expected.get()));
    EXPECT_TRUE(pixman_region32_selfcheck(built->Pixman()));
  }
}

// Bands copied as a block among bands added one by one: the result is the same canonical banding,
// merging across each seam (a copied block's first band into the band above, the next band
// added into its last) where the bands are equal and touch.
TEST_F(RegionDataTest, BandsAppendedAsABlockMergeAtTheirSeams) {
  std::mt19937 rng(12);
  std::uniform_int_distribution<int> x(0, 20), width(1, 5), height(1, 3), coin(0, 2);
  BandBuilder bands;
  for (int round = 0; round < 400; ++round) {
    // Bands from the top, some touching, some a repeat of the one above (a merge to make).
    std::vector<Rects> rows;
    std::int32_t y = 0;
    std::vector<std::pair<int, int>> spans;
    for (int b = 0; b < 2 + round % 10; ++b) {
      const std::int32_t h = height(rng);
      // About one band in three reuses the spans of the band above. The first has nothing to
      // repeat and always draws its own.
      if (b == 0 || coin(rng) != 0) {
        spans.assign(std::size_t(1 + coin(rng)), {});
        std::int32_t left = x(rng);
        for (auto& [l, r] : spans) {
          l = left;
          r = l + width(rng);
          // The next span starts at least one pixel past the last, so spans within a band never
          // touch and the band is already canonical.
          left = r + 1 + x(rng) / 4;
        }
      }
      Rects band;
      for (const auto& [l, r] : spans)
        band.push_back({l, y, r, y + h});
      rows.push_back(band);
      // Two times in three the next band touches this one, which together with repeated spans
      // makes a merge possible.
      y += h + (coin(rng) == 0 ? 1 : 0);
    }
    Rects all;
    for (std::size_t i = 0; i < rows.size();) {
      // Takes one, three or five bands at a time, cut short at the end of the list.
      const std::size_t end = std::min(rows.size(), i + 1 + std::size_t(coin(rng)) * 2);
      Rects chunk;
      for (std::size_t k = i; k < end; ++k)
        chunk.insert(chunk.end(), rows[k].begin(), rows[k].end());
      all.insert(all.end(), chunk.begin(), chunk.end());
      if (coin(rng) == 0) {  // one by one
        for (std::size_t k = i; k < end; ++k) {
          // Each band has at least one span, so element 0 exists and carries the rows of the whole
          // band.
          bands.StartBand(rows[k][0].Top, rows[k][0].Bottom);
          for (const TRect& r : rows[k])
            bands.Add(r.Left, r.Right);
        }
      } else {  // a region's bands as a block
        // Equal touching bands inside the chunk are already merged here, so the block may hold
        // fewer bands than the chunk has rows.
        UniqueRgn block(testing::RegionOfRects(chunk));
        bands.AppendBands(RegionBoxes(block.get()));
      }
      i = end;
    }
    UniqueRgn built(bands.Finish());
    UniqueRgn expected(testing::RegionOfRects(all));
    ASSERT_EQ(RectsOf(built.get()), RectsOf(expected.get())) << "round " << round;
    EXPECT_TRUE(pixman_region32_selfcheck(built->Pixman()));
  }
}

// Rectangles replaced in place: the region holds exactly the new banding, with its extents, from a
// block of its own or from none (a single rectangle), growing, shrinking or emptying; a range
// beyond the region changes nothing.
TEST_F(RegionDataTest, BoxesReplacedInPlaceGiveTheRegionOfTheNewList) {
  const Rects three{{0, 0, 4, 2}, {6, 0, 9, 2}, {1, 2, 3, 5}};
  struct Case {
    const char* what;
    Rects before;
    // Indices into the region's box list, with last excluded. Equal values replace nothing and
    // only insert.
    std::size_t first, last;
    Rects boxes;
    Rects after;
  };
  const std::vector<Case> cases{
      {"a band grows",
       three,
       2,
       3,
       {{1, 2, 3, 5}, {5, 2, 20, 5}},
       {{0, 0, 4, 2}, {6, 0, 9, 2}, {1, 2, 3, 5}, {5, 2, 20, 5}}},
      {"the widest box goes", three, 1, 2, {}, {{0, 0, 4, 2}, {1, 2, 3, 5}}},
      {"down to one box", three, 0, 2, {}, {{1, 2, 3, 5}}},
      {"down to nothing", three, 0, 3, {}, {}},
      {"a band added below a gap",
       three,
       3,
       3,
       {{-3, 6, -1, 7}},
       {{0, 0, 4, 2}, {6, 0, 9, 2}, {1, 2, 3, 5}, {-3, 6, -1, 7}}},
      {"a single rectangle replaced",
       {{0, 0, 5, 5}},
       0,
       1,
       {{0, 0, 2, 5}, {3, 0, 5, 5}},
       {{0, 0, 2, 5}, {3, 0, 5, 5}}},
      {"an empty region filled", {}, 0, 0, {{1, 1, 2, 2}}, {{1, 1, 2, 2}}},
  };
  for (const Case& c : cases) {
    UniqueRgn region(testing::RegionOfRects(c.before));
    std::vector<pixman_box32_t> boxes;
    for (const TRect& r : c.boxes)
      boxes.push_back({r.Left, r.Top, r.Right, r.Bottom});
    ASSERT_TRUE(ReplaceBoxes(region.get(), c.first, c.last, boxes)) << c.what;
    EXPECT_EQ(RectsOf(region.get()), c.after) << c.what;
    EXPECT_TRUE(pixman_region32_selfcheck(region->Pixman())) << c.what;
    const UniqueRgn expected(testing::RegionOfRects(c.after));
    // pixman stores the extents apart from the boxes, so they can be stale while the list is
    // right. Dropping {6, 0, 9, 2}, for example, must pull the right edge in from 9 to 4.
    TRect box{}, expectedBox{};
    GetRgnBox(region.get(), &box);
    GetRgnBox(expected.get(), &expectedBox);
    EXPECT_EQ(box, expectedBox) << c.what;
  }
  UniqueRgn region(testing::RegionOfRects(three));
  // Lies below all three boxes and would be a valid addition, so only the range can cause the
  // refusals: 4 is past the end, and 2 to 1 runs backwards.
  const pixman_box32_t box{0, 9, 1, 10};
  EXPECT_FALSE(ReplaceBoxes(region.get(), 2, 4, {&box, 1}));
  EXPECT_FALSE(ReplaceBoxes(region.get(), 2, 1, {}));
  EXPECT_FALSE(ReplaceBoxes(nullptr, 0, 0, {}));
  EXPECT_EQ(RectsOf(region.get()), three);
}

}  // namespace
}  // namespace glintrail::gdi
