#include <gtest/gtest.h>

#include "support/printers.h"

#include <limits>
#include <random>

#include "glintrail/geometry/uGLRoutines.h"
#include "support/live_objects.h"
#include "support/reference_tracer.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using testing::Path;

using gdi::UniqueRgn;
using Rects = std::vector<TRect>;
using testing::PixelSet;

class OutlineTracerTest : public testing::LiveObjectsTest {};

struct TraceCase {
  const char* name;
  Rects rects;
  TPath outline;
};

TEST_F(OutlineTracerTest, TracesTheDocumentedShapes) {
  const TraceCase cases[] = {
      {"single pixel", {{5, 5, 6, 6}}, Path({{5, 5}, {6, 5}, {6, 6}, {5, 6}}, {6, 2, 2, 3})},
      {"rectangle", {{2, 3, 7, 9}}, Path({{2, 3}, {7, 3}, {7, 9}, {2, 9}}, {6, 2, 2, 3})},
      {"square with hole",
       {{0, 0, 30, 10}, {0, 10, 10, 20}, {20, 10, 30, 20}, {0, 20, 30, 30}},
       Path({{0, 0}, {30, 0}, {30, 30}, {0, 30}, {10, 10}, {10, 20}, {20, 20}, {20, 10}},
            {6, 2, 2, 3, 6, 2, 2, 3})},
      {"corner touch",
       {{0, 0, 10, 5}, {10, 5, 20, 10}},
       Path({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {10, 5}, {20, 5}, {20, 10}, {10, 10}},
            {6, 2, 2, 3, 6, 2, 2, 3})},
      {"L shape",
       {{0, 0, 10, 5}, {0, 5, 20, 10}},
       Path({{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 10}, {0, 10}}, {6, 2, 2, 2, 2, 3})},
      {"U shape",
       {{0, 0, 3, 5}, {7, 0, 10, 5}, {0, 5, 10, 10}},
       Path({{0, 0}, {3, 0}, {3, 5}, {7, 5}, {7, 0}, {10, 0}, {10, 10}, {0, 10}},
            {6, 2, 2, 2, 2, 2, 2, 3})},
      {"empty", {}, TPath{}},
  };
  for (const TraceCase& c : cases) {
    UniqueRgn r(testing::RegionOfRects(c.rects));
    EXPECT_EQ(RegionToTPath(r.get(), false), c.outline) << c.name;
  }
}

TEST_F(OutlineTracerTest, StackedRectanglesGiveOneFigureOrContinueTheirSharedEdge) {
  UniqueRgn same(testing::RegionOfRects({{0, 0, 10, 5}, {0, 5, 10, 10}}));
  EXPECT_EQ(RegionToTPath(same.get(), false),
            Path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {6, 2, 2, 3}));
  UniqueRgn wider(testing::RegionOfRects({{0, 0, 10, 5}, {0, 5, 12, 10}}));
  EXPECT_EQ(RegionToTPath(wider.get(), false),
            Path({{0, 0}, {10, 0}, {10, 5}, {12, 5}, {12, 10}, {0, 10}}, {6, 2, 2, 2, 2, 3}));
}

TEST_F(OutlineTracerTest, ReductionDropsTheLastColumnAndRowInPlace) {
  UniqueRgn r(testing::RegionOfRects({{2, 3, 7, 9}}));
  EXPECT_EQ(RegionToTPath(r.get(), true), Path({{2, 3}, {6, 3}, {6, 8}, {2, 8}}, {6, 2, 2, 3}));
  EXPECT_EQ(testing::RectsOf(r.get()), (Rects{{2, 3, 6, 8}}));
  UniqueRgn thin(testing::RegionOfRects({{0, 0, 1, 10}}));
  EXPECT_EQ(RegionToTPath(thin.get(), true), TPath{});
  EXPECT_EQ(testing::RectsOf(thin.get()), Rects{});
  EXPECT_EQ(RegionToTPath(nullptr, true), TPath{});
  EXPECT_EQ(RegionToTPath(nullptr, false), TPath{});
}

// Every figure is closed, starts with a move-to, alternates horizontal and vertical segments,
// and outer figures run clockwise, holes counter-clockwise (signed area).
void ExpectWellFormed(const TPath& path) {
  ASSERT_EQ(path.Points.size(), path.Types.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.Points.size(); ++i) {
    if (i == start) {
      ASSERT_EQ(path.Types[i], PT_MOVETO);
    } else if (path.Types[i] != PT_LINETO) {
      ASSERT_EQ(path.Types[i], PT_LINETO | PT_CLOSEFIGURE);
    }
    if (path.Types[i] & PT_CLOSEFIGURE) {
      const std::size_t n = i - start + 1;
      ASSERT_GE(n, 4u);
      ASSERT_EQ(n % 2, 0u);
      for (std::size_t k = 0; k < n; ++k) {
        const TPoint a = path.Points[start + k], b = path.Points[start + (k + 1) % n];
        ASSERT_TRUE((a.X == b.X) != (a.Y == b.Y)) << "segment " << k;
      }
      start = i + 1;
    }
  }
  ASSERT_EQ(start, path.Points.size()) << "unclosed figure";
}

// Thousands of random regions: the fast tracer agrees with the literal algorithm, with and
// without reduction, and XOR of its figures gives back the region. One kept tracer, tracing them
// all into one path as the manager does, gives the same outlines while its room grows and shrinks.
TEST_F(OutlineTracerTest, AgreesWithTheLiteralAlgorithmAndRoundTrips) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> size(3, 36), offset(-40, 20);
  std::size_t mostRects = 0;
  TOutlineTracer kept;
  TPath keptPath;
  for (int round = 0; round < 3000; ++round) {
    PixelSet pixels(offset(rng), offset(rng), size(rng), size(rng));
    testing::PaintRandomShapes(pixels, rng);
    UniqueRgn region(testing::RegionOf(pixels));
    mostRects = std::max(mostRects, testing::RectsOf(region.get()).size());

    const TPath fast = RegionToTPath(region.get(), false);
    ASSERT_EQ(fast, testing::ReferenceRegionToTPath(region.get(), false)) << "round " << round;
    kept.Trace(region.get(), keptPath);
    ASSERT_EQ(keptPath, fast) << "round " << round;
    ExpectWellFormed(fast);
    UniqueRgn back(TPathToHRGN(fast, gdi::RGN_XOR));
    if (fast.Points.empty()) {
      EXPECT_EQ(back, nullptr);
    } else {
      ASSERT_TRUE(gdi::EqualRgn(back.get(), region.get())) << "round " << round;
    }

    UniqueRgn reducedFast(testing::RegionOf(pixels)), reducedRef(testing::RegionOf(pixels));
    const TPath fastReduced = RegionToTPath(reducedFast.get(), true);
    ASSERT_EQ(fastReduced, testing::ReferenceRegionToTPath(reducedRef.get(), true))
        << "round " << round;
    ASSERT_TRUE(gdi::EqualRgn(reducedFast.get(), reducedRef.get()));
    for (int y = pixels.Top(); y < pixels.Top() + pixels.Height(); ++y)
      for (int x = pixels.Left(); x < pixels.Left() + pixels.Width(); ++x)
        ASSERT_EQ(gdi::PtInRegion(reducedFast.get(), x, y),
                  pixels.Get(x, y) && pixels.Get(x + 1, y + 1));

    // Reduced straight from the region: the same rectangles as the transformed copy reduced.
    const std::int32_t scale = 1 + round % 3;
    const TPoint shift{offset(rng), offset(rng)};
    UniqueRgn direct(ReducedRegion(region.get(), scale, shift));
    UniqueRgn transformed(TransformRegion(region.get(), scale - 1, shift));
    RegionToTPath(transformed.get(), true);
    ASSERT_EQ(testing::RectsOf(direct.get()), testing::RectsOf(transformed.get()))
        << "round " << round << " scale " << scale;
  }
  EXPECT_GE(mostRects, 300u);  // the random shapes reach several hundred rectangles
  kept.Trace(nullptr, keptPath);
  EXPECT_TRUE(keptPath.Points.empty() && keptPath.Types.empty());
}

// Random regions changed in a band of rows (a piece added or cut out, or the rows repainted):
// retracing only what reaches those rows gives exactly the whole trace of the changed region,
// forwards and backwards, and the rows it reports cover every figure that differs.
TEST_F(OutlineTracerTest, RetracingChangedRowsGivesTheWholeTrace) {
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> size(3, 40), offset(-30, 10), coin(0, 3);
  TOutlineTracer tracer;
  int partly = 0;
  for (int round = 0; round < 3000; ++round) {
    PixelSet pixels(offset(rng), offset(rng), size(rng), size(rng));
    testing::PaintRandomShapes(pixels, rng);
    const bool reversed = round % 2 == 1;
    UniqueRgn before(testing::RegionOf(pixels));
    TPath path = RegionToTPath(before.get(), false);
    if (reversed) ReverseTPathArray(path);
    const TPath old = path;

    std::uniform_int_distribution<int> row(pixels.Top() - 2, pixels.Top() + pixels.Height() + 1);
    const int a = row(rng), b = row(rng), top = std::min(a, b), bottom = std::max(a, b) + 1;
    for (int y = top; y < bottom; ++y)
      for (int x = pixels.Left() - 1; x <= pixels.Left() + pixels.Width(); ++x)
        if (coin(rng) == 0) pixels.Set(x, y, !pixels.Get(x, y));
    UniqueRgn after(testing::RegionOf(pixels));

    const TOutlineTracer::TRows rows = tracer.Retrace(after.get(), {top, bottom}, path, reversed);
    TPath whole = RegionToTPath(after.get(), false);
    if (reversed) ReverseTPathArray(whole);
    ASSERT_EQ(path, whole) << "round " << round;
    EXPECT_LE(rows.first, top);
    EXPECT_GE(rows.last, bottom);
    // Outside the reported rows the outline's pixels are the same as before.
    const TRect wide{-100, -100, 100, 100};
    UniqueRgn was(OutlineDashRegion(old, wide)), is(OutlineDashRegion(whole, wide));
    UniqueRgn outside(gdi::CreateRectRgn(0, 0, 0, 0));
    gdi::CombineRgn(outside.get(), was.get(), is.get(), gdi::RGN_XOR);
    UniqueRgn inside(
        gdi::CreateRectRgn(-100, std::int32_t(rows.first), 100, std::int32_t(rows.last) + 1));
    gdi::CombineRgn(outside.get(), outside.get(), inside.get(), gdi::RGN_DIFF);
    ASSERT_TRUE(testing::RectsOf(outside.get()).empty()) << "round " << round;
    if (path != old && rows.last - rows.first < pixels.Height()) ++partly;
  }
  EXPECT_GT(partly, 300);  // many rounds retrace fewer rows than the region has
}

// An outline that is not the trace of a region differing from this one only in the given rows
// (the caller's mistake) still leaves a path of whole closed figures, read within bounds; rows
// that cover both regions give the whole trace.
TEST_F(OutlineTracerTest, RetracingAnUnrelatedOutlineStaysWithinItsFigures) {
  std::mt19937 rng(78);
  std::uniform_int_distribution<int> size(3, 30), offset(-20, 10);
  TOutlineTracer tracer;
  for (int round = 0; round < 1000; ++round) {
    PixelSet first(offset(rng), offset(rng), size(rng), size(rng));
    PixelSet second(offset(rng), offset(rng), size(rng), size(rng));
    testing::PaintRandomShapes(first, rng);
    testing::PaintRandomShapes(second, rng);
    UniqueRgn a(testing::RegionOf(first)), b(testing::RegionOf(second));
    const bool reversed = round % 2 == 1, everything = round % 5 == 0;
    TPath path = RegionToTPath(a.get(), false);
    if (reversed) ReverseTPathArray(path);
    std::uniform_int_distribution<int> row(-25, 45);
    const int p = row(rng), q = row(rng);
    const TOutlineTracer::TRows rows = everything
                                           ? TOutlineTracer::TRows{-100, 100}
                                           : TOutlineTracer::TRows{std::min(p, q), std::max(p, q)};
    tracer.Retrace(b.get(), rows, path, reversed);
    ASSERT_EQ(path.Points.size(), path.Types.size());
    for (std::size_t i = 0; i < path.Types.size();) {  // move-to, line-tos, a closing line-to
      ASSERT_EQ(path.Types[i], PT_MOVETO) << "round " << round;
      std::size_t j = i + 1;
      while (j < path.Types.size() && path.Types[j] == PT_LINETO)
        ++j;
      ASSERT_LT(j, path.Types.size()) << "round " << round;
      ASSERT_EQ(path.Types[j], PT_LINETO | PT_CLOSEFIGURE) << "round " << round;
      i = j + 1;
    }
    if (everything) {
      TPath whole = RegionToTPath(b.get(), false);
      if (reversed) ReverseTPathArray(whole);
      ASSERT_EQ(path, whole) << "round " << round;
    }
  }
}

TRect BoxOf(HRGN region) {
  TRect box{};
  gdi::GetRgnBox(region, &box);
  return box;
}

// Combining and reducing only the rows a piece covers gives exactly, rectangle for rectangle,
// what combining and reducing the whole region gives (bands cut at the seams merge again).
TEST_F(OutlineTracerTest, RowWiseCombineAndReduceGiveTheWholeResult) {
  std::mt19937 rng(91);
  std::uniform_int_distribution<int> size(3, 40), offset(-30, 10), scale(1, 3), shift(-9, 9);
  for (int round = 0; round < 2000; ++round) {
    PixelSet pixels(offset(rng), offset(rng), size(rng), size(rng));
    testing::PaintRandomShapes(pixels, rng);
    PixelSet shape(offset(rng), offset(rng), size(rng) / 2 + 1, size(rng) / 3 + 1);
    testing::PaintRandomShapes(shape, rng);
    if (round % 5 == 0) shape.Fill({-100, -100, 100, 100}, true);  // whole bands equal
    UniqueRgn region(testing::RegionOf(pixels)), piece(testing::RegionOf(shape));
    const std::int32_t mode = round % 2 == 0 ? gdi::RGN_OR : gdi::RGN_DIFF;
    UniqueRgn rows(CombineRows(region.get(), piece.get(), mode));
    UniqueRgn whole(gdi::CreateRectRgn(0, 0, 0, 0));
    gdi::CombineRgn(whole.get(), region.get(), piece.get(), mode);
    ASSERT_EQ(testing::RectsOf(rows.get()), testing::RectsOf(whole.get())) << "round " << round;

    const std::int32_t s = scale(rng);
    const TPoint at{shift(rng), shift(rng)};
    UniqueRgn before(ReducedRegion(region.get(), s, at));
    TRect box{};
    gdi::GetRgnBox(piece.get(), &box);
    UniqueRgn spliced(ReducedRegionRows(whole.get(), s, at, before.get(), box.Top, box.Bottom));
    UniqueRgn direct(ReducedRegion(whole.get(), s, at));
    ASSERT_EQ(testing::RectsOf(spliced.get()), testing::RectsOf(direct.get())) << "round " << round;

    // The same in place, extents included.
    ASSERT_TRUE(CombineRowsInPlace(region.get(), piece.get(), mode));
    ASSERT_EQ(testing::RectsOf(region.get()), testing::RectsOf(whole.get())) << "round " << round;
    ASSERT_EQ(BoxOf(region.get()), BoxOf(whole.get())) << "round " << round;
    ASSERT_TRUE(ReduceRowsInPlace(whole.get(), s, at, before.get(), box.Top, box.Bottom));
    ASSERT_EQ(testing::RectsOf(before.get()), testing::RectsOf(direct.get())) << "round " << round;
    ASSERT_EQ(BoxOf(before.get()), BoxOf(direct.get())) << "round " << round;
    ASSERT_TRUE(pixman_region32_selfcheck(before->Pixman())) << "round " << round;
  }
  UniqueRgn region(gdi::CreateRectRgn(0, 0, 10, 10));
  EXPECT_EQ(CombineRows(region.get(), region.get(), gdi::RGN_AND), nullptr);
  EXPECT_EQ(CombineRows(nullptr, region.get(), gdi::RGN_OR), nullptr);
  EXPECT_FALSE(CombineRowsInPlace(region.get(), region.get(), gdi::RGN_AND));
  EXPECT_FALSE(CombineRowsInPlace(nullptr, region.get(), gdi::RGN_OR));
  // Beyond 32 bits the reduced region stays as it was.
  UniqueRgn reduced(ReducedRegion(region.get(), 1, {0, 0}));
  EXPECT_FALSE(ReduceRowsInPlace(region.get(), 1 << 28, {0, 0}, reduced.get(), 0, 10));
  EXPECT_EQ(testing::RectsOf(reduced.get()), (std::vector<TRect>{{0, 0, 9, 9}}));
}

// Where the scaled and moved region would leave 32-bit coordinates there is no reduced copy.
TEST_F(OutlineTracerTest, ReducedRegionRefusesWhatItCannotHold) {
  UniqueRgn region(gdi::CreateRectRgn(0, 0, 1000, 10));
  EXPECT_EQ(ReducedRegion(region.get(), 1 << 22, {0, 0}), nullptr);
  EXPECT_EQ(ReducedRegion(region.get(), 1, {std::numeric_limits<std::int32_t>::max() - 10, 0}),
            nullptr);
  EXPECT_EQ(ReducedRegion(region.get(), 0, {0, 0}), nullptr);
  EXPECT_EQ(ReducedRegion(nullptr, 1, {0, 0}), nullptr);
  UniqueRgn edge(ReducedRegion(region.get(), 1 << 21, {0, 0}));  // 1000 * 2^21 still fits
  ASSERT_NE(edge, nullptr);
  TRect box{};
  gdi::GetRgnBox(edge.get(), &box);
  EXPECT_EQ(box, (TRect{0, 0, 1000 * (1 << 21) - 1, 10 * (1 << 21) - 1}));
}

// Bands as tall as the whole 32-bit range reduce like any other (their height takes 64 bits).
TEST_F(OutlineTracerTest, ReducingRegionsThatSpanTheWholeRange) {
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min(),
                         hi = std::numeric_limits<std::int32_t>::max();
  const TRect cases[] = {{lo, lo, hi, hi}, {0, lo, 10, hi}, {lo, 5, hi, 9}};
  for (const TRect& r : cases) {
    UniqueRgn region(gdi::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom));
    UniqueRgn reduced(ReducedRegion(region.get(), 1, {0, 0}));
    TRect box{};
    gdi::GetRgnBox(reduced.get(), &box);
    EXPECT_EQ(box, (TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1}));
    const TPath outline = RegionToTPath(region.get(), true);
    gdi::GetRgnBox(region.get(), &box);
    EXPECT_EQ(box, (TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1}));
    EXPECT_EQ(outline.Points.size(), 4u);
  }
}

}  // namespace
}  // namespace glintrail
