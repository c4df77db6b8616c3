// Whatever the selection does, the control's screen is what a straightforward implementation
// leaves: the window fully repainted, and after a tick the whole outline walked once more at
// the phase that tick used. Random selections (holes, islands, single pixels, touching corners)
// at every zoom from -2 to 3, with the picture scrolled so that parts of the outline lie off the
// control.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "support/literal_walk.h"
#include "support/selection_fixture.h"

namespace glintrail {
namespace {

using testing::PixelSet;

class SurfaceIdentityTest : public testing::SelectionFixture {
 protected:
  void SetUp() override {
    SelectionFixture::SetUp();
    // A picture larger than the box, so that scrolling moves the outline off the control.
    image->Picture().SetSize(kPictureW, kPictureH);
    for (std::int32_t y = 0; y < kPictureH; ++y)
      for (std::int32_t x = 0; x < kPictureW; ++x)
        image->Picture().Canvas().SetPixels(x, y, RGB(x * 7 % 256, y * 5 % 256, (x ^ y) % 256));
    control->DrawingBounds().SetDimensions(kPictureW, kPictureH);
    box->Update();
  }

  // The screen with the window fully repainted; the real screen is left as it was.
  std::vector<gdi::Pixel> FullRepaint() {
    const std::vector<gdi::Pixel> kept = box->Screen().Pixels();
    box->InvalidateRegion(nullptr);
    box->Update();
    std::vector<gdi::Pixel> painted = box->Screen().Pixels();
    box->Screen().Pixels() = kept;
    return painted;
  }

  // Checks the screen now holds no dash at all, then ticks and checks it holds exactly the
  // current outline's dashes.
  void ExpectCleanThenDashes(const std::string& step) {
    SCOPED_TRACE(step);
    const std::vector<gdi::Pixel> painted = FullRepaint();
    ASSERT_EQ(box->Screen().Pixels(), painted) << "stale dash or damage after the change";
    // The outline is the whole trace of the zoomed region, however it was brought up to date.
    if (HRGN zoomed = manager->GetZoomedRegion(); zoomed != nullptr) {
      HRGN copy = nullptr;
      CopyRegion(copy, zoomed);
      const gdi::UniqueRgn owned(copy);
      TPath whole = RegionToTPath(owned.get(), false);
      if (manager->Direction() == dReverse) ReverseTPathArray(whole);
      ASSERT_EQ(manager->GetTPath(wtNormal_WK_TL), whole);
      // Reduced views always show the selection's transform, moved along or made again.
      if (manager->GetZoomFactor() < 0) {
        const gdi::UniqueRgn made(TransformRegion(manager->GetRegion(), manager->GetZoomFactor(),
                                                  manager->GetStartPoint()));
        ASSERT_EQ(testing::RectsOf(zoomed), testing::RectsOf(made.get()));
      }
    }
    const std::int32_t phase = DotsPhase, start = phase <= 0 ? 15 : phase;
    const bool outline = !manager->GetTPath(wtNormal_WK_TL).Points.empty();
    manager->TimerTick(nullptr);
    testing::LiteralWalk walk(box->Width(), box->Height());
    walk.Run(manager->GetTPath(wtNormal_WK_TL), start, lpDash_4px);
    std::vector<gdi::Pixel> expected = painted;
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (walk.pixels[i] != testing::LiteralWalk::kUntouched)
        expected[i] = gdi::ColorToPixel(walk.pixels[i]);
    ASSERT_EQ(box->Screen().Pixels(), expected) << "the tick's dashes differ from the full walk";
    EXPECT_EQ(DotsPhase, outline ? start - 1 : phase);
  }

  gdi::UniqueRgn RandomSelection(std::mt19937& rng) {
    PixelSet shape(-10, -10, kPictureW + 20, kPictureH + 20);
    testing::PaintRandomShapes(shape, rng);
    return gdi::UniqueRgn(testing::RegionOf(shape));
  }

  // A few dozen pixels somewhere on the picture: a change confined to some rows.
  gdi::UniqueRgn SmallPiece(std::mt19937& rng) {
    std::uniform_int_distribution<std::int32_t> x(-5, kPictureW - 20), y(-5, kPictureH - 15);
    PixelSet shape(x(rng), y(rng), 24, 18);
    testing::PaintRandomShapes(shape, rng);
    return gdi::UniqueRgn(testing::RegionOf(shape));
  }

  static constexpr std::int32_t kPictureW = 260, kPictureH = 190;
};

TEST_F(SurfaceIdentityTest, EveryOperationLeavesTheScreenOfAFullRepaintAndAFullWalk) {
  std::mt19937 rng(2026);
  for (const std::int32_t zoom : {-3, -2, -1, 0, 1, 2, 3}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    box->ScrollTo(vcl::SB_HORZ, 0);
    box->ScrollTo(vcl::SB_VERT, 0);
    manager->LoadRegion(nullptr, {});
    control->SetZoomFactor(zoom);
    control->DrawingBounds().SetDimensions(kPictureW, kPictureH);
    ExpectCleanThenDashes("start");
    const struct {
      const char* name;
      std::function<void()> run;
    } steps[] = {
        {"load", [&] { manager->LoadRegion(RandomSelection(rng).get(), {}); }},
        {"add", [&] { manager->LoadRegion(RandomSelection(rng).get(), vcl::ssShift); }},
        {"cut", [&] { manager->LoadRegion(RandomSelection(rng).get(), vcl::ssCtrl); }},
        {"add a piece", [&] { manager->LoadRegion(SmallPiece(rng).get(), vcl::ssShift); }},
        {"cut a piece", [&] { manager->LoadRegion(SmallPiece(rng).get(), vcl::ssCtrl); }},
        {"add a piece reversed",
         [&] {
           manager->SetDirection(dReverse);
           manager->LoadRegion(SmallPiece(rng).get(), vcl::ssShift);
         }},
        {"cut a piece reversed", [&] { manager->LoadRegion(SmallPiece(rng).get(), vcl::ssCtrl); }},
        {"forward again",
         [&] {
           manager->SetDirection(dForward);
           manager->LoadRegion(SmallPiece(rng).get(), vcl::ssShift);
         }},
        {"drag step", [&] { manager->ShiftSelection(3, -2); }},
        {"drag step back", [&] { manager->ShiftSelection(-1, 1); }},
        {"drag by whole steps", [&] { manager->ShiftSelection(8, -4); }},
        {"scroll", [&] { box->ScrollTo(vcl::SB_HORZ, 37); }},
        {"scroll down", [&] { box->ScrollTo(vcl::SB_VERT, 23); }},
        {"drag step off the control", [&] { manager->ShiftSelection(-150, 90); }},
        {"invert", [&] { manager->InverseSelection(); }},
        {"select all", [&] { manager->SelectAll(); }},
        {"load again", [&] { manager->LoadRegion(RandomSelection(rng).get(), {}); }},
        {"bounds change",
         [&] { control->DrawingBounds().SetDimensions(kPictureW - 30, kPictureH - 17); }},
        {"bounds refresh", [&] { control->DrawingBounds().Refresh(); }},
        {"clear", [&] { manager->LoadRegion(nullptr, {}); }},
    };
    for (const auto& step : steps) {
      step.run();
      ExpectCleanThenDashes(step.name);
      manager->TimerTick(nullptr);  // dashes on screen for the next change to erase
    }
  }
}

// With DrawOnChange every change leaves at once the screen and the dash phase that the specified
// erase followed by one tick leaves: the same session is run in both modes, step by step.
TEST_F(SurfaceIdentityTest, DrawOnChangeLeavesWhatTheEraseAndOneTickLeave) {
  struct Record {
    std::vector<gdi::Pixel> screen;
    std::int32_t phase;
  };
  for (const std::int32_t zoom : {-2, -1, 0, 1, 3}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    std::vector<Record> specified;
    for (const bool drawOnChange : {false, true}) {
      std::mt19937 rng(7 + zoom);
      box->ScrollTo(vcl::SB_HORZ, 0);
      box->ScrollTo(vcl::SB_VERT, 0);
      manager->DrawOnChange = false;
      manager->LoadRegion(nullptr, {});
      control->SetZoomFactor(zoom);
      control->DrawingBounds().SetDimensions(kPictureW, kPictureH);
      box->InvalidateRegion(nullptr);
      box->Update();
      DotsPhase = 0;
      manager->DrawOnChange = drawOnChange;
      const std::function<void()> steps[] = {
          [&] { manager->LoadRegion(RandomSelection(rng).get(), {}); },
          [&] { manager->LoadRegion(RandomSelection(rng).get(), vcl::ssShift); },
          [&] { manager->LoadRegion(RandomSelection(rng).get(), vcl::ssCtrl); },
          [&] { manager->LoadRegion(SmallPiece(rng).get(), vcl::ssShift); },
          [&] { manager->LoadRegion(SmallPiece(rng).get(), vcl::ssCtrl); },
          [&] { manager->LoadRegionWith(SmallPiece(rng).get(), smSubtract); },
          [&] { manager->LoadRegionWith(RandomSelection(rng).get(), smIntersect); },
          [&] { manager->LoadRegion(RandomSelection(rng).get(), {}); },
          [&] { manager->ShiftSelection(3, -2); },
          [&] { manager->ShiftSelection(-150, 90); },
          [&] { manager->ShiftSelection(140, -85); },
          [&] { box->ScrollTo(vcl::SB_HORZ, 37); },
          [&] { box->ScrollTo(vcl::SB_VERT, 23); },
          [&] { manager->GrowSelection(2); },
          [&] { manager->ShrinkSelection(3); },
          [&] { manager->BorderSelection(1); },
          [&] { manager->InverseSelection(); },
          [&] {
            manager->TransformSelection({0.8, 0.5, -0.5, 0.8, 20, -7});
          },
          [&] {
            manager->TransformSelection({-1, 0, 0, 1, kPictureW, 0});
          },
          [&] { manager->SelectAll(); },
          [&] { manager->LoadRegion(RandomSelection(rng).get(), {}); },
          [&] { control->DrawingBounds().SetDimensions(kPictureW - 30, kPictureH - 17); },
          [&] { manager->LoadRegion(nullptr, {}); },
      };
      std::size_t i = 0;
      for (const auto& step : steps) {
        step();
        if (!drawOnChange) {
          manager->TimerTick(nullptr);
          specified.push_back({box->Screen().Pixels(), DotsPhase});
        } else {
          ASSERT_EQ(box->Screen().Pixels(), specified[i].screen) << "step " << i;
          ASSERT_EQ(DotsPhase, specified[i].phase) << "step " << i;
        }
        ++i;
        manager->TimerTick(nullptr);  // dashes on screen for the next change to erase
      }
    }
  }
  manager->DrawOnChange = false;
}

}  // namespace
}  // namespace glintrail
