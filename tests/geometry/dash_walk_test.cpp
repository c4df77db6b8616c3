// The dash walk drawn only where the surface is, and the pixel sets that erase it, held against
// the literal walk: every segment stepped pixel by pixel through LineDDA.
#include <gtest/gtest.h>

#include <random>

#include "glintrail/geometry/uGLRoutines.h"
#include "support/literal_walk.h"
#include "support/live_objects.h"
#include "support/printers.h"
#include "support/region_model.h"

namespace glintrail {
namespace {

using testing::LiteralWalk;
using testing::PixelSet;

// Random closed figures: straight and slanted segments, some far off a 60 x 40 surface (or one
// of the size given).
TPath RandomPath(std::mt19937& rng, int width = 60, int height = 60) {
  std::uniform_int_distribution<int> nearX(-20, width + 20), nearY(-20, height + 20),
      far(-400000, 400000), coin(0, 5);
  TPath path;
  const int figures = 1 + int(rng() % 3);
  for (int f = 0; f < figures; ++f) {
    const int points = 2 + int(rng() % 5);
    TPoint p{nearX(rng), nearY(rng)};
    for (int k = 0; k < points; ++k) {
      path.Points.push_back(p);
      path.Types.push_back(k == 0 ? PT_MOVETO : PT_LINETO);
      switch (coin(rng)) {
        case 0:
          p.X = nearX(rng);  // horizontal
          break;
        case 1:
          p.Y = nearY(rng);  // vertical
          break;
        case 2:
          p = {far(rng), nearY(rng)};  // long and shallow, mostly off the surface
          break;
        default:
          p = {nearX(rng), nearY(rng)};
      }
    }
    path.Types.back() |= PT_CLOSEFIGURE;
  }
  return path;
}

class DashWalkTest : public testing::LiveObjectsTest {
 protected:
  void SetUp() override {
    LiveObjectsTest::SetUp();
    DotsPhase = 0;
  }
};

// A step drawn on a white bitmap, read back: the untouched (white) pixels are those the literal
// walk leaves too, so the bitmap is compared where the walk wrote and must stay white elsewhere.
void ExpectStepMatchesLiteralWalk(const TPath& path, std::int32_t w, std::int32_t h,
                                  TLinesPattern pattern, const TLinePatternArray& entries) {
  vcl::TBitmap bitmap;
  bitmap.SetSize(w, h);
  bitmap.Canvas().Brush().SetColor(clRed);
  bitmap.Canvas().FillRect({0, 0, w, h});
  const std::int32_t start = DotsPhase <= 0 ? 15 : DotsPhase;
  DrawAnimatedPolygon(bitmap.Canvas(), path, pattern);
  LiteralWalk walk(w, h);
  walk.Run(path, start, entries);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      const TColor want = walk.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
      ASSERT_EQ(bitmap.Canvas().Pixels(x, y), want == LiteralWalk::kUntouched ? clRed : want)
          << "pixel (" << x << ", " << y << ") of " << TPathToString(path);
    }
}

TEST_F(DashWalkTest, AStepDrawsWhatTheLiteralWalkDrawsAndMovesThePhaseOnce) {
  std::mt19937 rng(81);
  for (int round = 0; round < 300; ++round) {
    const TPath path = RandomPath(rng);
    const std::int32_t before = DotsPhase;
    ExpectStepMatchesLiteralWalk(path, 60, 40, TLinesPattern::DotDash, lpDotDash);
    EXPECT_EQ(DotsPhase, (before <= 0 ? 15 : before) - 1);
  }
}

TEST_F(DashWalkTest, HugeZoomedOutlinesAreDrawnOnlyWhereTheSurfaceIs) {
  // Traced selections zoomed far beyond the surface, shifted so that their edges cross it.
  const struct {
    TRect selection;
    std::int32_t zoom;
    TPoint start;
  } cases[] = {
      {{0, 0, 30, 20}, 100000, {0, 0}},
      {{0, 0, 30, 20}, 100000, {-2999990, -1999990}},  // the far corner on the surface
      {{3, 1, 9, 7}, 2000, {-5000, 7}},
      {{-4, -4, 4, 4}, 3, {30, 20}},
      {{0, 0, 1000, 1000}, -2, {-100, -50}},
  };
  for (const auto& c : cases) {
    gdi::UniqueRgn region(gdi::CreateRectRgn(c.selection.Left, c.selection.Top, c.selection.Right,
                                             c.selection.Bottom));
    gdi::UniqueRgn zoomed(TransformRegion(region.get(), c.zoom, c.start));
    const TPath path = RegionToTPath(zoomed.get(), c.zoom >= 0);
    ExpectStepMatchesLiteralWalk(path, 60, 40, TLinesPattern::Dash_4px, lpDash_4px);
  }
}

TEST_F(DashWalkTest, TheEraseSetIsExactlyWhatTheWalkSetsOnTheClip) {
  std::mt19937 rng(82);
  for (int round = 0; round < 400; ++round) {
    const TPath path = RandomPath(rng);
    LiteralWalk walk(60, 40);
    walk.Run(path, 15, lpDash_4px);
    gdi::UniqueRgn set(OutlineDashRegion(path, {0, 0, 60, 40}));
    ASSERT_EQ(testing::PixelsOf(set.get(), walk.Touched()), walk.Touched()) << TPathToString(path);
    EXPECT_TRUE(testing::IsCanonicalBanding(testing::RectsOf(set.get())));
  }
}

TEST_F(DashWalkTest, ARegionsOutlinePixelsAreTheDashPixelsOfItsTrace) {
  std::mt19937 rng(83);
  std::uniform_int_distribution<int> offset(-12, 12);
  for (int round = 0; round < 600; ++round) {
    PixelSet shape(0, 0, 48, 32);
    testing::PaintRandomShapes(shape, rng);
    gdi::UniqueRgn region(testing::RegionOf(shape));
    const TRect clip{offset(rng), offset(rng), 30 + offset(rng), 20 + offset(rng)};
    gdi::UniqueRgn fromPath(OutlineDashRegion(RegionToTPath(region.get(), false), clip));
    gdi::UniqueRgn fromBands(RegionOutlinePixels(region.get(), clip));
    ASSERT_TRUE(gdi::EqualRgn(fromPath.get(), fromBands.get()))
        << "round " << round << ": " << ::testing::PrintToString(testing::RectsOf(region.get()));
    EXPECT_TRUE(testing::IsCanonicalBanding(testing::RectsOf(fromBands.get())));
  }
}

// Traced outlines (closed figures of straight sides) wholly on the surface, crossing its edges
// and beside figures of other forms: the pixels the literal walk sets, the area marked changed
// exactly their box, and the pattern carried on from figure to figure.
TEST_F(DashWalkTest, TracedFiguresAreDrawnAsTheLiteralWalkDrawsThem) {
  std::mt19937 rng(85);
  std::uniform_int_distribution<int> offset(-8, 8);
  constexpr std::int32_t w = 48, h = 32;
  for (int round = 0; round < 400; ++round) {
    PixelSet shape(0, 0, 40, 28);
    testing::PaintRandomShapes(shape, rng);
    gdi::UniqueRgn region(testing::RegionOf(shape));
    // Mostly on the surface; every fourth round moved so that some figures cross its edges.
    if (round % 4 == 0) gdi::OffsetRgn(region.get(), offset(rng) * 2, offset(rng) * 2);
    TPath path = RegionToTPath(region.get(), false);
    if (round % 5 == 0) {  // a slanted figure and an open one among them
      const TPath extra = RandomPath(rng, w, h);
      path.Points.insert(path.Points.begin(), extra.Points.begin(), extra.Points.end());
      path.Types.insert(path.Types.begin(), extra.Types.begin(), extra.Types.end());
      path.Types[extra.Types.size() - 1] &= ~PT_CLOSEFIGURE;
    }
    ExpectStepMatchesLiteralWalk(path, w, h, TLinesPattern::Dash_4px, lpDash_4px);

    vcl::TBitmap bitmap;
    bitmap.SetSize(w, h);
    gdi::Surface& surface = *bitmap.Canvas().Handle()->Target();
    surface.TakeChanged();
    const std::int32_t start = DotsPhase <= 0 ? 15 : DotsPhase;
    DrawAnimatedPolygon(bitmap.Canvas(), path, TLinesPattern::Dash_4px);
    LiteralWalk walk(w, h);
    walk.Run(path, start, lpDash_4px);
    TRect box{w, h, 0, 0};
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x)
        if (walk.pixels[std::size_t(y) * w + std::size_t(x)] != LiteralWalk::kUntouched)
          box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                 std::max(box.Bottom, y + 1)};
    const TRect changed = surface.TakeChanged();
    if (box.Left < box.Right)
      EXPECT_EQ(changed, box) << "round " << round << ": " << TPathToString(path);
    else
      EXPECT_GE(changed.Left, changed.Right) << "round " << round;
  }
}

// Steps drawn with the caller's memory against the literal walk and against steps drawn without
// it: the same pixels, the same area marked changed, the pen left at the same place. Paths come
// once, twice or three times or more in a row (walked; the plan made, in strips of rows on a
// surface of many strips; drawn from the plan).
TEST_F(DashWalkTest, StepsDrawnWithKeptMemoryAreTheStepsDrawnWithout) {
  std::mt19937 rng(84);
  TDashStrips strips;
  vcl::TBitmap kept, plain;
  std::int32_t w = 2000, h = 160;  // 8,000-byte rows: strips of 16 rows
  const auto resize = [&] {
    for (vcl::TBitmap* b : {&kept, &plain}) {
      b->SetSize(w, h);
      b->Canvas().Brush().SetColor(clRed);
      b->Canvas().FillRect({0, 0, w, h});
    }
  };
  resize();
  std::vector<TColor> expected(std::size_t(w) * std::size_t(h), clRed);
  const std::pair<TLinesPattern, const TLinePatternArray*> patterns[] = {
      {TLinesPattern::Dot, &lpDot},
      {TLinesPattern::Dash_4px, &lpDash_4px},
      {TLinesPattern::Dash_8px, &lpDash_8px}};
  TPath path = RandomPath(rng, w, h);
  for (int round = 0; round < 120; ++round) {
    if (round % 17 == 16) {  // another size: the kept plan no longer fits
      w = w == 2000 ? 1900 : 2000;
      h = h == 160 ? 170 : 160;
      resize();
      expected.assign(std::size_t(w) * std::size_t(h), clRed);
    }
    if (rng() % 3 == 0) path = RandomPath(rng, w, h);
    const auto& [pattern, entries] = patterns[rng() % 3];
    const bool clipped = round % 11 == 5;  // a clipped canvas is walked as before
    gdi::UniqueRgn clip(gdi::CreateRectRgn(0, 0, w, h));
    if (clipped) gdi::SelectClipRgn(kept.Canvas().Handle(), clip.get());
    const std::int32_t phase = DotsPhase;
    const std::int32_t start = phase <= 0 ? 15 : phase;
    DrawAnimatedPolygon(kept.Canvas(), path, pattern, strips);
    DotsPhase = phase;
    DrawAnimatedPolygon(plain.Canvas(), path, pattern);
    if (clipped) gdi::SelectClipRgn(kept.Canvas().Handle(), nullptr);

    LiteralWalk walk(w, h);
    walk.Run(path, start, *entries);
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (walk.pixels[i] != LiteralWalk::kUntouched) expected[i] = walk.pixels[i];
    gdi::Surface& a = *kept.Canvas().Handle()->Target();
    gdi::Surface& b = *plain.Canvas().Handle()->Target();
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        const gdi::Pixel want = gdi::ColorToPixel(expected[std::size_t(y) * std::size_t(w) + x]);
        ASSERT_EQ(a.At(x, y), want)
            << "round " << round << " (" << x << ", " << y << ") of " << TPathToString(path);
        ASSERT_EQ(b.At(x, y), want);
      }
    EXPECT_EQ(a.TakeChanged(), b.TakeChanged()) << "round " << round;
    EXPECT_EQ(kept.Canvas().PenPos(), plain.Canvas().PenPos()) << "round " << round;
  }
}

}  // namespace
}  // namespace glintrail
