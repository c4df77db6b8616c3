// Long checks, not part of CI (./run soak [SECONDS], under the sanitizers): the properties the
// tests hold on thousands of cases, held on millions.
//   1. random regions traced and filled back give the region;
//   2. the fast tracer gives exactly the literal algorithm's outline;
//   3. random sessions of pointer, keys, ticks, zoom, scrolling and bounds on a hooked control,
//      each destroyed whole at its end, leave no stale dash: after every step and a tick, the
//      screen is a full repaint plus the whole outline walked once.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "glintrail/components/uGLSelectionControl.h"
#include "support/literal_walk.h"
#include "support/reference_tracer.h"
#include "support/region_model.h"

namespace glintrail::soak {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "soak: %s\n", what.c_str());
  std::exit(1);
}

gdi::HRGN RandomRegion(std::mt19937& rng, std::int32_t w, std::int32_t h) {
  testing::PixelSet shape(-3, -2, w, h);
  testing::PaintRandomShapes(shape, rng);
  return testing::RegionOf(shape);
}

// Runs check(round) until the time is up; returns the number of rounds.
template <class Check>
long Repeat(double seconds, long atMost, Check check) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  long round = 0;
  while (round < atMost && Clock::now() < end)
    check(round++);
  return round;
}

long TraceAndFillBack(double seconds, std::mt19937& rng) {
  return Repeat(seconds, 1000000, [&](long round) {
    gdi::UniqueRgn region(RandomRegion(rng, 8 + round % 57, 5 + round % 43));
    const TPath outline = RegionToTPath(region.get(), false);
    gdi::UniqueRgn back(TPathToHRGN(outline, gdi::RGN_XOR));
    if (back == nullptr ? gdi::GetRgnBox(region.get(), nullptr) != gdi::NULLREGION
                        : !gdi::EqualRgn(back.get(), region.get()))
      Fail("round " + std::to_string(round) + ": the outline does not fill back to its region");
  });
}

long FastAgainstLiteral(double seconds, std::mt19937& rng) {
  return Repeat(seconds, 100000, [&](long round) {
    gdi::UniqueRgn region(RandomRegion(rng, 6 + round % 40, 4 + round % 30));
    const bool reduce = round % 2 == 1;
    HRGN copy = nullptr;
    CopyRegion(copy, region.get());
    gdi::UniqueRgn forReference(copy);
    if (RegionToTPath(region.get(), reduce) !=
        testing::ReferenceRegionToTPath(forReference.get(), reduce))
      Fail("round " + std::to_string(round) + ": the fast tracer differs from the literal one");
  });
}

// One hooked scroll box with its components, driven as a user would.
class Session {
 public:
  explicit Session(std::mt19937& rng) : rng_(rng) {
    vcl::TheHeadlessBackend().Reset();
    DotsPhase = 0;
    form_ = new vcl::TComponent(nullptr);
    box_ = new vcl::TScrollBox(form_);
    box_->SetBounds(0, 0, 120, 90);
    image_ = new vcl::TImage(form_);
    image_->SetParent(box_);
    image_->SetAutoSize(true);
    image_->Picture().SetSize(170, 130);
    for (std::int32_t y = 0; y < 130; ++y)
      for (std::int32_t x = 0; x < 170; ++x)
        image_->Picture().Canvas().SetPixels(x, y, RGB(x * 3 % 256, y * 5 % 256, (x * y) % 256));
    box_->Update();
    manager_ = new TSelectionManager(form_);
    creator_ = new TSelectionCreator(form_);
    control_ = new TSelectionControl(form_);
    creator_->SetSelectionManager(manager_);
    control_->SetSelectionCreator(creator_);
    control_->SetSelectionManager(manager_);
    control_->SetWinControl(box_);
    control_->DrawingBounds().SetDimensions(170, 130);
    creator_->SetEnabled(true);
    manager_->SetEnabled(true);
    control_->SetRunEngine(true);
    manager_->OnMouseDown = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, std::int32_t,
                                   std::int32_t) { manager_->MouseTracking = true; };
    manager_->OnMouseUp = [this](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, std::int32_t,
                                 std::int32_t) { manager_->MouseTracking = false; };
  }
  ~Session() {
    delete form_;
    vcl::TheHeadlessBackend().Reset();
  }

  void Step(long round) {
    const int what = int(rng_() % 12);
    auto coord = [&](std::int32_t n) { return std::int32_t(rng_() % std::uint32_t(n)) - 10; };
    const std::uint16_t keys = std::uint16_t((rng_() % 4 == 0 ? vcl::MK_SHIFT : 0) |
                                             (rng_() % 5 == 0 ? vcl::MK_CONTROL : 0));
    vcl::TheHeadlessBackend().SetKeyDown(vcl::VK_SHIFT, keys & vcl::MK_SHIFT);
    vcl::TheHeadlessBackend().SetKeyDown(vcl::VK_CONTROL, keys & vcl::MK_CONTROL);

    switch (what) {
      case 0:
        Send(vcl::WM_LBUTTONDOWN, coord(140), coord(110), keys | vcl::MK_LBUTTON);
        break;
      case 1:
      case 2:
        Send(vcl::WM_MOUSEMOVE, coord(140), coord(110), keys | vcl::MK_LBUTTON);
        break;
      case 3:
        Send(vcl::WM_LBUTTONUP, coord(140), coord(110), keys);
        break;
      case 4:
        Send(vcl::WM_MOUSEMOVE, coord(140), coord(110), keys);
        break;
      case 5:
        control_->SetZoomFactor(std::int32_t(rng_() % 6) - 2);
        unerased_ = true;  // a zoom change keeps the old outline on screen, as designed
        break;
      case 6:
        box_->ScrollTo(rng_() % 2 == 0 ? vcl::SB_HORZ : vcl::SB_VERT, std::int32_t(rng_() % 60));
        break;
      case 7:
        manager_->InverseSelection();
        break;
      case 8:
        manager_->SelectAll();
        break;
      case 9:
        manager_->TimerTick(nullptr);
        break;
      case 10:
        control_->DrawingBounds().SetDimensions(100 + std::int32_t(rng_() % 70),
                                                80 + std::int32_t(rng_() % 50));
        break;
      default: {
        gdi::UniqueRgn piece(RandomRegion(rng_, 150, 110));
        manager_->LoadRegion(piece.get(), vcl::KeysToShiftState(keys));
      }
    }
    ExpectTheEraseSetOfTheOutline(round);
    if (creator_->Creating()) return;  // the rubber band is on screen: checked after release
    if (unerased_) {
      box_->InvalidateRegion(nullptr);
      box_->Update();
      unerased_ = false;
    }
    ExpectDashesOfTheOutlineOnly(round);
  }

 private:
  void Send(std::uint32_t msg, std::int32_t x, std::int32_t y, std::uint16_t keys) {
    box_->Perform(msg, keys, vcl::MakePointParam(x, y));
  }

  // The manager erases the pixels read off its zoomed region: they must be those its outline's
  // walk sets.
  void ExpectTheEraseSetOfTheOutline(long round) {
    const TPath path = manager_->GetTPath(wtNormal_WK_TL);
    if (path.Points.empty()) return;
    const TRect client{0, 0, box_->Width(), box_->Height()};
    gdi::UniqueRgn walked(OutlineDashRegion(path, client));
    gdi::UniqueRgn fromBands(RegionOutlinePixels(manager_->GetZoomedRegion(), client));
    if (!gdi::EqualRgn(walked.get(), fromBands.get()))
      Fail("step " + std::to_string(round) + ": the erase set differs from the outline's pixels");
  }

  // After a tick the screen holds the full repaint and the whole outline walked once: any dash
  // left from an earlier outline shows as a difference.
  void ExpectDashesOfTheOutlineOnly(long round) {
    const std::vector<gdi::Pixel> kept = box_->Screen().Pixels();
    box_->InvalidateRegion(nullptr);
    box_->Update();
    const std::vector<gdi::Pixel> painted = box_->Screen().Pixels();
    box_->Screen().Pixels() = kept;
    const std::int32_t start = DotsPhase <= 0 ? 15 : DotsPhase;
    const TPath path = manager_->GetTPath(wtNormal_WK_TL);
    manager_->TimerTick(nullptr);
    testing::LiteralWalk walk(box_->Width(), box_->Height());
    walk.Run(path, start, lpDash_4px);
    std::vector<gdi::Pixel> expected = painted;
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (walk.pixels[i] != testing::LiteralWalk::kUntouched)
        expected[i] = gdi::ColorToPixel(walk.pixels[i]);
    if (box_->Screen().Pixels() != expected)
      Fail("step " + std::to_string(round) + ": a stale dash, or pixels the walk did not set");
  }

  std::mt19937& rng_;
  vcl::TComponent* form_ = nullptr;
  vcl::TScrollBox* box_ = nullptr;
  vcl::TImage* image_ = nullptr;
  TSelectionManager* manager_ = nullptr;
  TSelectionCreator* creator_ = nullptr;
  TSelectionControl* control_ = nullptr;
  bool unerased_ = false;
};

long Sessions(double seconds, std::mt19937& rng) {
  long steps = 0;
  Repeat(seconds, 1L << 40, [&](long) {
    Session session(rng);
    for (int i = 0; i < 200; ++i)
      session.Step(steps++);
  });
  return steps;
}

}  // namespace
}  // namespace glintrail::soak

int main(int argc, char** argv) {
  using namespace glintrail::soak;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 600;
  std::mt19937 rng(argc > 2 ? std::uint32_t(std::atol(argv[2])) : 20261217u);
  const auto timed = [&](const char* name, auto run) {
    const auto start = Clock::now();
    const long rounds = run(seconds, rng);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("soak: %-46s %10ld rounds in %7.1f s, no fault\n", name, rounds, took);
    std::fflush(stdout);
  };
  timed("regions traced and filled back", TraceAndFillBack);
  timed("fast tracer against the literal algorithm", FastAgainstLiteral);
  timed("component session steps, stale-dash check", Sessions);
  return 0;
}
