// The lasso, the polygon lasso and the grow, shrink and border steps, driven through the hooked
// control's window procedure.
#include <gtest/gtest.h>

#include "support/selection_fixture.h"

namespace glintrail {
namespace {

using Rects = std::vector<TRect>;
using testing::SelectionFixture;

class SelectionToolsTest : public SelectionFixture {
 protected:
  // Remembers the control's pixels.
  void Baseline() {
    baseline_.clear();
    for (std::int32_t y = 0; y < box->ClientHeight(); ++y)
      for (std::int32_t x = 0; x < box->ClientWidth(); ++x)
        baseline_.push_back(Screen(x, y));
  }
  // The pixels of the control that differ from the baseline.
  std::vector<TPoint> Marked() {
    std::vector<TPoint> marked;
    std::size_t i = 0;
    for (std::int32_t y = 0; y < box->ClientHeight(); ++y)
      for (std::int32_t x = 0; x < box->ClientWidth(); ++x)
        if (Screen(x, y) != baseline_[i++]) marked.push_back({x, y});
    return marked;
  }
  std::vector<TColor> baseline_;
  int events_ = 0;
  // The polygon in work coordinates, under the winding rule, clipped to the 120 x 100 bounds.
  static Rects Polygon(std::vector<TPoint> work) {
    gdi::UniqueRgn region(gdi::CreatePolygonRgn(work.data(), int(work.size()), gdi::WINDING));
    gdi::UniqueRgn bounds(gdi::CreateRectRgn(0, 0, 120, 100));
    gdi::CombineRgn(region.get(), region.get(), bounds.get(), gdi::RGN_AND);
    return testing::RectsOf(region.get());
  }
  void Click(TPoint p, std::uint16_t keys = 0) {
    Move(p.X, p.Y, keys);
    Press(p.X, p.Y, keys);
    Release(p.X, p.Y, keys);
  }
};

// A five-pointed star drawn in one stroke: its middle is inside twice, so only the winding rule
// selects it; control points on the grid of every zoom below.
const std::vector<TPoint> kStar{{30, 6}, {48, 54}, {6, 24}, {54, 24}, {12, 54}};

struct ZoomCase {
  std::int32_t zoom;
  std::int32_t scale;  // control pixels per work pixel, or work pixels per control pixel below
};
const ZoomCase kZooms[] = {{-1, 2}, {0, 1}, {2, 3}};

std::vector<TPoint> ToWork(const std::vector<TPoint>& control, const ZoomCase& z) {
  std::vector<TPoint> work;
  for (const TPoint& p : control)
    work.push_back(z.zoom < 0 ? TPoint{p.X * z.scale, p.Y * z.scale}
                              : TPoint{p.X / z.scale, p.Y / z.scale});
  return work;
}

TEST_F(SelectionToolsTest, TheLassoFollowsThePointerAndSelectsItsPolygon) {
  creator->SelectionShapeType = ssLasso;
  for (const ZoomCase& z : kZooms) {
    control->SetZoomFactor(z.zoom);
    manager->LoadRegion(nullptr, {});
    Baseline();
    Press(kStar[0].X, kStar[0].Y);
    for (std::size_t i = 1; i < kStar.size(); ++i)
      Move(kStar[i].X, kStar[i].Y);
    // The open line is drawn inverted, the closing side is not drawn yet.
    const std::vector<TPoint> band = Marked();
    EXPECT_NE(Screen(39, 30), kPicture) << "on the line, zoom " << z.zoom;
    EXPECT_EQ(Screen(21, 30), kPicture) << "the closing side, zoom " << z.zoom;
    Release(kStar.back().X, kStar.back().Y);
    EXPECT_EQ(Selection(), Polygon(ToWork(kStar, z))) << "zoom " << z.zoom;
    EXPECT_FALSE(Selection().empty());
    EXPECT_TRUE(Marked().empty()) << "the band is erased, zoom " << z.zoom;
    EXPECT_GT(band.size(), 150u);
  }
}

TEST_F(SelectionToolsTest, ThePolygonLassoClosesOnTheFirstVertexOrADoubleClick) {
  creator->SelectionShapeType = ssPolygonLasso;
  for (const ZoomCase& z : kZooms) {
    control->SetZoomFactor(z.zoom);
    manager->LoadRegion(nullptr, {});
    Baseline();
    for (const TPoint& p : kStar)
      Click(p);
    EXPECT_TRUE(creator->Creating());
    EXPECT_EQ(creator->LassoVertices().size(), kStar.size());
    // The last side follows the pointer with no button held, and goes when it moves on.
    const std::size_t sides = Marked().size();
    Move(kStar[0].X + 2, kStar[0].Y + 1, 0);
    EXPECT_GT(Marked().size(), sides + 20);
    Move(kStar.back().X, kStar.back().Y, 0);
    EXPECT_EQ(Marked().size(), sides);
    Move(kStar[0].X + 2, kStar[0].Y + 1, 0);
    Click({kStar[0].X + 2, kStar[0].Y + 1});  // near enough to the first vertex
    EXPECT_FALSE(creator->Creating());
    EXPECT_EQ(Selection(), Polygon(ToWork(kStar, z))) << "zoom " << z.zoom;
    EXPECT_TRUE(Marked().empty()) << "zoom " << z.zoom;
  }
  control->SetZoomFactor(0);
  manager->LoadRegion(nullptr, {});
  const std::vector<TPoint> triangle{{10, 10}, {70, 10}, {40, 60}};
  for (const TPoint& p : triangle)
    Click(p);
  Send(vcl::WM_LBUTTONDBLCLK, 40, 60, vcl::MK_LBUTTON);
  Release(40, 60);
  EXPECT_EQ(Selection(), Polygon(triangle));
  EXPECT_FALSE(creator->Creating());
}

TEST_F(SelectionToolsTest, ThePolygonLassoTakesClicksInsideTheSelectionAndShiftAdds) {
  Drag({20, 20}, {60, 60});
  creator->SelectionShapeType = ssPolygonLasso;
  Key(vcl::VK_SHIFT, true);
  Click({80, 10}, vcl::MK_SHIFT);
  Key(vcl::VK_SHIFT, false);
  Click({40, 40});  // inside the selection: a vertex, not a drag
  EXPECT_FALSE(manager->Dragging);
  Click({100, 60});
  Key(vcl::VK_SHIFT, true);
  Click({80, 10}, vcl::MK_SHIFT);
  Key(vcl::VK_SHIFT, false);
  gdi::UniqueRgn expected(gdi::CreateRectRgn(20, 20, 60, 60));
  const std::vector<TPoint> triangle{{80, 10}, {40, 40}, {100, 60}};
  gdi::UniqueRgn piece(gdi::CreatePolygonRgn(triangle.data(), 3, gdi::WINDING));
  gdi::CombineRgn(expected.get(), expected.get(), piece.get(), gdi::RGN_OR);
  EXPECT_EQ(Selection(), testing::RectsOf(expected.get()));
}

TEST_F(SelectionToolsTest, EscapeDropsTheLassoAndKeepsTheSelection) {
  Drag({20, 20}, {60, 60});
  const Rects before = Selection();
  Baseline();
  for (const TSelectionShapeType shape : {ssPolygonLasso, ssLasso}) {
    creator->SelectionShapeType = shape;
    Press(80, 10);
    Move(100, 60);
    if (shape == ssPolygonLasso) {
      Release(100, 60);
      Click({100, 60});
      Move(90, 90, 0);
    }
    EXPECT_FALSE(Marked().empty());
    Key(vcl::VK_ESCAPE, true);
    Key(vcl::VK_ESCAPE, false);
    EXPECT_FALSE(creator->Creating());
    EXPECT_TRUE(Marked().empty()) << "shape " << int(shape);
    Release(90, 90);
    EXPECT_EQ(Selection(), before) << "shape " << int(shape);
  }
}

// Each way of combining a shape with the selection, from the same start; the shape is cut to
// the bounds first, and every call is one change.
TEST_F(SelectionToolsTest, LoadRegionWithEachModeCombinesAsNamed) {
  manager->OnSelectionChange = [this](vcl::TObject*, HRGN) { ++events_; };
  struct Case {
    TSelectionMode mode;
    Rects expected;
  };
  const Case cases[] = {
      {smReplace, {{30, 30, 120, 50}}},
      {smAdd, {{10, 10, 40, 30}, {10, 30, 120, 40}, {30, 40, 120, 50}}},
      {smSubtract, {{10, 10, 40, 30}, {10, 30, 30, 40}}},
      {smIntersect, {{30, 30, 40, 40}}},
  };
  for (const Case& c : cases) {
    manager->LoadRegion(nullptr, {});
    Drag({10, 10}, {40, 40});
    ASSERT_EQ(Selection(), (Rects{{10, 10, 40, 40}}));
    events_ = 0;
    gdi::UniqueRgn piece(gdi::CreateRectRgn(30, 30, 500, 50));  // reaches past the bounds
    manager->LoadRegionWith(piece.get(), c.mode);
    EXPECT_EQ(Selection(), c.expected) << int(c.mode);
    EXPECT_EQ(events_, 1) << int(c.mode);
  }
  Drag({10, 10}, {40, 40});
  manager->LoadRegionWith(nullptr, smIntersect);
  EXPECT_EQ(manager->GetRegion(), nullptr);
  // The keyed form is the same as naming the mode.
  Drag({10, 10}, {40, 40});
  gdi::UniqueRgn piece(gdi::CreateRectRgn(30, 30, 60, 50));
  manager->LoadRegion(piece.get(), vcl::ssCtrl);
  EXPECT_EQ(Selection(), (Rects{{10, 10, 40, 30}, {10, 30, 30, 40}}));
}

// Quick selection's object loads as a shape does: replaced, added with Shift, cut with Ctrl, by
// a named mode, or soft; one change each.
TEST_F(SelectionToolsTest, TheQuickSelectionsObjectLoadsWithTheKeys) {
  manager->OnSelectionChange = [this](vcl::TObject*, HRGN) { ++events_; };
  std::vector<std::uint32_t> picture(120 * 100, 0xff2050c0u);
  for (std::int32_t y = 20; y < 60; ++y)
    for (std::int32_t x = 20; x < 70; ++x)
      picture[std::size_t(y) * 120 + std::size_t(x)] = 0xffe0a030u;
  TQuickSelect quick(picture.data(), 120, 100, 120);
  ASSERT_TRUE(quick.AddStroke({{{30, 40}, {60, 40}}, 3, true}));
  struct Case {
    TShiftState keys;
    Rects expected;
  };
  const Case cases[] = {
      {{}, {{20, 20, 70, 60}}},
      {vcl::ssShift, {{10, 10, 40, 20}, {10, 20, 70, 40}, {20, 40, 70, 60}}},
      {vcl::ssCtrl, {{10, 10, 40, 20}, {10, 20, 20, 40}}},
  };
  for (const Case& c : cases) {
    manager->LoadRegion(nullptr, {});
    Drag({10, 10}, {40, 40});
    events_ = 0;
    manager->LoadQuickSelection(quick, c.keys);
    EXPECT_EQ(Selection(), c.expected);
    EXPECT_EQ(events_, 1);
  }
  manager->LoadRegion(nullptr, {});
  Drag({10, 10}, {40, 40});
  manager->LoadQuickSelectionWith(quick, smIntersect);
  EXPECT_EQ(Selection(), (Rects{{20, 20, 40, 40}}));
  // Soft: the edge refined against the picture; a sharp edge stays where it is.
  manager->LoadQuickSelection(quick, {}, true);
  ASSERT_NE(manager->GetCoverage(), nullptr);
  EXPECT_EQ(Selection(), (Rects{{20, 20, 70, 60}}));
  // No object yet: an empty piece.
  TQuickSelect none(picture.data(), 120, 100, 120);
  manager->LoadQuickSelection(none, {});
  EXPECT_EQ(Selection(), Rects{});
}

// Motion is coalesced: a stroke released away from its last move ends at the release.
TEST_F(SelectionToolsTest, TheLassoEndsAtTheReleasePoint) {
  creator->SelectionShapeType = ssLasso;
  Press(10, 10);
  Move(60, 10);
  Move(60, 50);
  Release(10, 50);
  EXPECT_EQ(Selection(), (Rects{{10, 10, 60, 50}}));
}

// Switching the tool while a shape is being made drops that shape; the next press starts the
// new tool afresh (a polygon lasso chosen mid-drag once read an empty vertex list).
TEST_F(SelectionToolsTest, ChangingTheToolMidCreationStartsTheNewToolAfresh) {
  struct Case {
    TSelectionShapeType first, then;
  };
  const Case cases[] = {{ssRectangle, ssPolygonLasso}, {ssEllipse, ssLasso},
                        {ssPolygonLasso, ssRectangle}, {ssPolygonLasso, ssLasso},
                        {ssLasso, ssPolygonLasso},     {ssLasso, ssRectangle}};
  const std::vector<TPoint> triangle{{10, 10}, {70, 10}, {40, 60}};
  for (const Case& c : cases) {
    manager->LoadRegion(nullptr, {});
    Baseline();
    creator->SelectionShapeType = c.first;
    Press(90, 70);
    Move(100, 80);
    if (c.first == ssPolygonLasso) Click({100, 80});
    creator->SelectionShapeType = c.then;
    if (c.then == ssPolygonLasso) {
      for (const TPoint& p : triangle)
        Click(p);
      Click(triangle[0]);
      EXPECT_EQ(Selection(), Polygon(triangle)) << int(c.first) << " then " << int(c.then);
    } else if (c.then == ssLasso) {
      Press(triangle[0].X, triangle[0].Y);
      Move(triangle[1].X, triangle[1].Y);
      Release(triangle[2].X, triangle[2].Y);
      EXPECT_EQ(Selection(), Polygon(triangle)) << int(c.first) << " then " << int(c.then);
    } else {
      Drag({20, 20}, {50, 40});
      EXPECT_EQ(Selection(), (Rects{{20, 20, 50, 40}})) << int(c.first) << " then " << int(c.then);
    }
    EXPECT_FALSE(creator->Creating());
    manager->LoadRegion(nullptr, {});
    EXPECT_TRUE(Marked().empty()) << "no band left, " << int(c.first) << " then " << int(c.then);
  }
}

TEST_F(SelectionToolsTest, GrowShrinkAndBorderReplaceTheSelectionWithinTheBounds) {
  manager->OnSelectionChange = [this](vcl::TObject*, HRGN) { ++events_; };
  EXPECT_FALSE(manager->GrowSelection(3));  // no selection yet
  Drag({10, 10}, {40, 30});
  events_ = 0;
  Baseline();
  Tick();
  const std::vector<TPoint> dashes = Marked();
  ASSERT_FALSE(dashes.empty());
  enum Kind { Grow, Shrink, Border };
  struct Step {
    Kind kind;
    std::int32_t n;
    bool changed;
    Rects after;
  };
  const Step steps[] = {
      {Grow, 0, false, {{10, 10, 40, 30}}},
      {Grow, 12, true, {{0, 0, 52, 42}}},  // held to the bounds
      {Shrink, 2, true, {{2, 2, 50, 40}}},
      {Border, 1, true, {{1, 1, 51, 3}, {1, 3, 3, 39}, {49, 3, 51, 39}, {1, 39, 51, 41}}},
      {Shrink, 1, true, {}},  // a ring 2 wide has no 3 x 3 square
      {Shrink, 1, false, {}},
  };
  int expectedEvents = 0;
  for (const Step& s : steps) {
    const bool changed = s.kind == Grow     ? manager->GrowSelection(s.n)
                         : s.kind == Shrink ? manager->ShrinkSelection(s.n)
                                            : manager->BorderSelection(s.n);
    expectedEvents += changed ? 1 : 0;
    EXPECT_EQ(changed, s.changed) << "n " << s.n;
    EXPECT_EQ(Selection(), s.after) << "n " << s.n;
    EXPECT_EQ(events_, expectedEvents) << "n " << s.n;
  }
  // No dash of the first outline is left; the new outline is drawn at the next tick.
  EXPECT_TRUE(Marked().empty());
}

TEST_F(SelectionToolsTest, TransformSelectionCarriesTheSelectionWithinTheBounds) {
  manager->OnSelectionChange = [this](vcl::TObject*, HRGN) { ++events_; };
  EXPECT_FALSE(manager->TransformSelection({-1, 0, 0, 1, 100, 0}));  // no selection yet
  Drag({10, 10}, {40, 30});
  events_ = 0;
  Tick();
  struct Step {
    TAffineMap map;
    Rects after;
  };
  const Step steps[] = {
      {{-1, 0, 0, 1, 60, 0}, {{20, 10, 50, 30}}},    // flipped about x = 30
      {{1, 0, 0, -1, 0, 41}, {{20, 11, 50, 31}}},    // about y = 20.5
      {{2, 0, 0, 2, -20, -10}, {{20, 12, 80, 52}}},  // twice the size
      {{1, 0, 0, 1, 90, 0}, {{110, 12, 120, 52}}},   // past the bounds: cut
      {{0, 0, 0, 0, 5, 5}, {}},                      // singular: nothing left
  };
  int expected = 0;
  for (const Step& s : steps) {
    EXPECT_TRUE(manager->TransformSelection(s.map));
    ++expected;
    EXPECT_EQ(Selection(), s.after) << "step " << expected;
    EXPECT_EQ(events_, expected);
  }
  // A soft selection is carried value by value, cut to the bounds too.
  const std::uint8_t ramp[4] = {64, 128, 192, 255};
  manager->LoadMask(ramp, 4, 1, 4, {100, 50}, smReplace);
  ASSERT_TRUE(manager->TransformSelection({-1, 0, 0, 1, 210, 0}));
  const TCoverage* soft = manager->GetCoverage();
  ASSERT_NE(soft, nullptr);
  EXPECT_EQ(soft->At(106, 50), 255);
  EXPECT_EQ(soft->At(109, 50), 64);
  EXPECT_EQ(Selection(), Rects({{106, 50, 109, 51}}));
  ASSERT_TRUE(manager->TransformSelection({1, 0, 0, 1, 13, 0}));
  EXPECT_EQ(manager->GetCoverage()->At(119, 50), 255);
  EXPECT_EQ(manager->GetCoverage()->Box().Right, 120);
}

}  // namespace
}  // namespace glintrail
