// Whole interactions on a hooked scroll box, as a user feels them: loading a selection, a tick,
// a drag step, clearing, a Shift-add, a rubber-band move. Each is reported beside the yardstick
// it is held to (the bare trace, pixman's own build, a full-surface copy, a plain pixel loop),
// so that one run gives the ratios.
//
// Selections: random blobs and 30 % noise, 1024 and 4096 pixels square, in a control of the
// same size (arguments: kind 0 blobs, 1 noise; size).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "glintrail/components/uGLSelectionControl.h"
#include "glintrail/components/uGLSelectionCreator.h"
#include "glintrail/geometry/transform.h"
#include "masks.h"
#include "paired.h"

namespace glintrail::bench {
namespace {

const Input& SelectionInput(const benchmark::State& state) {
  const int size = int(state.range(1));
  return state.range(0) == 0 ? BlobInput(size) : NoiseInput(size);
}

// A scroll box showing a picture of its own size, with the three components hooked to it.
class Scene {
 public:
  Scene(std::int32_t width, std::int32_t height) : form_(new vcl::TComponent(nullptr)) {
    vcl::TheHeadlessBackend().Reset();
    box = new vcl::TScrollBox(form_.get());
    box->SetBounds(0, 0, width, height);
    image = new vcl::TImage(form_.get());
    image->SetParent(box);
    image->SetAutoSize(true);
    image->Picture().SetSize(width, height);
    image->Picture().Canvas().Brush().SetColor(RGB(90, 140, 200));
    image->Picture().Canvas().FillRect({0, 0, width, height});
    box->Update();
    manager = new TSelectionManager(form_.get());
    creator = new TSelectionCreator(form_.get());
    control = new TSelectionControl(form_.get());
    creator->SetSelectionManager(manager);
    control->SetSelectionCreator(creator);
    control->SetSelectionManager(manager);
    control->SetWinControl(box);
    control->DrawingBounds().SetDimensions(width, height);
    creator->SetEnabled(true);
    manager->SetEnabled(true);
    control->SetRunEngine(true);
  }
  ~Scene() { vcl::TheHeadlessBackend().Reset(); }

  void Send(std::uint32_t msg, std::int32_t x, std::int32_t y, std::uint16_t keys) {
    box->Perform(msg, keys, vcl::MakePointParam(x, y));
  }

  vcl::TScrollBox* box = nullptr;
  vcl::TImage* image = nullptr;
  TSelectionManager* manager = nullptr;
  TSelectionCreator* creator = nullptr;
  TSelectionControl* control = nullptr;

 private:
  std::unique_ptr<vcl::TComponent> form_;
};

void ReportSelection(benchmark::State& state, const Input& input) {
  state.counters["rects"] = double(input.rects.size());
}

// The yardsticks.

void BM_Yardstick_Trace(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  for (auto _ : state)
    benchmark::DoNotOptimize(RegionToTPath(input.region.get(), false));
  ReportSelection(state, input);
}

void BM_Yardstick_PixmanBuild(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  TimePixmanBuild(state, input);
  ReportSelection(state, input);
}

void BM_Yardstick_FullSurfaceCopy(benchmark::State& state) {
  const std::size_t bytes = std::size_t(state.range(0)) * std::size_t(state.range(1)) * 4;
  std::vector<std::byte> a(bytes), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
  }
}

// The manager's rebuild on its own, as it does it at whole zoom factors: the reduced zoomed
// region read straight from the selection (no copy of it any more), then the trace into the
// outline, with the memory the manager keeps between rebuilds. The one copy of a caller's region
// belongs to LoadRegion and is timed there.
auto Rebuild(const Input& input) {
  return [&input, tracer = std::make_unique<TOutlineTracer>(), path = TPath{}]() mutable {
    gdi::UniqueRgn zoomed(ReducedRegion(input.region.get(), 1, {0, 0}));
    tracer->Trace(zoomed.get(), path);
    benchmark::DoNotOptimize(path.Points.data());
  };
}

// Interactions.

void BM_LoadRegion(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  Scene scene(input.mask.width, input.mask.height);
  for (auto _ : state)
    scene.manager->LoadRegion(input.region.get(), {});
  ReportSelection(state, input);
}

void BM_Tick(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  Scene scene(input.mask.width, input.mask.height);
  scene.manager->LoadRegion(input.region.get(), {});
  for (auto _ : state)
    scene.manager->TimerTick(nullptr);
  ReportSelection(state, input);
}

// The two halves of an erase: the set of dash pixels, and repainting it.
void BM_EraseSet(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  const TPath outline = OutlineOf(input);
  const TRect client{0, 0, input.mask.width, input.mask.height};
  std::size_t boxes = 0;
  for (auto _ : state) {
    gdi::UniqueRgn set(OutlineDashRegion(outline, client));
    boxes = gdi::RegionBoxes(set.get()).size();
  }
  ReportSelection(state, input);
  state.counters["boxes"] = double(boxes);
}

// The same set read off the traced region's bands, as the manager erases.
void BM_EraseSetFromBands(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  HRGN copy = nullptr;
  CopyRegion(copy, input.region.get());
  gdi::UniqueRgn reduced(copy);
  RegionToTPath(reduced.get(), true);
  const TRect client{0, 0, input.mask.width, input.mask.height};
  std::size_t boxes = 0;
  for (auto _ : state) {
    gdi::UniqueRgn set(RegionOutlinePixels(reduced.get(), client));
    boxes = gdi::RegionBoxes(set.get()).size();
  }
  ReportSelection(state, input);
  state.counters["reduced_rects"] = double(gdi::RegionBoxes(reduced.get()).size());
  state.counters["boxes"] = double(boxes);
}

// A 4000 x 3000 picture holding the 4096-pixel blob selection (about 10^5 rectangles).
constexpr std::int32_t kLargeW = 4000, kLargeH = 3000;

// The ellipse a Shift-add on the large picture adds.
gdi::UniqueRgn LargeEllipse() {
  gdi::UniqueObject<gdi::DeviceContext> dc(gdi::CreateCompatibleDC(nullptr));
  gdi::BeginPath(dc.get());
  gdi::Ellipse(dc.get(), 1000, 1000, 1600, 1500);
  gdi::EndPath(dc.get());
  return gdi::UniqueRgn(gdi::PathToRegion(dc.get()));
}

// A rubber band's move with Shift held over the large selection.
void BM_RubberBandMove_Large(benchmark::State& state) {
  const Input& input = BlobInput(4096);
  Scene scene(kLargeW, kLargeH);
  scene.manager->LoadRegion(input.region.get(), {});
  scene.manager->TimerTick(nullptr);
  vcl::TheHeadlessBackend().SetKeyDown(vcl::VK_SHIFT, true);
  const auto keys = std::uint16_t(vcl::MK_LBUTTON | vcl::MK_SHIFT);
  scene.Send(vcl::WM_MOUSEMOVE, 100, 100, vcl::MK_SHIFT);  // the control learns of Shift
  scene.Send(vcl::WM_LBUTTONDOWN, 100, 100, keys);
  if (!scene.creator->Creating()) state.SkipWithError("the press started no rubber band");
  std::int32_t x = 3000;
  for (auto _ : state) {
    scene.Send(vcl::WM_MOUSEMOVE, x, 2500, keys);
    x = x == 3000 ? 3001 : 3000;
  }
  scene.Send(vcl::WM_LBUTTONUP, x, 2500, vcl::MK_SHIFT);
}

// The plain loop: the scene's outline pixels written in walk order, straight into its surface,
// the limit for this access pattern that an animation step is held to.
auto PlainLoop(Scene& scene) {
  return [path = scene.manager->GetTPath(wtNormal_WK_TL), &surface = scene.box->Screen(),
          k = std::uint32_t(0)]() mutable {
    const std::ptrdiff_t stride = surface.Width();
    auto walk = [&](TPoint a, TPoint b) {
      const std::int32_t n = std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y));
      const std::ptrdiff_t step =
          b.X != a.X ? (b.X > a.X ? 1 : -1) : (b.Y > a.Y ? stride : -stride);
      gdi::Pixel* p = surface.Row(a.Y) + a.X;
      for (std::int32_t i = 0; i < n; ++i, p += step)
        *p = (k++ & 4) != 0 ? 0xFF000000u : 0xFFFFFFFFu;
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.Points.size(); ++i) {
      if ((path.Types[i] & ~PT_CLOSEFIGURE) == PT_MOVETO) start = i;
      if ((path.Types[i] & ~PT_CLOSEFIGURE) == PT_LINETO) walk(path.Points[i - 1], path.Points[i]);
      if ((path.Types[i] & PT_CLOSEFIGURE) != 0) walk(path.Points[i], path.Points[start]);
    }
    benchmark::DoNotOptimize(surface.Pixels().data());
  };
}

// A tick of a 30 x 20 selection zoomed by 100,000, beside a tick of an outline running round the
// whole 1024 x 768 control.
void BM_Tick_HugeZoom(benchmark::State& state) {
  Scene scene(1024, 768);
  // From the origin, so that the zoomed top and left edges run across the control.
  gdi::UniqueRgn small(gdi::CreateRectRgn(0, 0, 30, 20));
  scene.manager->LoadRegion(small.get(), {});
  scene.control->SetZoomFactor(std::int32_t(state.range(0)));
  for (auto _ : state)
    scene.manager->TimerTick(nullptr);
}

void BM_Tick_RoundTheControl(benchmark::State& state) {
  Scene scene(1024, 768);
  scene.manager->SelectAll();
  for (auto _ : state)
    scene.manager->TimerTick(nullptr);
}

// The magic wand on the large picture: blobs of one colour on a background of another, the
// seed on the background (most of the picture, one connected area). Beside it, one pass over
// the picture's pixels comparing each with the seed's colour.
vcl::TBitmap& WandPicture() {
  static vcl::TBitmap picture;
  if (picture.Handle() == nullptr) {
    const Input& input = BlobInput(4096);
    picture.SetSize(kLargeW, kLargeH);
    gdi::Surface& s = picture.Handle()->Pixels();
    for (std::int32_t y = 0; y < kLargeH; ++y)
      for (std::int32_t x = 0; x < kLargeW; ++x)
        s.Row(y)[x] = input.mask.At(x, y) ? 0xFF3050A0u : 0xFFE0D0C0u + std::uint32_t((x ^ y) & 3);
  }
  return picture;
}

// A background pixel: the seed of the large connected area.
TPoint WandSeed() {
  const Input& input = BlobInput(4096);
  for (std::int32_t x = 0; x < kLargeW; ++x)
    if (!input.mask.At(x, 1500)) return {x, 1500};
  return {0, 0};
}

void BM_MagicWand_Contiguous_Large(benchmark::State& state) {
  vcl::TBitmap& picture = WandPicture();
  std::size_t rects = 0;
  for (auto _ : state) {
    gdi::UniqueRgn wand(RegionFromColor(picture, WandSeed(), 8, true));
    rects = gdi::RegionBoxes(wand.get()).size();
  }
  state.counters["rects"] = double(rects);
}

void BM_Yardstick_OnePassOverPixels_Large(benchmark::State& state) {
  const gdi::Surface& s = WandPicture().Handle()->Pixels();
  const gdi::Pixel seed = s.At(WandSeed().X, WandSeed().Y);
  for (auto _ : state) {
    std::size_t near = 0;
    for (const gdi::Pixel p : s.Pixels()) {
      const int d = std::max({std::abs(int(p & 0xFF) - int(seed & 0xFF)),
                              std::abs(int((p >> 8) & 0xFF) - int((seed >> 8) & 0xFF)),
                              std::abs(int((p >> 16) & 0xFF) - int((seed >> 16) & 0xFF))});
      near += d <= 8;
    }
    benchmark::DoNotOptimize(near);
  }
}

// Grow and shrink by n on the 1024-square selections.
void TimeMorphology(benchmark::State& state, HRGN (*operation)(HRGN, std::int32_t)) {
  const Input& input = state.range(0) == 0 ? BlobInput(1024) : NoiseInput(1024);
  const auto n = std::int32_t(state.range(1));
  for (auto _ : state)
    gdi::UniqueRgn result(operation(input.region.get(), n));
  ReportSelection(state, input);
}

void BM_Grow(benchmark::State& state) {
  TimeMorphology(state, GrowRegion);
}

void BM_Shrink(benchmark::State& state) {
  TimeMorphology(state, ShrinkRegion);
}

// A thin diagonal of 2,000 pixels: one rectangle a band, the worst case for a band sweep.
const Input& DiagonalInput() {
  static const Input input = [] {
    Input in;
    in.mask.width = in.mask.height = 2000;
    in.mask.pixels.assign(2000 * 2000, 0);
    for (int i = 0; i < 2000; ++i)
      in.mask.pixels[std::size_t(i) * 2000 + std::size_t(i)] = 255;
    in.runs = RowRuns(in.mask);
    in.region.reset(RegionOf(in.mask));
    return in;
  }();
  return input;
}

// The diagonal grown by 2,000: a band sweep once re-sorted its window for every band (15.7 s).
void BM_GrowThinDiagonal(benchmark::State& state) {
  const Input& input = DiagonalInput();
  for (auto _ : state)
    gdi::UniqueRgn result(GrowRegion(input.region.get(), 2000));
  ReportSelection(state, input);
}

void NoSetup() {}

// pixman building the input's region from its row runs, once.
auto PixmanBuild(const Input& input) {
  std::vector<pixman_box32_t> boxes;
  for (const TRect& r : input.runs)
    boxes.push_back({r.Left, r.Top, r.Right, r.Bottom});
  return [boxes = std::move(boxes)] {
    pixman_region32_t region;
    pixman_region32_init_rects(&region, boxes.data(), int(boxes.size()));
    benchmark::DoNotOptimize(region);
    pixman_region32_fini(&region);
  };
}

// A trace as the manager makes it: one tracer and one path kept from call to call, so that the
// yardstick does not swing with the allocator (a fresh tracer's memory faults in or not).
auto Trace(HRGN region) {
  return [region, tracer = std::make_shared<TOutlineTracer>(), path = TPath{}]() mutable {
    tracer->Trace(region, path);
    benchmark::DoNotOptimize(path.Points.data());
  };
}

void BM_Paired_Trace_vs_PixmanBuild(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  Paired(state, NoSetup, Trace(input.region.get()), PixmanBuild(input));
  ReportSelection(state, input);
}

void BM_Paired_Rebuild_vs_PixmanBuild(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  Paired(state, NoSetup, Rebuild(input), PixmanBuild(input));
  ReportSelection(state, input);
}

void BM_Paired_Clear_vs_Trace(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  Scene scene(input.mask.width, input.mask.height);
  Paired(
      state,
      [&] {
        scene.manager->LoadRegion(input.region.get(), {});
        scene.manager->TimerTick(nullptr);
      },
      [&] { scene.manager->LoadRegion(nullptr, {}); }, Trace(input.region.get()));
  ReportSelection(state, input);
}

void BM_Paired_DragStep_vs_Trace(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  Scene scene(input.mask.width, input.mask.height);
  scene.manager->LoadRegion(input.region.get(), {});
  std::int32_t dx = 1;
  Paired(
      state, [&] { scene.manager->TimerTick(nullptr); },
      [&] {
        scene.manager->ShiftSelection(dx, 0);
        dx = -dx;
      },
      Trace(input.region.get()));
  ReportSelection(state, input);
}

// The large picture's blob selection shown at zoom 0 and zoomed out to -3 (a quarter of each
// side, as the Qt view shows it): a tick and a drag step, each beside the trace of the outline
// that zoom shows. The ratios should not grow when zoomed out.
struct ZoomedScene {
  explicit ZoomedScene(std::int32_t zoom)
      : input(BlobInput(4096)),
        scene(zoom < 0 ? kLargeW / (1 - zoom) : kLargeW,
              zoom < 0 ? kLargeH / (1 - zoom) : kLargeH) {
    scene.control->SetZoomFactor(zoom);
    scene.control->DrawingBounds().SetDimensions(kLargeW, kLargeH);
    scene.manager->LoadRegion(input.region.get(), {});
    HRGN shown = nullptr;
    CopyRegion(shown, scene.manager->GetZoomedRegion());
    zoomed.reset(shown);
  }
  const Input& input;
  Scene scene;
  gdi::UniqueRgn zoomed;
};

void BM_Paired_ZoomedTick_vs_Trace(benchmark::State& state) {
  ZoomedScene z(std::int32_t(state.range(0)));
  Paired(
      state, NoSetup, [&] { z.scene.manager->TimerTick(nullptr); }, Trace(z.zoomed.get()));
  state.counters["rects"] = double(gdi::RegionBoxes(z.zoomed.get()).size());
}

void BM_Paired_ZoomedDragStep_vs_Trace(benchmark::State& state) {
  ZoomedScene z(std::int32_t(state.range(0)));
  std::int32_t dx = 4;
  Paired(
      state, [&] { z.scene.manager->TimerTick(nullptr); },
      [&] {
        z.scene.manager->ShiftSelection(dx, 0);
        dx = -dx;
      },
      Trace(z.zoomed.get()));
  state.counters["rects"] = double(gdi::RegionBoxes(z.zoomed.get()).size());
}

// Shift + an ellipse on the large picture holding the blob selection, from the release to the
// outline drawn.
struct ShiftAddLarge {
  explicit ShiftAddLarge(bool drawOnChange = false)
      : input(BlobInput(4096)), scene(kLargeW, kLargeH), ellipse(LargeEllipse()) {
    scene.manager->DrawOnChange = drawOnChange;
    Reset();
    Add();
    HRGN after = nullptr;
    CopyRegion(after, scene.manager->GetRegion());
    result.reset(after);
  }

  // The selection before the Shift-add, its outline drawn.
  void Reset() {
    scene.manager->LoadRegion(input.region.get(), {});
    scene.manager->TimerTick(nullptr);
  }
  // With DrawOnChange the change itself draws the new outline.
  void Add() {
    scene.manager->LoadRegion(ellipse.get(), vcl::ssShift);
    if (!scene.manager->DrawOnChange) scene.manager->TimerTick(nullptr);
  }

  const Input& input;
  Scene scene;
  gdi::UniqueRgn ellipse;
  gdi::UniqueRgn result;  // the selection the Shift-add leaves
};

// The Shift-add beside the trace of the selection it leaves, as specified (drawn at the tick
// after the erase) and with DrawOnChange (drawn at once, only the old dashes it leaves repainted).
void BM_Paired_ShiftAdd_vs_Trace_Large(benchmark::State& state) {
  ShiftAddLarge add(state.range(0) != 0);
  Paired(
      state, [&] { add.Reset(); }, [&] { add.Add(); }, Trace(add.result.get()));
  state.counters["rects"] = double(gdi::RegionBoxes(add.result.get()).size());
}

// The plain copy: the pixels of a set copied from the picture into the scene's surface with a
// plain loop, band by band and row by row as the repaint walks them.
auto PlainCopy(Scene& scene, HRGN set) {
  const std::span<const pixman_box32_t> boxes = gdi::RegionBoxes(set);
  std::vector<std::pair<std::size_t, std::size_t>> bands;  // [begin, end) of each band's boxes
  for (std::size_t i = 0; i < boxes.size();) {
    std::size_t end = i + 1;
    while (end < boxes.size() && boxes[end].y1 == boxes[i].y1)
      ++end;
    bands.emplace_back(i, end);
    i = end;
  }
  const gdi::Surface& picture = scene.image->Picture().Handle()->Pixels();
  return [boxes, bands = std::move(bands), &picture, &surface = scene.box->Screen()] {
    for (const auto& [begin, end] : bands)
      for (std::int32_t y = boxes[begin].y1; y < boxes[begin].y2; ++y) {
        const gdi::Pixel* from = picture.Row(y);
        gdi::Pixel* to = surface.Row(y);
        for (std::size_t i = begin; i < end; ++i)
          for (std::int32_t x = boxes[i].x1; x < boxes[i].x2; ++x)
            to[x] = from[x] | 0xFF000000u;
      }
    benchmark::DoNotOptimize(surface.Pixels().data());
  };
}

// Repainting the dash pixels of an outline, as an erase hands them over, beside copying the same
// pixels from the picture with a plain loop.
void BM_Paired_Repaint_vs_PlainCopy(benchmark::State& state) {
  const Input& input = SelectionInput(state);
  Scene scene(input.mask.width, input.mask.height);
  const gdi::UniqueRgn set(
      OutlineDashRegion(OutlineOf(input), {0, 0, input.mask.width, input.mask.height}));
  gdi::UniqueRgn handed;
  Paired(
      state,
      [&] {
        HRGN copy = nullptr;
        CopyRegion(copy, set.get());
        handed.reset(copy);
      },
      [&] {
        scene.box->InvalidateOwned(std::move(handed));
        scene.box->Update();
      },
      PlainCopy(scene, set.get()));
  ReportSelection(state, input);
}

// The same Shift-add with DrawOnChange beside its floor: the work no implementation that keeps what
// the user sees can leave out, each part done by a plain loop: the trace of the new selection, the
// old outline's pixels copied back from the picture, and the new outline's pixels written once.
// Reported besides: the trace alone and the floor as a multiple of it.
void BM_Paired_ShiftAdd_vs_Floor_Large(benchmark::State& state) {
  ShiftAddLarge add(true);
  const gdi::UniqueRgn oldZoomed(ReducedRegion(add.input.region.get(), 1, {0, 0}));
  const gdi::UniqueRgn oldPixels(RegionOutlinePixels(oldZoomed.get(), {0, 0, kLargeW, kLargeH}));
  auto trace = Trace(add.result.get());
  auto repaint = PlainCopy(add.scene, oldPixels.get());
  auto draw = PlainLoop(add.scene);  // the outline the Shift-add leaves
  using Clock = std::chrono::steady_clock;
  Clock::duration traced{};
  Paired(
      state, [&] { add.Reset(); }, [&] { add.Add(); },
      [&] {
        const Clock::time_point t0 = Clock::now();
        trace();
        traced += Clock::now() - t0;
        repaint();
        draw();
      });
  const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double traceMs = 1e3 * std::chrono::duration<double>(traced).count() / n;
  state.counters["trace_ms"] = traceMs;
  state.counters["floor_per_trace"] =
      traceMs > 0 ? state.counters["yardstick_ms"].value / traceMs : 0;
}

// An ellipse of 2000 x 1500 dragged out on the large picture, from the release to the outline
// drawn (at the tick after the change, as specified): antialiased beside plain.
void BM_Paired_AntialiasedEllipse_vs_Plain(benchmark::State& state) {
  Scene scene(kLargeW, kLargeH);
  scene.creator->SelectionShapeType = ssEllipse;  // dragged from corner to corner
  const auto pressAndMove = [&](bool antialias) {
    scene.creator->Antialias = antialias;
    scene.manager->LoadRegion(nullptr, {});
    scene.Send(vcl::WM_LBUTTONDOWN, 1000, 750, vcl::MK_LBUTTON);
    scene.Send(vcl::WM_MOUSEMOVE, 2990, 2240, vcl::MK_LBUTTON);
  };
  const auto release = [&] {
    scene.Send(vcl::WM_LBUTTONUP, 3000, 2250, 0);
    scene.manager->TimerTick(nullptr);
  };
  Paired(
      state, [&] { pressAndMove(true); }, release, [&] { pressAndMove(false); }, release);
  scene.creator->Antialias = true;
  pressAndMove(true);
  release();
  const TCoverage* soft = scene.manager->GetCoverage();
  state.counters["soft"] = soft != nullptr;
  if (soft != nullptr) state.counters["box_width"] = soft->Width();
  // Memory for each pixel of the ellipse's box: its inside and outside cost a byte a tile.
  if (soft != nullptr)
    state.counters["bytes_per_pixel"] =
        double(soft->StoredBytes()) / (double(soft->Width()) * soft->Height());
}

// A plain rectangle added to a soft selection of the large picture (a feathered ellipse): the
// cost follows the rectangle (side 100 or 1000), not the picture.
void BM_AddRectangleToSoftSelection(benchmark::State& state) {
  Scene scene(kLargeW, kLargeH);
  const gdi::UniqueRgn ellipse(LargeEllipse());
  scene.manager->LoadRegion(ellipse.get(), {});
  scene.manager->FeatherSelection(8);
  const auto side = std::int32_t(state.range(0));
  const gdi::UniqueRgn rect(gdi::CreateRectRgn(100, 100, 100 + side, 100 + side));
  for (auto _ : state) {
    scene.manager->LoadRegion(rect.get(), vcl::ssShift);
    state.PauseTiming();
    scene.manager->LoadRegion(rect.get(), vcl::ssCtrl);  // back as it was
    state.ResumeTiming();
  }
  state.counters["soft"] = scene.manager->GetCoverage() != nullptr;
}

// The same rectangle (side 100) added beside the feathered ellipse, far from it: the coverage
// first grows to hold it.
void BM_AddRectangleBesideSoftSelection(benchmark::State& state) {
  Scene scene(kLargeW, kLargeH);
  const gdi::UniqueRgn ellipse(LargeEllipse());
  scene.manager->LoadRegion(ellipse.get(), {});
  scene.manager->FeatherSelection(8);
  const TCoverage feathered = *scene.manager->GetCoverage();
  const gdi::UniqueRgn rect(gdi::CreateRectRgn(3500, 2500, 3600, 2600));
  for (auto _ : state) {
    state.PauseTiming();
    scene.manager->LoadCoverage(feathered, smReplace);
    state.ResumeTiming();
    scene.manager->LoadRegion(rect.get(), vcl::ssShift);
  }
  state.counters["box_pixels"] = double(scene.manager->GetCoverage()->Width()) *
                                 double(scene.manager->GetCoverage()->Height());
}

// A soft selection over the whole large picture (the blobs, feathered by 2) dragged against the
// picture's left edge, 4 pixels out and back a step: every other step cuts what leaves the
// bounds, so its coverage and region are made again.
void BM_SoftDragAcrossTheEdge_Large(benchmark::State& state) {
  const Input& input = BlobInput(4096);
  Scene scene(kLargeW, kLargeH);
  scene.manager->LoadRegion(input.region.get(), {});
  scene.manager->FeatherSelection(2);
  std::int32_t dx = -4;
  for (auto _ : state) {
    scene.manager->ShiftSelection(dx, 0);
    dx = -dx;
  }
  state.counters["soft"] = scene.manager->GetCoverage() != nullptr;
}

void BM_Paired_AnimationStep_vs_PlainLoop(benchmark::State& state) {
  const Input& input = BlobInput(int(state.range(0)));
  Scene scene(input.mask.width, input.mask.height);
  scene.manager->LoadRegion(input.region.get(), {});
  Paired(
      state, NoSetup, [&] { scene.manager->TimerTick(nullptr); }, PlainLoop(scene));
  state.counters["rects"] = double(input.rects.size());
}

void MorphologyArgs(benchmark::internal::Benchmark* b) {
  for (const std::int64_t kind : {0, 1})
    for (const std::int64_t n : {1, 4, 16})
      b->Args({kind, n});
  b->ArgNames({"noise", "n"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Paired_AntialiasedEllipse_vs_Plain)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_AddRectangleToSoftSelection)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRectangleBesideSoftSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftDragAcrossTheEdge_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired_ZoomedTick_vs_Trace)
    ->ArgName("zoom")
    ->Arg(0)
    ->Arg(-3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Paired_ZoomedDragStep_vs_Trace)
    ->ArgName("zoom")
    ->Arg(0)
    ->Arg(-3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Grow)->Apply(MorphologyArgs);
BENCHMARK(BM_Shrink)->Apply(MorphologyArgs);
BENCHMARK(BM_GrowThinDiagonal)->Unit(benchmark::kMillisecond);

void SelectionArgs(benchmark::internal::Benchmark* b) {
  for (const std::int64_t kind : {0, 1})
    for (const std::int64_t size : {1024, 4096})
      b->Args({kind, size});
  b->ArgNames({"noise", "size"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Paired_Trace_vs_PixmanBuild)->Apply(SelectionArgs)->UseManualTime();
BENCHMARK(BM_Paired_Rebuild_vs_PixmanBuild)->Apply(SelectionArgs)->UseManualTime();
BENCHMARK(BM_Paired_Clear_vs_Trace)->Apply(SelectionArgs)->UseManualTime();
BENCHMARK(BM_Paired_DragStep_vs_Trace)->Apply(SelectionArgs)->UseManualTime();
// One pointer move of the interactive transform on the 4096-square blobs in a 4000 x 3000
// picture shown through a 1600 x 900 view (scrolled to its middle), with DrawOnChange: the kept
// selection carried by the new map within what is in view (and a pixel round) and shown, its
// outline drawn; beside the trace of the whole carried selection. The moves alternate between
// two maps, so each one changes the selection: a move by a few pixels (arg 0), or a turn of
// 17 and 17.5 degrees at scale 1.1 about the middle (arg 1). The target: within a 60 Hz frame.
void BM_Paired_TransformMove_vs_Trace(benchmark::State& state) {
  const Input& input = BlobInput(4096);
  Scene scene(kLargeW, kLargeH);
  scene.box->SetBounds(0, 0, 1600, 900);
  scene.box->ScrollTo(vcl::SB_HORZ, 1200);
  scene.box->ScrollTo(vcl::SB_VERT, 1000);
  scene.manager->DrawOnChange = true;
  scene.manager->LoadRegion(input.region.get(), {});
  scene.manager->TimerTick(nullptr);
  const TRect inView{1199, 999, 2801, 1901};
  const auto map = [&](int k) {
    if (state.range(0) == 0) return TAffineMap{1, 0, 0, 1, 3.0 + k, 2.0 + k};
    const double a = (17 + 0.5 * k) * 3.14159265358979323846 / 180, c = 2048;
    const double cs = std::cos(a) * 1.1, sn = std::sin(a) * 1.1;
    return TAffineMap{cs, sn, -sn, cs, c - cs * c + sn * c, c - sn * c - cs * c};
  };
  gdi::UniqueRgn whole(TransformRegionByMap(input.region.get(), map(0)));
  int k = 0;
  Paired(
      state, [] {},
      [&] {
        k ^= 1;
        gdi::UniqueRgn shown(TransformRegionByMap(input.region.get(), map(k), inView));
        scene.manager->RestoreSelection(shown.get(), nullptr);
      },
      Trace(whole.get()));
  state.counters["frame_ms"] = 1000.0 / 60;
}

BENCHMARK(BM_Paired_TransformMove_vs_Trace)
    ->ArgName("rotate")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Paired_AnimationStep_vs_PlainLoop)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Paired_Repaint_vs_PlainCopy)->Apply(SelectionArgs)->UseManualTime();
BENCHMARK(BM_Paired_ShiftAdd_vs_Trace_Large)
    ->ArgName("draw_on_change")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Paired_ShiftAdd_vs_Floor_Large)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Yardstick_Trace)->Apply(SelectionArgs);
BENCHMARK(BM_Yardstick_PixmanBuild)->Apply(SelectionArgs);
BENCHMARK(BM_LoadRegion)->Apply(SelectionArgs);
BENCHMARK(BM_Tick)->Apply(SelectionArgs);
BENCHMARK(BM_EraseSet)->Apply(SelectionArgs);
BENCHMARK(BM_EraseSetFromBands)->Apply(SelectionArgs);
BENCHMARK(BM_RubberBandMove_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yardstick_FullSurfaceCopy)->Args({kLargeW, kLargeH})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tick_HugeZoom)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tick_RoundTheControl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagicWand_Contiguous_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yardstick_OnePassOverPixels_Large)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glintrail::bench
