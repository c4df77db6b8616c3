// The components' own operations, called directly.
#include <gtest/gtest.h>

#include "support/selection_fixture.h"

namespace glintrail {
namespace {

using Rects = std::vector<TRect>;
using testing::SelectionFixture;

class ComponentsTest : public SelectionFixture {
 protected:
  void Load(TRect r, TShiftState shift = 0) {
    gdi::UniqueRgn piece(gdi::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom));
    manager->LoadRegion(piece.get(), shift);
  }
};

// A host component that listens hears every change in its family; the selection components,
// which keep their references through free notification, stay out of it.
TEST_F(ComponentsTest, FamilyChangesReachTheComponentsThatListen) {
  struct Listener : vcl::TComponent {
    using vcl::TComponent::TComponent;
    std::vector<std::pair<vcl::TComponent*, vcl::TOperation>> heard;
    void Notification(vcl::TComponent* c, vcl::TOperation op) override {
      heard.push_back({c, op});
      vcl::TComponent::Notification(c, op);
    }
  };
  vcl::TComponent family(nullptr);
  auto* listener = new Listener(&family);
  auto* selection = new TSelectionManager(&family);
  delete selection;
  const std::vector<std::pair<vcl::TComponent*, vcl::TOperation>> expected{
      {selection, vcl::opInsert}, {selection, vcl::opRemove}};
  EXPECT_EQ(listener->heard, expected);
}

// Wiring mistakes a host can still mend are told once, through the backend.
TEST_F(ComponentsTest, WiringMistakesAreToldToTheDeveloper) {
  auto& backend = vcl::TheHeadlessBackend();
  auto* late = new TSelectionManager(form);
  control->SetSelectionManager(late);  // the bounds were sized in the fixture already
  ASSERT_EQ(backend.Warnings().size(), 1u);
  EXPECT_NE(backend.Warnings()[0].find("sized before the manager"), std::string::npos);
  control->SetSelectionManager(manager);  // back again: it gave the bounds up, so also told
  control->DrawingBounds().Refresh();     // the mend: it borrows them again
  ASSERT_EQ(backend.Warnings().size(), 2u);
  Load({20, 20, 60, 50});
  for (int i = 0; i < 2; ++i) {  // nobody sets MouseTracking: the drag cannot move
    Send(vcl::WM_LBUTTONDOWN, 30, 30, vcl::MK_LBUTTON);
    Send(vcl::WM_LBUTTONUP, 30, 30);
  }
  ASSERT_EQ(backend.Warnings().size(), 3u) << "told once per manager";
  EXPECT_NE(backend.Warnings()[2].find("MouseTracking"), std::string::npos);
  EXPECT_EQ(Selection(), (Rects{{20, 20, 60, 50}}));
}

TEST_F(ComponentsTest, BaseStateAndValidity) {
  TSelectionManager fresh(nullptr);
  EXPECT_FALSE(fresh.IsValid());
  fresh.SetEnabled(true);
  EXPECT_FALSE(fresh.IsValid());
  fresh.WinControl(box);
  EXPECT_TRUE(fresh.IsValid());
  fresh.SetEnabled(false);
  EXPECT_FALSE(fresh.IsValid());
  vcl::TControlCanvas* own = new vcl::TControlCanvas;
  fresh.SetControlCanvas(own);
  fresh.SetControlCanvas(own);  // the same canvas: kept, not freed
  EXPECT_EQ(&fresh.Canvas(), own);
  fresh.WinControl(nullptr);
}

TEST_F(ComponentsTest, LoadRegionReplacesAddsCutsAndClips) {
  int events = 0;
  HRGN reported = reinterpret_cast<HRGN>(1);
  manager->OnSelectionChange = [&](vcl::TObject* sender, HRGN r) {
    EXPECT_EQ(sender, manager);
    reported = r;
    ++events;
  };
  Load({-10, -10, 50, 50});
  EXPECT_EQ(Selection(), (Rects{{0, 0, 50, 50}}));
  EXPECT_EQ(reported, manager->GetRegion());
  // with zoom 0 the outline runs on the region's own last row and column
  EXPECT_EQ(testing::RectsOf(manager->GetZoomedRegion()), (Rects{{0, 0, 49, 49}}));
  manager->LoadRegion(nullptr, 0);
  EXPECT_EQ(manager->GetRegion(), nullptr);
  EXPECT_EQ(reported, nullptr);
  EXPECT_TRUE(manager->GetTPath(wtNormal_WK_TL).Points.empty());
  EXPECT_EQ(vcl::TheHeadlessBackend().RunningTimers(), 0u);
  Load({0, 0, 5, 5}, vcl::ssCtrl);  // cutting from nothing leaves nothing, yet reports
  EXPECT_EQ(manager->GetRegion(), nullptr);
  EXPECT_EQ(events, 3);
  Load({0, 0, 5, 5}, vcl::ssShift);
  EXPECT_EQ(Selection(), (Rects{{0, 0, 5, 5}}));
  EXPECT_EQ(vcl::TheHeadlessBackend().RunningTimers(), 1u);
}

TEST_F(ComponentsTest, RegionInZoomedCoordinates) {
  Load({2, 3, 7, 9});
  control->SetZoomFactor(1);
  control->DrawingBounds().SetStartPoint({10, 20});
  EXPECT_EQ(manager->GetTRegion(wtNormal_WK_TL).Rects, (Rects{{2, 3, 7, 9}}));
  EXPECT_EQ(manager->GetTRegion(wtZoomed_WK_TL).Rects, (Rects{{4, 6, 14, 18}}));
  EXPECT_EQ(manager->GetTRegion(wtZoomed_Form_TL).Rects, (Rects{{14, 26, 24, 38}}));
}

TEST_F(ComponentsTest, DirectionReversesTheOutlineOnce) {
  Load({0, 0, 10, 10});
  const TPath forward = manager->GetTPath(wtNormal_WK_TL);
  manager->SetDirection(dReverse);
  manager->SetDirection(dReverse);
  TPath expected = forward;
  ReverseTPathArray(expected);
  EXPECT_EQ(manager->GetTPath(wtNormal_WK_TL), expected);
  Load({0, 0, 10, 10});
  EXPECT_EQ(manager->GetTPath(wtNormal_WK_TL), expected);
}

TEST_F(ComponentsTest, SpeedZeroNeverTicks) {
  manager->SetSpeed(0);
  Load({10, 10, 30, 30});
  vcl::TheHeadlessBackend().Advance(10000);
  EXPECT_EQ(Screen(10, 10), kPicture);
}

TEST_F(ComponentsTest, InverseSelectionReportsAChange) {
  EXPECT_FALSE(manager->InverseSelection());  // nothing selected
  Load({0, 0, 60, 100});
  EXPECT_TRUE(manager->InverseSelection());
  EXPECT_EQ(Selection(), (Rects{{60, 0, 120, 100}}));
  manager->SetEnabled(false);
  EXPECT_FALSE(manager->InverseSelection());
  EXPECT_EQ(Selection(), (Rects{{60, 0, 120, 100}}));
}

TEST_F(ComponentsTest, SelectAllNeedsBoundsAndStartsTheAnimation) {
  TSelectionManager lone(nullptr);
  lone.SelectAll();
  EXPECT_EQ(lone.GetRegion(), nullptr);
  manager->SelectAll();
  EXPECT_EQ(Selection(), (Rects{{0, 0, 120, 100}}));
  EXPECT_EQ(vcl::TheHeadlessBackend().RunningTimers(), 1u);
}

TEST_F(ComponentsTest, ZoomRoundsDragStepsHalfToEven) {
  Load({20, 20, 40, 40});
  manager->MouseTracking = true;
  struct Case {
    std::int32_t zoom, step, moved;
  };
  const Case cases[] = {{1, 1, 0}, {1, 3, 2}, {1, 5, 2}, {-1, 1, 2}, {0, 1, 1}};
  for (const Case& c : cases) {
    control->SetZoomFactor(c.zoom);
    const TRect before = Selection().front();
    const TPoint at = TransformPoint({30, 30}, c.zoom, false);
    manager->MouseDown(box, vcl::mbLeft, 0, at.X, at.Y);
    ASSERT_TRUE(manager->Dragging) << c.zoom;
    manager->MouseMove(box, 0, at.X + c.step, at.Y);
    manager->MouseUp(box, vcl::mbLeft, 0, at.X + c.step, at.Y);
    EXPECT_EQ(Selection().front().Left - before.Left, c.moved)
        << "zoom " << c.zoom << " step " << c.step;
  }
}

TEST_F(ComponentsTest, ZoomHandlerSeesTheOldZoomAndARebuildLandsOnTheNewOne) {
  Load({10, 10, 20, 20});
  std::int32_t seen = -99;
  manager->OnSelectionChange = [&](vcl::TObject*, HRGN) {
    seen = manager->GetZoomFactor();
    control->DrawingBounds().Refresh();  // rebuilds, as the showcase does
  };
  control->SetZoomFactor(2);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(testing::RectsOf(manager->GetZoomedRegion()), (Rects{{30, 30, 59, 59}}));
  const auto events = manager->RebuildCount();
  control->SetZoomFactor(2);  // unchanged: nothing happens
  EXPECT_EQ(manager->RebuildCount(), events);
}

TEST_F(ComponentsTest, CreatorSettersAndTheStartPointExample) {
  creator->SetRoundValue(101);
  EXPECT_EQ(creator->RoundValue(), 1);
  creator->SetRoundValue(100);
  EXPECT_EQ(creator->RoundValue(), 100);
  creator->SetPenWidth(0);
  EXPECT_EQ(creator->PenWidth(), 1);
  EXPECT_EQ(creator->Canvas().Pen().Mode(), vcl::pmNot);  // inverts by default
  HRGN handed = nullptr;
  std::vector<TRect> rects;
  creator->OnSelectionChange = [&](vcl::TObject*, HRGN r) {
    handed = r;
    rects = testing::RectsOf(r);
  };
  control->DrawingBounds().SetDimensions(1000, 1000);
  control->DrawingBounds().SetStartPoint({20, 10});
  Drag({120, 80}, {60, 40});
  // the corners (100, 70) and (41, 31): Rectangle(100, 70, 41, 31) covers (41, 31)-(99, 69)
  EXPECT_EQ(rects, (Rects{{41, 31, 99, 69}}));
  EXPECT_NE(handed, nullptr);
  Drag({50, 50}, {50, 50});  // a click hands over no region and clears the selection
  EXPECT_EQ(manager->GetRegion(), nullptr);
  EXPECT_TRUE(rects.empty());
}

TEST_F(ComponentsTest, AMagnifiedPressShowsAMarkerAndASecondPressErasesIt) {
  control->SetZoomFactor(3);
  creator->SetPenMode(vcl::pmCopy);
  creator->SetPenColor(clRed);
  Press(41,
        42);  // snapped to the 4-pixel grid: (40, 40); Rectangle(40, 40, 42, 42) fills one pixel
  EXPECT_EQ(Screen(40, 40), clRed);
  EXPECT_EQ(Screen(41, 41), kPicture);
  Press(81, 82);  // no release in between: the first marker goes
  EXPECT_EQ(Screen(40, 40), kPicture);
  EXPECT_EQ(Screen(80, 80), clRed);
  Release(81, 82);
  EXPECT_EQ(Screen(80, 80), kPicture);
}

TEST_F(ComponentsTest, DrawingBoundsGroupTheirUpdates) {
  control->DrawingBounds().SetStartPoint({30, 40});
  EXPECT_EQ(manager->GetStartPoint(), (TPoint{30, 40}));
  EXPECT_EQ(creator->GetStartPoint(), (TPoint{30, 40}));
  HRGN region = control->DrawingBounds().Region();
  const auto rebuilds = manager->RebuildCount();
  control->DrawingBounds().SetDimensions(120, 100);  // unchanged
  EXPECT_EQ(control->DrawingBounds().Region(), region);
  control->DrawingBounds().SetDimensions(300, 200);
  EXPECT_EQ(manager->RebuildCount(), rebuilds + 1);  // handed over once
  EXPECT_EQ(testing::RectsOf(control->DrawingBounds().Region()), (Rects{{0, 0, 300, 200}}));
}

TEST_F(ComponentsTest, DrawingBoundsNeverLeaveTheManagerWithAReleasedRegion) {
  Load({10, 10, 50, 50});
  control->DrawingBounds().SetWidth(30);  // a new region; the old one released after the handover
  Load({0, 0, 100, 100});
  EXPECT_EQ(Selection(), (Rects{{0, 0, 30, 100}}));
  control->DrawingBounds().Reset();  // an empty region from now on
  EXPECT_NE(control->DrawingBounds().Region(), nullptr);
  Load({0, 0, 10, 10});
  EXPECT_EQ(Selection(), Rects{});  // clipped away entirely
  // a replaced manager stops borrowing
  TSelectionManager* other = new TSelectionManager(form);
  control->SetSelectionManager(other);
  control->DrawingBounds().SetDimensions(50, 50);
  Load({0, 0, 10, 10});  // the old manager clips nothing now
  EXPECT_EQ(Selection(), (Rects{{0, 0, 10, 10}}));
  // copying bounds takes the values, not the object
  TDrawingBounds values(control);
  values.SetDimensions(70, 60);
  control->SetDrawingBounds(values);
  EXPECT_EQ(control->DrawingBounds().Width(), 70);
  EXPECT_EQ(testing::RectsOf(control->DrawingBounds().Region()), (Rects{{0, 0, 70, 60}}));
}

TEST_F(ComponentsTest, EnterAndLeaveFollowMouseTracking) {
  Load({10, 10, 50, 50});
  int enters = 0, leaves = 0;
  manager->OnMouseEnter = [&](vcl::TObject*) { ++enters; };
  manager->OnMouseLeave = [&](vcl::TObject*) { ++leaves; };
  manager->MouseMove(box, 0, 1, 1);
  manager->MouseTracking = true;
  manager->MouseMove(box, 0, 1, 1);  // the same position: nothing
  EXPECT_EQ(enters, 0);
  manager->MouseMove(box, 0, 2, 2);
  EXPECT_EQ(enters, 1);
  manager->MouseTracking = false;
  manager->MouseMove(box, 0, 3, 3);
  EXPECT_EQ(leaves, 1);
}

}  // namespace
}  // namespace glintrail
