/*
 * Checks the animated dashed outline by drawing it on a small bitmap and reading the pixels back
 * in the order the line walk visits them. Step draws once and returns black or not for each walked
 * pixel, and StartOf finds which of the sixteen pattern entries the first pixel took. The phase is
 * the global DotsPhase, which carries over from draw to draw, so SetUp resets it and the expected
 * values depend on how many draws came before.
 */
#include <gtest/gtest.h>

#include <optional>

#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/platform/vcl/backend.h"
#include "support/live_objects.h"
#include "support/printers.h"

namespace glintrail {
namespace {

using testing::Path;

// The pixels one call visits, in order, for a path of closed figures.
std::vector<TPoint> WalkOrder(const TPath& path) {
  std::vector<TPoint> order;
  auto add = [](std::int32_t x, std::int32_t y, void* d) {
    static_cast<std::vector<TPoint>*>(d)->push_back({x, y});
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.Points.size(); ++i) {
    if (path.Types[i] == PT_MOVETO) start = i;
    // The mask drops the close flag, so a point of type 3 gets its own line here and the closing
    // line below. LineDDA leaves out each line's end point, so a corner is visited once, by the
    // line that starts there.
    if ((path.Types[i] & ~PT_CLOSEFIGURE) == PT_LINETO)
      gdi::LineDDA(path.Points[i - 1].X, path.Points[i - 1].Y, path.Points[i].X, path.Points[i].Y,
                   add, &order);
    if (path.Types[i] & PT_CLOSEFIGURE)
      gdi::LineDDA(path.Points[i].X, path.Points[i].Y, path.Points[start].X, path.Points[start].Y,
                   add, &order);
  }
  return order;
}

class AnimationTest : public testing::LiveObjectsTest {
 protected:
  void SetUp() override {
    LiveObjectsTest::SetUp();
    DotsPhase = 0;  // as at process start
    owned.emplace();
    owned->SetSize(40, 20);
  }
  void TearDown() override {
    // The bitmap goes before the base class's TearDown, not later with the fixture's members.
    owned.reset();
    LiveObjectsTest::TearDown();
  }
  // Draws one step and reads the colours back along the walk.
  std::vector<bool> Step(const TPath& path, TLinesPattern pattern) {
    DrawAnimatedPolygon(bitmap.Canvas(), path, pattern);
    std::vector<bool> black;
    for (const TPoint& p : WalkOrder(path))
      black.push_back(bitmap.Canvas().Pixels(p.X, p.Y) == clBlack);
    return black;
  }
  // The start value that explains the colours, or -1.
  static int StartOf(const std::vector<bool>& black, const TLinePatternArray& pattern) {
    // The lowest matching start wins, so a pattern that repeats within its sixteen entries would
    // not tell all starts apart.
    for (int s = 0; s < 16; ++s) {
      bool all = true;
      for (std::size_t k = 0; k < black.size(); ++k)
        all = all && black[k] == (pattern[(s + k) % 16] == 1);
      if (all) return s;
    }
    return -1;
  }

  std::optional<vcl::TBitmap> owned;
  vcl::TBitmap& bitmap = *owned;  // valid from SetUp to TearDown
  const TPath rect = Path({{0, 0}, {10, 0}, {10, 5}, {0, 5}}, {6, 2, 2, 3});
};

TEST_F(AnimationTest, FirstCallsStartAtFifteenThenFourteen) {
  // Starting at 15, pixel 0 takes entry 15 and pixels 1 to 4 take entries 0 to 3, since (15 + 1) %
  // 16 is 0. The second call starts at 14, which moves the same dash one pixel further along.
  const std::vector<bool> first = Step(rect, TLinesPattern::Dash_4px);
  ASSERT_EQ(first.size(), 30u);  // 10 + 5 + 10 + 5, each pixel once
  EXPECT_FALSE(first[0]);
  for (int k = 1; k <= 4; ++k)
    EXPECT_TRUE(first[k]) << k;
  for (int k = 5; k <= 8; ++k)
    EXPECT_FALSE(first[k]) << k;
  for (int k = 9; k <= 12; ++k)
    EXPECT_TRUE(first[k]) << k;
  const std::vector<bool> second = Step(rect, TLinesPattern::Dash_4px);
  EXPECT_FALSE(second[0]);
  EXPECT_FALSE(second[1]);
  for (int k = 2; k <= 5; ++k)
    EXPECT_TRUE(second[k]) << k;
}

TEST_F(AnimationTest, SixteenCallsRunThroughFifteenStartValues) {
  std::vector<int> starts;
  for (int i = 0; i < 16; ++i)
    starts.push_back(StartOf(Step(rect, TLinesPattern::Dash_8px), lpDash_8px));
  // The start drops by one a call and goes from 1 back to 15, so entry 0 is never a start and the
  // cycle is fifteen calls long.
  EXPECT_EQ(starts, (std::vector<int>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15}));
}

TEST_F(AnimationTest, EveryPatternIsDrawnAsItsSixteenEntries) {
  const std::pair<TLinesPattern, const TLinePatternArray*> patterns[] = {
      {TLinesPattern::Dot, &lpDot},
      {TLinesPattern::DotDash, &lpDotDash},
      {TLinesPattern::Dash_2px, &lpDash_2px},
      {TLinesPattern::Dash_4px, &lpDash_4px},
      {TLinesPattern::Dash_8px, &lpDash_8px}};
  // The phase is shared by the patterns, so each one starts an entry lower than the one before: 15
  // down to 11.
  std::size_t start = 15;
  for (const auto& [pattern, entries] : patterns) {
    const std::vector<bool> black = Step(rect, pattern);
    for (std::size_t k = 0; k < black.size(); ++k)
      EXPECT_EQ(black[k], (*entries)[(start + k) % 16] == 1) << "start " << start << " pixel " << k;
    --start;
  }
}

TEST_F(AnimationTest, ThePatternRunsOnFromOneFigureIntoTheNext) {
  const TPath two = Path({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {20, 0}, {30, 0}, {30, 5}, {20, 5}},
                         {6, 2, 2, 3, 6, 2, 2, 3});
  // Each figure has 30 pixels. Pixel 30, the first of the second figure, must take entry (15 + 30)
  // % 16 = 13; a restart would give it 15.
  const std::vector<bool> black = Step(two, TLinesPattern::Dash_8px);
  ASSERT_EQ(black.size(), 60u);
  EXPECT_EQ(StartOf(black, lpDash_8px), 15);  // one start explains all 60 pixels
}

TEST_F(AnimationTest, ReversedFiguresCrawlTheOtherWay) {
  TPath reversed = rect;
  ReverseTPathArray(reversed);
  for (const TPath* path :
       {static_cast<const TPath*>(&rect), static_cast<const TPath*>(&reversed)}) {
    DrawAnimatedPolygon(bitmap.Canvas(), *path, TLinesPattern::Dash_4px);
    std::vector<TColor> before;
    for (int x = 0; x < 12; ++x)
      before.push_back(bitmap.Canvas().Pixels(x, 0));
    DrawAnimatedPolygon(bitmap.Canvas(), *path, TLinesPattern::Dash_4px);
    // With the start one lower, a pixel takes the entry its predecessor in the walk had, so the
    // dashes move along the walk. Four draws use starts 15 to 12 and stay clear of the jump from 1
    // to 15. The columns compared keep x - shift within the top edge and the twelve colours read.
    const int shift = path == &rect ? 1 : -1;  // along the top edge: right, then left
    for (int x = 2; x < 9; ++x)
      EXPECT_EQ(bitmap.Canvas().Pixels(x, 0), before[std::size_t(x - shift)])
          << "x " << x << " shift " << shift;
  }
}

TEST_F(AnimationTest, EmptyPathsStepThePhaseAndCurvesAskForAMessage) {
  DrawAnimatedPolygon(bitmap.Canvas(), TPath{}, TLinesPattern::Dot);
  // The first draw moves the phase from 0 to 14 even with no points to draw.
  EXPECT_EQ(DotsPhase, 14);
  vcl::TheHeadlessBackend().ClearMessages();
  const TPath curve = Path({{0, 0}, {5, 5}, {6, 6}, {7, 0}}, {6, 4, 4, 4});
  DrawAnimatedPolygon(bitmap.Canvas(), curve, TLinesPattern::Dot);
  // One message comes from each point of type 4, not one from the curve as a whole.
  EXPECT_EQ(vcl::TheHeadlessBackend().Messages(),
            (std::vector<std::string>{"PT_BEZIERTO", "PT_BEZIERTO", "PT_BEZIERTO"}));
  EXPECT_EQ(bitmap.Canvas().Pixels(5, 5), clWhite);
}

TEST_F(AnimationTest, DrawPathPolygonsHandsClosedFiguresToTheContext) {
  gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
  gdi::BeginPath(dc.get());
  // The last two points form a figure without a close flag, and the path read back holds only the
  // closed square.
  const TPath path = Path({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {9, 9}, {12, 9}}, {6, 2, 2, 3, 6, 2});
  DrawPathPolygons(dc.get(), path);
  gdi::EndPath(dc.get());
  EXPECT_EQ(ExtractPathData(dc.get()), Path({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {6, 2, 2, 3}));
}

}  // namespace
}  // namespace glintrail
