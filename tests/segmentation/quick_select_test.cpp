/*
 * Checks selection by brush stroke at two levels: the pixel runs a stroke is turned into, and the
 * object mask a TQuickSelect holds after strokes are added. StrokePixels works out by brute force
 * which pixels a stroke covers. It is the yardstick both for the runs and for the rule that
 * stroked pixels keep the side they were given. The other tests add strokes to synthetic pictures
 * and compare the mask with the known matte, with a second selector, or with a count of selected
 * pixels.
 */
#include "glintrail/segmentation/quick_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "glintrail/segmentation/quick_select_p.h"
#include "support/synthetic_scenes.h"

namespace glintrail {
namespace {

using testing::DiscMatte;
using testing::MakePicture;
using testing::MakeScene;
using testing::Scene;

// The stroke's pixels by brute force: within the radius of the polyline (or of the one point).
std::vector<std::uint8_t> StrokePixels(const TBrushStroke& stroke, std::int32_t w, std::int32_t h) {
  std::vector<std::uint8_t> in(std::size_t(w) * std::size_t(h), 0);
  // This has to come before the loops: with no points, size() - 1 would wrap round and
  // stroke.points[0] would not exist. A negative radius gives an empty mask, while radius 0 still
  // covers the point's own pixel.
  if (stroke.points.empty() || stroke.radius < 0) return in;
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      double best = 1e300;
      // One point still gets one pass: size() - 1 is 0, the maximum makes it 1, and the min below
      // picks points[0] again as the end, giving a segment of no length.
      for (std::size_t i = 0; i < std::max<std::size_t>(1, stroke.points.size() - 1); ++i) {
        const TPoint a = stroke.points[i];
        const TPoint b = stroke.points[std::min(i + 1, stroke.points.size() - 1)];
        const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
        // The nearest place on the segment, as a fraction from a to b; clamping gives round ends.
        // For (5,5) to (50,30), pixel (0,0) gives -350 / 2650, clamped to 0, so its distance is
        // measured to (5,5). Repeated points make l2 zero, which must not be divided by.
        const double t = l2 == 0 ? 0 : std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / l2, 0.0, 1.0);
        best = std::min(best, std::hypot(x - a.X - t * dx, y - a.Y - t * dy));
      }
      // The small allowance keeps pixels lying exactly on the radius in, whatever the rounding.
      // With radius 5 at (20,20), pixel (23,24) is at distance 5 and counts.
      in[std::size_t(y) * std::size_t(w) + std::size_t(x)] = best <= stroke.radius + 1e-9;
    }
  return in;
}

TEST(QuickSelect, StrokesCoverThePixelsWithinTheirRadius) {
  const std::int32_t w = 60, h = 40;
  const TBrushStroke strokes[] = {
      {{{20, 20}}, 0, true},                              // one pixel
      {{{20, 20}}, 5, true},                              // a dot
      {{{5, 5}, {50, 30}}, 3, true},                      // slanted
      {{{10, 30}, {10, 5}, {45, 5}, {50, 35}}, 4, true},  // turning
      {{{-10, -10}, {8, 12}}, 6, false},                  // from off the picture
      {{{30, 10}, {30, 10}, {31, 10}}, 2, true},          // repeated points
      {{{58, 38}, {70, 50}}, 7, true},                    // over a corner
  };
  for (const auto& stroke : strokes) {
    SCOPED_TRACE(::testing::Message()
                 << stroke.points.size() << " points, radius " << stroke.radius);
    std::vector<std::uint8_t> runs(std::size_t(w) * std::size_t(h), 0);
    for (const auto& run : detail::StrokeRuns(stroke, w, h)) {
      // Runs are half open, from x0 up to but not including x1, never empty, and already cut to
      // the picture's width.
      ASSERT_LT(run.x0, run.x1);
      ASSERT_GE(run.x0, 0);
      ASSERT_LE(run.x1, w);
      for (std::int32_t x = run.x0; x < run.x1; ++x) {
        auto& pixel = runs[std::size_t(run.y) * std::size_t(w) + std::size_t(x)];
        // A pixel may belong to one run only, even where the polyline turns back or repeats a
        // point. The comparison after the loop would not notice a pixel written twice.
        ASSERT_EQ(pixel, 0) << "runs overlap at " << x << ", " << run.y;
        pixel = 1;
      }
    }
    EXPECT_EQ(runs, StrokePixels(stroke, w, h));
  }
  EXPECT_TRUE(detail::StrokeRuns({{}, 5, true}, w, h).empty());
  EXPECT_TRUE(detail::StrokeRuns({{{5, 5}}, -1, true}, w, h).empty());
  // The rightmost point is at x = -5, so with radius 4 the stroke reaches only x = -1 and misses
  // the picture.
  EXPECT_TRUE(detail::StrokeRuns({{{-20, -20}, {-5, -30}}, 4, true}, w, h).empty());
}

std::size_t Selected(const std::vector<std::uint8_t>& mask) {
  return std::size_t(
      std::count_if(mask.begin(), mask.end(), [](std::uint8_t m) { return m != 0; }));
}

TEST(QuickSelect, FindsTexturedObjectsFromOneStroke) {
  // Objects of three noisy colours on backgrounds of three others; ordinary sizes pass through
  // the coarse levels, the smaller one is cut whole.
  double sum = 0;
  int scenes = 0;
  for (const auto& [w, h] : {std::pair{320, 240}, std::pair{640, 480}})
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      const Scene scene = MakeScene(w, h, seed, false);
      TQuickSelect quick(scene.picture.pixels.data(), w, h, w);
      ASSERT_TRUE(quick.AddStroke({scene.stroke, scene.brush, true}));
      const double iou = testing::IntersectionOverUnion(scene, quick.Mask());
      // Each scene has its own floor, and the mean over the six has a stricter one: if one scene
      // scores just 0.95, the other five must average at least 0.974.
      EXPECT_GE(iou, 0.95) << w << "x" << h << " seed " << seed;
      sum += iou;
      ++scenes;
    }
  EXPECT_GE(sum / scenes, 0.97);
}

TEST(QuickSelect, StrokesAreRespectedExactly) {
  // A background stroke across the object and an object stroke out over the background: every
  // stroked pixel lands on its side, the last stroke winning where they cross.
  const std::int32_t w = 400, h = 300;
  const Scene scene = MakeScene(w, h, 4, false);
  TQuickSelect quick(scene.picture.pixels.data(), w, h, w);
  const TBrushStroke object{scene.stroke, scene.brush, true};
  // This runs from (0,150) to (399,170), and the next stroke from (200,0) to (210,299), so they
  // cross near (205,160). Pixels there must be background after the second stroke and object after
  // the third.
  const TBrushStroke across{{{0, h / 2}, {w - 1, h / 2 + 20}}, 3, false};
  const TBrushStroke out{{{w / 2, 0}, {w / 2 + 10, h - 1}}, 2, true};
  // The side each pixel was last given: 1 object, -1 background, 0 never stroked. Pixels at 0 are
  // not checked, since the cut is free to label them.
  std::vector<std::int8_t> side(std::size_t(w) * std::size_t(h), 0);
  for (const auto* stroke : {&object, &across, &out}) {
    ASSERT_TRUE(quick.AddStroke(*stroke));
    const auto pixels = StrokePixels(*stroke, w, h);
    for (std::size_t i = 0; i < side.size(); ++i)
      if (pixels[i] != 0) side[i] = stroke->object ? 1 : -1;
    // The mask is checked after every stroke, not just the last, so a pixel fixed by an earlier
    // stroke must also hold through the later cuts.
    const auto& mask = quick.Mask();
    for (std::size_t i = 0; i < side.size(); ++i)
      if (side[i] != 0) {
        ASSERT_EQ(mask[i] != 0, side[i] > 0) << "pixel " << i % w << ", " << i / w;
      }
  }
}

TEST(QuickSelect, CoarseToFineCutsAsTheFullPictureWhereEdgesAreSharp) {
  // Each pixel all object or all background (no pixel straddles the edge), a little noise: the
  // coarse levels must lead the finer ones' bands onto the very cut the full picture gives.
  struct Case {
    std::int32_t w, h;
    double noise;
  };
  for (const Case c : {Case{600, 450, 0}, Case{640, 480, 3}, Case{1000, 300, 6}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " noise " << c.noise);
    // For 600x450 this gives centre (240,225) and radius 135. The sine term below then moves the
    // outline by up to about 4 pixels, so it is not a plain circle.
    const double cx = c.w * 0.4, cy = c.h * 0.5, r = c.h * 0.3;
    const auto sharp = [=](double x, double y) {
      return std::hypot(x - cx, y - cy) + 0.3 * std::sin(x / 7) * r / 10 < r ? 1.0 : 0.0;
    };
    const auto picture = MakePicture(c.w, c.h, sharp, {200, 80, 40}, {40, 90, 170}, 0, c.noise, 3);
    const TBrushStroke stroke{{{std::int32_t(cx - r / 2), std::int32_t(cy)},
                               {std::int32_t(cx + r / 2), std::int32_t(cy)}},
                              4,
                              true};
    TQuickSelect pyramid(picture.pixels.data(), c.w, c.h, c.w);
    TQuickSelect full(picture.pixels.data(), c.w, c.h, c.w);
    // The two selectors differ in this setting alone, so it must be set before the stroke is added
    // for the comparison to mean anything.
    full.SetCoarseToFine(false);
    ASSERT_TRUE(pyramid.AddStroke(stroke));
    ASSERT_TRUE(full.AddStroke(stroke));
    std::size_t differ = 0, truth = 0;
    for (std::size_t i = 0; i < full.Mask().size(); ++i) {
      differ += pyramid.Mask()[i] != full.Mask()[i];
      // The first count compares the two masks byte by byte, the second compares the full cut with
      // the matte. Both must be zero, as two equal masks could still share the same mistake.
      truth += (full.Mask()[i] != 0) != (picture.matte[i] != 0);
    }
    EXPECT_EQ(differ, 0u) << "pixels labelled otherwise";
    EXPECT_EQ(truth, 0u) << "pixels off the object";
  }
}

TEST(QuickSelect, ACopyGoesOnFromTheSameStrokesOnItsOwn) {
  const Scene scene = MakeScene(320, 240, 5, true);
  TQuickSelect quick(scene.picture.pixels.data(), 320, 240, 320);
  ASSERT_TRUE(quick.AddStroke({scene.stroke, scene.brush, true}));
  // Held by value, so that the later checks compare with the mask as it was before either selector
  // got the background stroke.
  const std::vector<std::uint8_t> first = quick.Mask();
  TQuickSelect copy(quick);
  EXPECT_EQ(copy.Mask(), first);
  const TBrushStroke background{scene.backgroundStroke, scene.brush, false};
  ASSERT_TRUE(copy.AddStroke(background));
  EXPECT_EQ(quick.Mask(), first) << "the original keeps its result";
  ASSERT_TRUE(quick.AddStroke(background));
  EXPECT_EQ(quick.Mask(), copy.Mask()) << "the same strokes, the same object";
  // Assigning a fresh selector over a used one must drop its result along with its strokes.
  quick = TQuickSelect(scene.picture.pixels.data(), 320, 240, 320);
  EXPECT_EQ(Selected(quick.Mask()), 0u);
}

TEST(QuickSelect, EdgeCases) {
  const std::int32_t w = 90, h = 70;
  const std::vector<std::uint32_t> flat(std::size_t(w) * h, 0xff336699u);
  const std::size_t all = std::size_t(w) * h;
  {
    // One colour: nothing tells object from background but the cut's length: all of it.
    TQuickSelect quick(flat.data(), w, h, w);
    ASSERT_TRUE(quick.AddStroke({{{40, 30}}, 3, true}));
    EXPECT_EQ(Selected(quick.Mask()), all);
  }
  {
    TQuickSelect quick(flat.data(), w, h, w);
    EXPECT_FALSE(quick.AddStroke({{}, 3, true})) << "no points";
    EXPECT_FALSE(quick.AddStroke({{{10, 10}}, -2, true})) << "negative radius";
    EXPECT_FALSE(quick.AddStroke({{{-30, -30}, {-10, -40}}, 5, true})) << "off the picture";
    // Refused strokes leave no trace. The same selector goes on through the rest of this block, so
    // the order of the calls matters.
    EXPECT_EQ(Selected(quick.Mask()), 0u);
    EXPECT_TRUE(quick.AddStroke({{{10, 10}}, 2, false})) << "background alone";
    EXPECT_EQ(Selected(quick.Mask()), 0u);
    // Covering everything, one side then the other.
    EXPECT_TRUE(quick.AddStroke({{{0, 0}, {w, h}}, 200, true}));
    // Radius 200 exceeds the picture's diagonal of about 114, so every pixel is stroked. The new
    // stroke also overrides the background dot put at (10,10) before.
    EXPECT_EQ(Selected(quick.Mask()), all);
    EXPECT_TRUE(quick.AddStroke({{{0, 0}, {w, h}}, 200, false}));
    EXPECT_EQ(Selected(quick.Mask()), 0u);
    // Without this the full background stroke would still hold every pixel outside the new dot,
    // and the count below could not reach the whole picture.
    quick.Clear();
    EXPECT_TRUE(quick.AddStroke({{{5, 5}}, 1, true}));
    EXPECT_EQ(Selected(quick.Mask()), all);
  }
  {
    // One pixel, one row.
    const std::uint32_t one = 0xff000000u;
    TQuickSelect dot(&one, 1, 1, 1);
    EXPECT_TRUE(dot.AddStroke({{{0, 0}}, 0, true}));
    // Selected pixels are stored as 255, not 1; the other checks here only ask for nonzero.
    EXPECT_EQ(dot.Mask(), std::vector<std::uint8_t>{255});
    TQuickSelect row(flat.data(), w, 1, w);
    EXPECT_TRUE(row.AddStroke({{{3, 0}}, 1, true}));
    EXPECT_EQ(Selected(row.Mask()), std::size_t(w));
  }
  // The constructor refuses missing pixels, an empty width, and a row step smaller than the width.
  EXPECT_THROW(TQuickSelect(nullptr, 5, 5, 5), std::invalid_argument);
  EXPECT_THROW(TQuickSelect(flat.data(), 0, 5, 5), std::invalid_argument);
  EXPECT_THROW(TQuickSelect(flat.data(), 5, 5, 4), std::invalid_argument);
}

}  // namespace
}  // namespace glintrail
