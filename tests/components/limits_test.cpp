// Calls at the edges of 32-bit arithmetic: each gives a sound result (clamped, or refused with
// the call's error result) and no undefined behaviour; the sanitizer build runs them too.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "glintrail/geometry/coverage.h"
#include "support/selection_fixture.h"
#include "support/surfaces.h"

namespace glintrail {
namespace {

using testing::Canvas;

class LimitsTest : public testing::SelectionFixture {};

TEST_F(LimitsTest, ExtremeArgumentsGiveSoundResults) {
  const struct {
    const char* call;
    std::function<void()> check;
  } cases[] = {
      {"GenerateMask of bounds 4e9 wide",
       [] {
         gdi::UniqueRgn bounds(gdi::CreateRectRgn(-2000000000, 0, 2000000000, 1));
         gdi::UniqueRgn rgn(gdi::CreateRectRgn(0, 0, 1, 1));
         EXPECT_EQ(GenerateMask(bounds.get(), rgn.get(), false), nullptr);
       }},
      {"RoundRect in a path with a corner at INT_MIN",
       [] {
         gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
         gdi::BeginPath(dc.get());
         EXPECT_TRUE(gdi::RoundRect(dc.get(), 0, 0, 100, 100, INT_MIN, INT_MIN));
         gdi::EndPath(dc.get());
         EXPECT_GT(gdi::GetPath(dc.get(), nullptr, nullptr, 0), 0);
       }},
      {"a round-rectangle outline to INT_MIN",
       [] {
         gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
         TPoint a{0, 0}, b{INT_MIN, 0};
         gdi::UniqueRgn band(
             DrawSelectionOutline(dc.get(), ssRoundRect, a, b, 0.3L, nullptr, false));
       }},
      {"OffsetRgn beyond INT_MAX",
       [] {
         gdi::UniqueRgn r(gdi::CreateRectRgn(10, 10, 20, 20));
         EXPECT_EQ(gdi::OffsetRgn(r.get(), INT_MAX - 15, 0), gdi::ERROR);
         TRect box{};
         gdi::GetRgnBox(r.get(), &box);
         EXPECT_EQ(box, (TRect{10, 10, 20, 20}));  // left as it was
         gdi::UniqueRgn other(gdi::CreateRectRgn(0, 0, 15, 15));
         EXPECT_EQ(gdi::CombineRgn(r.get(), r.get(), other.get(), gdi::RGN_OR), gdi::COMPLEXREGION);
       }},
      {"TextOut at INT_MAX",
       [] {
         Canvas c(20, 20);
         EXPECT_TRUE(gdi::TextOut(c.dc(), INT_MAX, 0, "Glint"));
         EXPECT_EQ(c.PixelsOf(clWhite).size(), 400u);  // nothing visible
       }},
      {"StretchBlt INT_MAX wide",
       [] {
         Canvas source(4, 4), target(8, 8);
         EXPECT_TRUE(
             gdi::StretchBlt(target.dc(), 0, 0, INT_MAX, 8, source.dc(), 0, 0, 4, 4, gdi::SRCCOPY));
       }},
      {"CopyRect onto (INT_MIN, 0, INT_MAX, 8)",
       [] {
         vcl::TBitmap from, to;
         from.SetSize(4, 4);
         to.SetSize(8, 8);
         to.Canvas().CopyRect({INT_MIN, 0, INT_MAX, 8}, from.Canvas(), {0, 0, 4, 4});
         EXPECT_EQ(to.Canvas().Pixels(3, 3), clWhite);
       }},
      {"fonts of extreme sizes",
       [] {
         vcl::TFont font;
         font.SetHeight(INT_MIN);
         EXPECT_GT(font.Size(), 0);
         font.SetSize(1610612736);
         EXPECT_LT(font.Height(), 0);
         for (const std::int32_t height : {INT_MIN, -70000, 70000, INT_MAX}) {
           Canvas c(10, 10);
           gdi::LOGFONT f;
           f.lfFaceName = "DejaVu Sans";
           f.lfHeight = height;
           gdi::UniqueObject<gdi::FontObject> big(gdi::CreateFontIndirect(f));
           gdi::SelectObject(c.dc(), big.get());
           gdi::TSize cell{};
           ASSERT_TRUE(gdi::GetTextExtentPoint32(c.dc(), "A", &cell));
           EXPECT_LE(cell.cy, 2 * 65535) << "the cell keeps to the size the glyphs are laid at";
           gdi::ResetSelection(c.dc(), gdi::ObjectKind::Font);
         }
       }},
      {"SetBounds at INT_MAX - 5",
       [] {
         vcl::TComponent owner(nullptr);
         auto* shape = new vcl::TShape(&owner);
         shape->SetBounds(INT_MAX - 5, 0, 10, 10);
         EXPECT_EQ(shape->BoundsRect().Right, INT_MAX);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    c.check();
  }
}

TEST_F(LimitsTest, ADragAtTheLargestZoomAndScrollingNearTheSmallestStart) {
  Drag({20, 20}, {60, 50});
  control->SetZoomFactor(INT_MAX);
  manager->MouseTracking = true;
  Press(1, 1);
  Move(30, 30);
  Release(30, 30);
  control->SetZoomFactor(INT_MIN);
  Press(1, 1);
  Move(30, 30);
  Release(30, 30);
  control->SetZoomFactor(0);
  control->DrawingBounds().SetStartPoint({INT_MIN + 3, 0});
  image->SetLeft(0);
  image->Picture().SetSize(600, 400);
  box->ScrollTo(vcl::SB_HORZ, 50);  // the start moves left past INT_MIN and wraps
  EXPECT_EQ(control->DrawingBounds().StartLeft(), INT_MAX - 46);
}

// Without drawing bounds a grow by INT_MAX fills the whole 32-bit plane, and its outline is
// reduced and drawn like any other (the reduce once took a band's height in 32 bits).
TEST_F(LimitsTest, GrowingByTheLargestReachWithoutBounds) {
  Drag({20, 20}, {60, 50});
  manager->DrawingBounds(nullptr, false);
  ASSERT_TRUE(manager->GrowSelection(INT_MAX));
  TRect box{};
  gdi::GetRgnBox(manager->GetRegion(), &box);
  EXPECT_EQ(box, (TRect{20 - INT_MAX, 20 - INT_MAX, INT_MAX, INT_MAX}));
  Tick(2);
  EXPECT_TRUE(manager->ShrinkSelection(INT_MAX));
  Tick();
}

// Without drawing bounds a soft selection's feather spreads only as far as it can leave a level,
// and what no coverage can hold is refused, the selection unchanged.
TEST_F(LimitsTest, SoftSelectionsWithoutBoundsStayWithinWhatACoverageHolds) {
  std::vector<std::uint8_t> square(100, 255);
  manager->DrawingBounds(nullptr, false);
  manager->LoadMask(square.data(), 10, 10, 10, {20, 20}, smReplace);
  ASSERT_NE(manager->GetCoverage(), nullptr);
  const TCoverage before = *manager->GetCoverage();
  // No coverage holds a square of side 60010.
  EXPECT_FALSE(manager->GrowSelection(30000));
  EXPECT_FALSE(manager->BorderSelection(30000));
  EXPECT_TRUE(*manager->GetCoverage() == before);
  // A shrink does not widen: it works on what there is.
  EXPECT_TRUE(manager->ShrinkSelection(30000));
  EXPECT_EQ(manager->GetCoverage()->Sum(), 0u);
  manager->LoadMask(square.data(), 10, 10, 10, {20, 20}, smReplace);
  // Spread over sigma 500 or 50000, ten by ten full pixels leave no level anywhere.
  for (const double radius : {1000.0, 1e5}) {
    EXPECT_TRUE(manager->FeatherSelection(radius)) << radius;
    TRect box{};
    EXPECT_EQ(gdi::GetRgnBox(manager->GetRegion(), &box), gdi::NULLREGION) << radius;
    manager->LoadMask(square.data(), 10, 10, 10, {20, 20}, smReplace);
  }
  // A feather that leaves levels is the coverage's own over the taps' whole reach.
  TCoverage wide = before;
  const auto reach = std::int32_t(FeatherWeights(8).size() / 2);
  wide.Reframe({20 - reach, 20 - reach, 30 + reach, 30 + reach});
  wide.Feather(8);
  ASSERT_TRUE(manager->FeatherSelection(8));
  const TCoverage* c = manager->GetCoverage();
  for (int y = 20 - reach; y < 30 + reach; ++y)
    for (int x = 20 - reach; x < 30 + reach; ++x)
      ASSERT_EQ(c->At(x, y), wide.At(x, y)) << x << "," << y;
  EXPECT_LT(c->Width(), 10 + 2 * reach);  // it stops where the levels do
}

// A figure with no area adds nothing to a path; a one-pixel one still adds its four points.
TEST_F(LimitsTest, FiguresWithoutAreaAddNoFigure) {
  gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
  const std::function<void()> figures[] = {
      [&] { gdi::Rectangle(dc.get(), 62, 13, 62, 33); },
      [&] { gdi::Ellipse(dc.get(), 10, 5, 40, 5); },
      [&] { gdi::RoundRect(dc.get(), 7, 7, 7, 30, 4, 4); },
  };
  for (const auto& figure : figures) {
    gdi::BeginPath(dc.get());
    figure();
    gdi::EndPath(dc.get());
    EXPECT_EQ(gdi::GetPath(dc.get(), nullptr, nullptr, 0), 0);
    gdi::UniqueRgn region(gdi::PathToRegion(dc.get()));
    ASSERT_NE(region, nullptr);  // an empty region, not none
    EXPECT_EQ(gdi::GetRgnBox(region.get(), nullptr), gdi::NULLREGION);
  }
  gdi::BeginPath(dc.get());
  gdi::Rectangle(dc.get(), 0, 0, 1, 1);
  gdi::EndPath(dc.get());
  EXPECT_EQ(gdi::GetPath(dc.get(), nullptr, nullptr, 0), 4);
  gdi::AbortPath(dc.get());
}

}  // namespace
}  // namespace glintrail
