// Windowed controls repaint exactly the area asked for, with the pixels a full repaint gives.
#include <gtest/gtest.h>

#include <random>

#include "glintrail/platform/vcl/controls.h"
#include "support/live_objects.h"
#include "support/region_model.h"

namespace glintrail::vcl {
namespace {

class ControlsTest : public glintrail::testing::LiveObjectsTest {};

// A scrolled box: background, a picture not covering all of it, and an inverting shape on top.
TEST_F(ControlsTest, RepaintingAnAreaGivesTheFullRepaintThereAndLeavesTheRest) {
  TComponent form(nullptr);
  auto* box = new TScrollBox(&form);
  box->SetBounds(0, 0, 90, 70);
  box->SetColor(RGB(10, 200, 30));
  auto* image = new TImage(&form);
  image->SetParent(box);
  image->SetAutoSize(true);
  image->Picture().SetSize(80, 60);
  for (std::int32_t y = 0; y < 60; ++y)
    for (std::int32_t x = 0; x < 80; ++x)
      image->Picture().Canvas().SetPixels(x, y, RGB(x * 3, y * 4, 90));
  image->SetLeft(20);
  image->SetTop(15);
  auto* shape = new TShape(&form);
  shape->SetParent(box);
  shape->SetBounds(5, 30, 50, 25);
  shape->Pen().SetMode(pmNot);
  shape->Brush().SetStyle(bsDiagCross);
  box->ScrollTo(SB_HORZ, 7);
  box->ScrollTo(SB_VERT, 4);
  box->Update();

  std::mt19937 rng(5);
  std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
  for (int round = 0; round < 60; ++round) {
    for (gdi::Pixel& p : box->Screen().Pixels())  // whatever was drawn on the screen meanwhile
      p = gdi::ColorToPixel(colour(rng));
    const std::vector<gdi::Pixel> scribbled = box->Screen().Pixels();
    // One area or two before the repaint, each handed over either as a copy or given up.
    glintrail::testing::PixelSet area(-5, -5, 100, 80), second(-5, -5, 100, 80);
    glintrail::testing::PaintRandomShapes(area, rng);
    if (round % 3 == 0) glintrail::testing::PaintRandomShapes(second, rng);
    gdi::UniqueRgn region(glintrail::testing::RegionOf(area));
    gdi::UniqueRgn other(glintrail::testing::RegionOf(second));
    if (round % 2 == 0) {
      box->InvalidateRegion(region.get());
      box->InvalidateOwned(std::move(other));
    } else {
      box->InvalidateOwned(std::move(region));
      box->InvalidateRegion(other.get());
    }
    box->Update();
    const std::vector<gdi::Pixel> partial = box->Screen().Pixels();
    box->InvalidateRegion(nullptr);
    box->Update();
    const std::vector<gdi::Pixel>& full = box->Screen().Pixels();
    for (std::int32_t y = 0; y < 70; ++y)
      for (std::int32_t x = 0; x < 90; ++x) {
        const std::size_t i = std::size_t(y) * 90 + std::size_t(x);
        ASSERT_EQ(partial[i], area.Get(x, y) || second.Get(x, y) ? full[i] : scribbled[i])
            << "round " << round << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace glintrail::vcl
