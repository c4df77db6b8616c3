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

// A bounds object made by the host only holds values: it never reaches the control's
// components, neither while it lives nor when it goes, even after the control.
TEST_F(SelectionTest, BoundsMadeByTheHostOnlyHoldValues) {
  {
    TDrawingBounds values(control);
    values.SetDimensions(160, 120);
    values.SetStartPoint({3, 4});
    EXPECT_EQ(manager->GetStartPoint(), (TPoint{0, 0}));  // not moved by the holder
    control->SetDrawingBounds(values);
  }
  EXPECT_EQ(control->DrawingBounds().Width(), 160);
  EXPECT_EQ(manager->GetStartPoint(), (TPoint{3, 4}));
  gdi::UniqueRgn wide(gdi::CreateRectRgn(-5, -5, 500, 500));
  manager->LoadRegion(wide.get(), {});
  EXPECT_EQ(Selection(), (Rects{{0, 0, 160, 120}}));  // clipped to the control's own bounds
  manager->LoadRegion(nullptr, {});
  manager->SelectAll();
  EXPECT_EQ(Selection(), (Rects{{0, 0, 160, 120}}));

  auto* holder = new TDrawingBounds(control);
  holder->SetDimensions(10, 10);
  control->SetDrawingBounds(*holder);
  delete control;
  control = nullptr;
  delete holder;  // its control is gone: it touches nothing
}

// Two selection controls on one control: either may go first, and the other keeps working.
TEST_F(SelectionTest, TwoSelectionControlsUnhookInEitherOrder) {
  for (const bool firstGoesFirst : {true, false}) {
    SCOPED_TRACE(firstGoesFirst ? "first hook goes first" : "second hook goes first");
    auto* second = new TSelectionControl(form);
    auto* secondManager = new TSelectionManager(form);
    second->SetSelectionManager(secondManager);
    second->SetWinControl(box);
    second->DrawingBounds().SetDimensions(120, 100);
    second->SetRunEngine(true);
    Drag({20, 20}, {60, 50});
    EXPECT_EQ(Selection(), (Rects{{20, 20, 60, 50}}));
    delete (firstGoesFirst ? static_cast<vcl::TComponent*>(control) : second);
    Drag({70, 70}, {90, 90});  // a new shape, if the one left is the first with the creator
    const Rects left = firstGoesFirst ? Rects{{20, 20, 60, 50}} : Rects{{70, 70, 90, 90}};
    EXPECT_EQ(Selection(), left);
    delete (firstGoesFirst ? static_cast<vcl::TComponent*>(second) : control);
    Drag({5, 5}, {15, 15});  // nobody hooked: the control's own procedure alone
    EXPECT_EQ(Selection(), left);
    delete secondManager;
    control = new TSelectionControl(form);  // as the fixture had it, for the next round
    control->SetSelectionCreator(creator);
    control->SetSelectionManager(manager);
    control->SetWinControl(box);
    control->DrawingBounds().SetDimensions(120, 100);
    control->SetRunEngine(true);
    manager->LoadRegion(nullptr, {});
  }
}

// A handler may destroy the selection control while it handles a message.
TEST_F(SelectionTest, AHandlerMayDestroyTheSelectionControl) {
  Drag({20, 20}, {60, 50});
  manager->OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, std::int32_t,
                                std::int32_t) {
    delete control;
    control = nullptr;
  };
  Press(30, 30);  // inside: the manager's OnMouseDown runs inside the control's procedure
  EXPECT_EQ(control, nullptr);
  Move(40, 40);
  Release(40, 40);
  EXPECT_EQ(Selection(), (Rects{{20, 20, 60, 50}}));  // nobody is hooked any more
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
