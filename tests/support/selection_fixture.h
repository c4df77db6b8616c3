// A window with a picture, and the three selection components hooked to it, driven through
// the window procedure as a user's pointer and keyboard would.
#pragma once

#include <gtest/gtest.h>

#include "glintrail/components/uGLSelectionControl.h"
#include "support/live_objects.h"
#include "support/printers.h"
#include "support/region_model.h"

namespace glintrail::testing {

// Builds a form holding a scroll box, a 120 x 100 single-colour picture and the manager, creator
// and control, then lets tests act by sending window messages to the box. Messages go through
// Perform, time through the headless backend's clock, and results are read from the box's screen
// or the manager's region. The base SetUp runs first and the base TearDown last, so the live
// object count brackets everything made here.
class SelectionFixture : public LiveObjectsTest {
 protected:
  static constexpr TColor kPicture = RGB(90, 140, 200);

  void SetUp() override {
    LiveObjectsTest::SetUp();
    // The phase outlives a single test, so it is reset to give each one the same starting pattern.
    DotsPhase = 0;
    vcl::TheHeadlessBackend().Reset();
    form = new vcl::TComponent(nullptr);
    box = new vcl::TScrollBox(form);
    box->SetBounds(0, 0, 200, 150);
    image = new vcl::TImage(form);
    image->SetParent(box);
    image->SetAutoSize(true);
    image->Picture().SetSize(120, 100);
    image->Picture().Canvas().Brush().SetColor(kPicture);
    image->Picture().Canvas().FillRect({0, 0, 120, 100});
    box->Update();
    manager = new TSelectionManager(form);
    creator = new TSelectionCreator(form);
    control = new TSelectionControl(form);
    // The components are wired together before any is enabled or the engine runs.
    creator->SetSelectionManager(manager);
    control->SetSelectionCreator(creator);
    control->SetSelectionManager(manager);
    control->SetWinControl(box);
    control->DrawingBounds().SetDimensions(120, 100);
    creator->SetEnabled(true);
    manager->SetEnabled(true);
    control->SetRunEngine(true);
  }

  void TearDown() override {
    // The form owns the other components, so this frees them all; it must precede the base
    // TearDown, which counts the objects left.
    delete form;
    vcl::TheHeadlessBackend().Reset();
    LiveObjectsTest::TearDown();
  }

  void Send(std::uint32_t msg, std::int32_t x, std::int32_t y, std::uint16_t keys = 0) {
    box->Perform(msg, keys, vcl::MakePointParam(x, y));
  }
  void Press(std::int32_t x, std::int32_t y, std::uint16_t keys = 0) {
    Send(vcl::WM_LBUTTONDOWN, x, y, keys | vcl::MK_LBUTTON);
  }
  void Move(std::int32_t x, std::int32_t y, std::uint16_t keys = vcl::MK_LBUTTON) {
    Send(vcl::WM_MOUSEMOVE, x, y, keys);
  }
  void Release(std::int32_t x, std::int32_t y, std::uint16_t keys = 0) {
    // MK_LBUTTON is not added, as the button is already up when this message arrives.
    Send(vcl::WM_LBUTTONUP, x, y, keys);
  }
  void Drag(TPoint a, TPoint b, std::uint16_t keys = 0) {
    Press(a.X, a.Y, keys);
    Move(b.X, b.Y, keys | vcl::MK_LBUTTON);
    Release(b.X, b.Y, keys);
  }
  // A modifier key goes down or up, as the keyboard tells the focused control.
  void Key(int vk, bool down) {
    // The key state changes before the message, so a handler that asks the backend sees the new
    // state.
    vcl::TheHeadlessBackend().SetKeyDown(vk, down);
    box->Perform(down ? vcl::WM_KEYDOWN : vcl::WM_KEYUP, std::uintptr_t(vk), 0);
  }
  // One tick is the manager's Speed; Tick(3) advances the clock by three of them in one call.
  void Tick(int n = 1) { vcl::TheHeadlessBackend().Advance(std::uint64_t(manager->Speed()) * n); }
  TColor Screen(std::int32_t x, std::int32_t y) {
    return gdi::PixelToColor(box->Screen().At(x, y));
  }
  std::vector<TRect> Selection() const { return RectsOf(manager->GetRegion()); }

  vcl::TComponent* form = nullptr;
  vcl::TScrollBox* box = nullptr;
  vcl::TImage* image = nullptr;
  TSelectionManager* manager = nullptr;
  TSelectionCreator* creator = nullptr;
  TSelectionControl* control = nullptr;
};

}  // namespace glintrail::testing
