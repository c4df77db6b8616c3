// The components driven through the hooked control's window procedure.
#include <gtest/gtest.h>

#include "support/selection_fixture.h"

namespace glintrail {
namespace {

using Rects = std::vector<TRect>;
using testing::SelectionFixture;

class SelectionTest : public SelectionFixture {};

TEST_F(SelectionTest, ADragBuildsARectangleClippedToTheDrawingBounds) {
  Drag({20, 20}, {60, 50});
  EXPECT_EQ(Selection(), (Rects{{20, 20, 60, 50}}));
  Drag({100, 80}, {150, 140});
  EXPECT_EQ(Selection(), (Rects{{100, 80, 120, 100}}));
}

TEST_F(SelectionTest, ShiftAddsCtrlCutsAndBothAdd) {
  Drag({10, 10}, {30, 30});
  Key(vcl::VK_SHIFT, true);
  Drag({50, 10}, {70, 30}, vcl::MK_SHIFT);
  Key(vcl::VK_SHIFT, false);
  EXPECT_EQ(Selection(), (Rects{{10, 10, 30, 30}, {50, 10, 70, 30}}));
  Key(vcl::VK_CONTROL, true);
  Drag({15, 15}, {65, 20}, vcl::MK_CONTROL);  // starts inside the selection, yet cuts
  Key(vcl::VK_CONTROL, false);
  EXPECT_EQ(Selection(), (Rects{{10, 10, 30, 15},
                                {50, 10, 70, 15},
                                {10, 15, 15, 20},
                                {65, 15, 70, 20},
                                {10, 20, 30, 30},
                                {50, 20, 70, 30}}));
  Key(vcl::VK_SHIFT, true);
  Key(vcl::VK_CONTROL, true);
  Drag({15, 15}, {25, 20}, vcl::MK_SHIFT | vcl::MK_CONTROL);
  Key(vcl::VK_SHIFT, false);
  Key(vcl::VK_CONTROL, false);
  EXPECT_EQ(Selection(), (Rects{{10, 10, 30, 15},
                                {50, 10, 70, 15},
                                {10, 15, 25, 20},
                                {65, 15, 70, 20},
                                {10, 20, 30, 30},
                                {50, 20, 70, 30}}));
}

TEST_F(SelectionTest, APressInsideDragsTheSelectionOnlyWhileTheHostTracks) {
  Drag({20, 20}, {40, 40});
  int downs = 0, ups = 0, moves = 0;
  manager->OnMouseMove = [&](vcl::TObject* sender, TShiftState, std::int32_t, std::int32_t) {
    EXPECT_EQ(sender, box);
    ++moves;
  };
  manager->OnMouseUp = [&](vcl::TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
    ++ups;
  };
  manager->OnMouseDown = [&](vcl::TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
    ++downs;
  };
  Drag({25, 25}, {35, 30});  // the host never sets MouseTracking
  EXPECT_EQ(Selection(), (Rects{{20, 20, 40, 40}}));
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(ups, 1);  // released over the selection
  manager->OnMouseDown = [&](vcl::TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
    manager->MouseTracking = true;
  };
  manager->OnMouseUp = [&](vcl::TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
    manager->MouseTracking = false;
  };
  Press(25, 25);
  Move(30, 28);
  Move(35, 30);
  Release(35, 30);
  EXPECT_EQ(Selection(), (Rects{{30, 25, 50, 45}}));
  EXPECT_FALSE(manager->Dragging);
}

TEST_F(SelectionTest, TicksPaintCrawlingDashesUntilAnimateStops) {
  Drag({20, 20}, {60, 50});
  EXPECT_EQ(Screen(20, 20), kPicture);  // nothing drawn before the first tick
  Tick();
  std::vector<TColor> first;
  for (int x = 20; x < 60; ++x)
    first.push_back(Screen(x, 20));
  for (TColor c : first)
    EXPECT_TRUE(c == clBlack || c == clWhite);
  Tick();
  for (int x = 21; x < 59; ++x)
    EXPECT_EQ(Screen(x, 20), first[std::size_t(x - 21)]) << x;  // one pixel on
  EXPECT_EQ(Screen(40, 35), kPicture);                          // the inside is left alone
  manager->Animate = false;
  std::vector<TColor> frozen;
  for (int x = 20; x < 60; ++x)
    frozen.push_back(Screen(x, 20));
  Tick(3);
  for (int x = 20; x < 60; ++x)
    EXPECT_EQ(Screen(x, 20), frozen[std::size_t(x - 20)]);
}

TEST_F(SelectionTest, ChangingTheSelectionErasesEveryDashButOnlyAlongTheOutline) {
  Drag({10, 10}, {110, 90});
  Tick(2);
  EXPECT_NE(Screen(109, 50), kPicture);                  // the dashes run on the last column
  EXPECT_NE(Screen(50, 89), kPicture);                   // and the last row
  box->Screen().Row(50)[50] = gdi::ColorToPixel(clRed);  // something inside, not repainted
  Drag({0, 0}, {5, 5});
  for (int x = 10; x < 110; ++x) {
    EXPECT_EQ(Screen(x, 10), kPicture) << x;
    EXPECT_EQ(Screen(x, 89), kPicture) << x;
  }
  for (int y = 10; y < 90; ++y) {
    EXPECT_EQ(Screen(10, y), kPicture) << y;
    EXPECT_EQ(Screen(109, y), kPicture) << y;
  }
  EXPECT_EQ(Screen(50, 50), clRed);
}

TEST_F(SelectionTest, ScrollingMovesTheStartPoint) {
  image->Picture().SetSize(400, 300);
  box->ScrollTo(vcl::SB_HORZ, 40);
  EXPECT_EQ(control->DrawingBounds().StartLeft(), -40);
  EXPECT_EQ(manager->GetStartPoint(), (TPoint{-40, 0}));
  EXPECT_EQ(creator->GetStartPoint(), (TPoint{-40, 0}));
  box->ScrollTo(vcl::SB_HORZ, 10);
  EXPECT_EQ(control->DrawingBounds().StartLeft(), -10);
  box->ScrollTo(vcl::SB_VERT, 25);
  EXPECT_EQ(control->DrawingBounds().StartTop(), -25);
  control->HandleScrolling = false;
  box->ScrollTo(vcl::SB_VERT, 5);
  EXPECT_EQ(control->DrawingBounds().StartTop(), -25);
}

TEST_F(SelectionTest, TheCursorFollowsTheHitTest) {
  auto& backend = vcl::TheHeadlessBackend();
  Drag({20, 20}, {60, 50});
  Move(30, 30, 0);
  EXPECT_EQ(backend.CurrentCursor(), TSelectionControl::kSelectionCursor);
  control->SetCursorOverEnabled(true);
  Move(31, 30, 0);
  EXPECT_EQ(backend.CurrentCursor(), vcl::crSizeAll);
  Move(100, 90, 0);
  EXPECT_EQ(backend.CurrentCursor(), TSelectionControl::kSelectionCursor);
  Key(vcl::VK_SHIFT, true);
  Move(32, 30, vcl::MK_SHIFT);
  EXPECT_EQ(backend.CurrentCursor(), TSelectionControl::kSelectionCursor);
  Key(vcl::VK_SHIFT, false);
  Release(32, 30);
  EXPECT_EQ(backend.CurrentCursor(), vcl::crDefault);
  Move(33, 30, 0);
  Send(vcl::CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(backend.CurrentCursor(), vcl::crDefault);
  ASSERT_NE(vcl::Screen().Cursors(TSelectionControl::kSelectionCursor), nullptr);
}

TEST_F(SelectionTest, RunEngineOffLeavesTheControlAlone) {
  control->SetRunEngine(false);
  Drag({20, 20}, {60, 50});
  EXPECT_EQ(manager->GetRegion(), nullptr);
  EXPECT_TRUE(vcl::TheHeadlessBackend().CursorHistory().empty());
}

TEST_F(SelectionTest, RemovedComponentsAreForgotten) {
  delete manager;
  EXPECT_EQ(control->SelectionManager(), nullptr);
  EXPECT_EQ(creator->SelectionManager(), nullptr);
  Drag({20, 20}, {60, 50});  // the creator still works, alone
  delete creator;
  EXPECT_EQ(control->SelectionCreator(), nullptr);
  Drag({20, 20}, {60, 50});
}

TEST_F(SelectionTest, DestroyingTheSelectionControlRestoresTheWindowProcedure) {
  Drag({20, 20}, {60, 50});
  delete control;
  EXPECT_EQ(manager->GetWinControl(), box);
  Drag({70, 70}, {90, 90});  // reaches nobody now
  EXPECT_EQ(Selection(), (Rects{{20, 20, 60, 50}}));
  manager->LoadRegion(nullptr, 0);  // the bounds region it borrowed is gone: nothing is clipped
  EXPECT_EQ(manager->GetRegion(), nullptr);
}

TEST_F(SelectionTest, AControlDestroyedWhileHookedIsNeverDrawnOnAgain) {
  Drag({20, 20}, {60, 50});
  Tick();
  delete box;
  box = nullptr;
  EXPECT_EQ(control->WinControl(), nullptr);
  EXPECT_EQ(manager->GetWinControl(), nullptr);
  EXPECT_EQ(creator->GetWinControl(), nullptr);
  Tick(3);  // no control: nothing is drawn
  gdi::UniqueRgn piece(gdi::CreateRectRgn(0, 0, 5, 5));
  manager->LoadRegion(piece.get(), 0);  // erases nothing
  EXPECT_EQ(Selection(), (Rects{{0, 0, 5, 5}}));
}

TEST_F(SelectionTest, ZoomKeepsTheOutlineOnTheSamePicturePixels) {
  Drag({10, 10}, {20, 16});  // work rectangle (10, 10, 20, 16)
  for (std::int32_t zoom : {0, 1, 2, 3}) {
    control->SetZoomFactor(zoom);
    const std::int32_t f = zoom + 1;
    // the outline runs on the zoomed selection's own last column and row
    EXPECT_EQ(testing::RectsOf(manager->GetZoomedRegion()),
              (Rects{{10 * f, 10 * f, 20 * f - 1, 16 * f - 1}}))
        << "zoom " << zoom;
  }
  control->SetZoomFactor(-1);  // halves, edges rounded half up: 5, 5, 10, 8
  EXPECT_EQ(testing::RectsOf(manager->GetZoomedRegion()), (Rects{{5, 5, 10, 8}}));
}

}  // namespace
}  // namespace glintrail
