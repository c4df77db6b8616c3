// The crawling dashes: one animation step of an outline per call.
#include <array>

#include "glintrail/geometry/dash_plan_p.h"
#include "glintrail/geometry/dash_walk_p.h"
#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/geometry/wrap_int_p.h"
#include "glintrail/platform/vcl/backend.h"

namespace glintrail {

std::int32_t DotsPhase = 0;

namespace {

const TLinePatternArray& PatternOf(TLinesPattern pattern) {
  switch (pattern) {
    case TLinesPattern::Dot:
      return lpDot;
    case TLinesPattern::DotDash:
      return lpDotDash;
    case TLinesPattern::Dash_2px:
      return lpDash_2px;
    case TLinesPattern::Dash_8px:
      return lpDash_8px;
    default:
      return lpDash_4px;
  }
}

std::array<gdi::Pixel, 16> Colors(const TLinePatternArray& entries) {
  std::array<gdi::Pixel, 16> colors{};
  for (std::size_t i = 0; i < 16; ++i)
    colors[i] = gdi::ColorToPixel(entries[i] != 0 ? clBlack : clWhite);
  return colors;
}

// Draws the dashes of one animation step, segment by segment. Only the steps on the canvas's
// surface are drawn; the pattern index still counts every step of the walk. Where nothing clips
// the canvas, pixels are written straight into the surface, one write each, or (given a plan)
// into the plan, which draws them when the walk is done.
class DashPainter {
 public:
  DashPainter(TMovingDotsData& data, detail::DashPlan* plan)
      : data_(data), start_(std::uint32_t(data.Counter)), plan_(plan) {}

  // The common case inline: a straight segment on an unclipped surface (nothing is direct
  // before the first segment binds the canvas).
  void Segment(TPoint from, TPoint to) {
    if (direct_ && (from.X == to.X || from.Y == to.Y) && Contains(from) && Contains(to))
      return WriteWhole(from, to);
    ClippedSegment(from, to);
  }

  // What the surface does not hold whole, and the first segment.
  [[gnu::noinline]] void ClippedSegment(TPoint from, TPoint to) {
    if (!bound_) {
      Bind();
      return Segment(from, to);
    }
    const detail::SegmentSteps steps(from, to);
    const auto [first, last] = steps.Inside(clip_);
    if (first < last) {
      data_.Counter = detail::Add32(data_.Counter, std::int32_t(std::uint32_t(first)));
      if (direct_ && steps.Straight())
        WriteRun(steps, first, last);
      else
        steps.ForEachPixel(first, last, [this](std::int32_t x, std::int32_t y) { Plot(x, y); });
    }
    // The steps after the surface, like those before it, only move the pattern on.
    data_.Counter = detail::Add32(data_.Counter, std::int32_t(std::uint32_t(steps.Count() - last)));
  }

  // A closed figure of straight sides all on an unclipped surface, the form of every traced
  // outline, in one loop: no call, bounds check or changed-area update a side, which is most of
  // what a walk of many short sides costs. False, nothing drawn, for any other figure, and while
  // a plan is being made.
  bool Figure(const TPoint* p, std::size_t n) {
    if (!bound_) Bind();
    if (!direct_ || planned_) return false;
    TPoint lo = p[0], hi = p[0];
    for (std::size_t i = 0; i < n; ++i) {
      const TPoint a = p[i], b = p[i + 1 < n ? i + 1 : 0];
      if (a.X != b.X && a.Y != b.Y) return false;
      lo = {std::min(lo.X, a.X), std::min(lo.Y, a.Y)};
      hi = {std::max(hi.X, a.X), std::max(hi.Y, a.Y)};
    }
    if (!Contains(lo) || !Contains(hi)) return false;
    std::uint32_t k = std::uint32_t(data_.Counter);
    for (std::size_t i = 0; i < n; ++i) {
      const TPoint a = p[i], b = p[i + 1 < n ? i + 1 : 0];
      gdi::Pixel* at = surface_->Row(a.Y) + a.X;
      const std::ptrdiff_t step =
          a.Y == b.Y ? (b.X > a.X ? 1 : -1) : (b.Y > a.Y ? width_ : -width_);
      for (std::int32_t m = std::abs(b.X - a.X) + std::abs(b.Y - a.Y); m > 0; --m, at += step)
        *at = colors_[k++ & 15];
    }
    data_.Counter = detail::Wrap(k);
    // Every point starts a side, so the points' box is the pixels' box, unless there are none.
    if (lo.X != hi.X || lo.Y != hi.Y) Changed(lo, hi);
    return true;
  }

  void Moved(TPoint p) {
    moved_ = true;
    lastMove_ = p;
  }
  void Bezier() { bezier_ = true; }

  // What the direct writes changed, marked once. A plan made on the way is drawn, and kept for
  // the next step when the walk met nothing it cannot repeat.
  void Finish() {
    if (planned_) {
      detail::DashPlan& plan = *plan_;
      plan.Draw(*surface_, colors_, start_);
      plan.state = bezier_ ? detail::DashPlan::State::None : detail::DashPlan::State::Planned;
      plan.changed = changed_;
      plan.moved = moved_;
      plan.lastMove = lastMove_;
    }
    if (changed_.Left < changed_.Right) surface_->MarkChanged(changed_);
  }

 private:
  // The canvas's context is asked for only when there is something to draw.
  void Bind() {
    gdi::HDC dc = data_.Canvas->Handle();
    surface_ = dc->Target();
    if (surface_ != nullptr) clip_ = {0, 0, surface_->Width(), surface_->Height()};
    direct_ = surface_ != nullptr && !dc->clip;
    if (surface_ != nullptr) width_ = surface_->Width();
    planned_ = direct_ && plan_ != nullptr && plan_->Begin();
    bound_ = true;
  }

  void Plot(std::int32_t x, std::int32_t y) {
    if (!direct_) return MovingDots(x, y, &data_);
    if (planned_) {
      plan_->Add({x, y}, {0, 0}, 1, std::uint32_t(data_.Counter) - start_);
      Changed({x, y}, {x, y});  // kept with the plan
    } else {
      surface_->Row(y)[x] = colors_[std::uint32_t(data_.Counter) & 15];
      surface_->MarkPixelChanged(x, y);
    }
    data_.Counter = detail::Add32(data_.Counter, 1);
  }

  bool Contains(TPoint p) const {
    return p.X >= clip_.Left && p.X < clip_.Right && p.Y >= clip_.Top && p.Y < clip_.Bottom;
  }

  void Changed(TPoint a, TPoint b) {
    const TRect r{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1,
                  std::max(a.Y, b.Y) + 1};
    if (changed_.Left >= changed_.Right) {
      changed_ = r;
      return;
    }
    changed_ = {std::min(changed_.Left, r.Left), std::min(changed_.Top, r.Top),
                std::max(changed_.Right, r.Right), std::max(changed_.Bottom, r.Bottom)};
  }

  // n pixels from `from` on, one unit step apart, straight into the surface.
  void WriteStraight(TPoint from, TPoint unit, std::int64_t n) {
    if (n <= 0) return;
    std::uint32_t k = std::uint32_t(data_.Counter);
    if (planned_) {
      plan_->Add(from, unit, n, k - start_);
      k += std::uint32_t(n);
    } else {
      const std::ptrdiff_t stride = unit.X + std::ptrdiff_t(unit.Y) * width_;
      gdi::Pixel* p = surface_->Row(from.Y) + from.X;
      for (std::int64_t i = 0; i < n; ++i, p += stride)
        *p = colors_[k++ & 15];
    }
    data_.Counter = detail::Wrap(k);
    const std::int32_t last = std::int32_t(n - 1);
    Changed(from, {from.X + unit.X * last, from.Y + unit.Y * last});
  }

  void WriteWhole(TPoint from, TPoint to) {
    const TPoint unit{(to.X > from.X) - (to.X < from.X), (to.Y > from.Y) - (to.Y < from.Y)};
    WriteStraight(from, unit, std::max(std::abs(to.X - from.X), std::abs(to.Y - from.Y)));
  }

  void WriteRun(const detail::SegmentSteps& steps, std::int64_t first, std::int64_t last) {
    WriteStraight(steps.At(first), steps.MajorStep(), last - first);
  }

  TMovingDotsData& data_;
  const std::uint32_t start_;  // the walk's first entry
  detail::DashPlan* plan_;
  gdi::Surface* surface_ = nullptr;
  TRect clip_{};
  TRect changed_{};
  std::int32_t width_ = 0;
  bool direct_ = false, bound_ = false, planned_ = false;
  bool moved_ = false, bezier_ = false;
  TPoint lastMove_{};
  const std::array<gdi::Pixel, 16> colors_ = Colors(*data_.Pattern);
};

}  // namespace

void MovingDots(std::int32_t x, std::int32_t y, void* data) {
  auto* d = static_cast<TMovingDotsData*>(data);
  const std::int32_t entry = ((d->Counter % 16) + 16) % 16;
  d->Canvas->SetPixels(x, y, (*d->Pattern)[std::size_t(entry)] != 0 ? clBlack : clWhite);
  d->Counter = detail::Add32(d->Counter, 1);
}

namespace {

// The step from the plan of the same path, with what the walk would leave behind: its writes
// marked, and the pen where the last move-to put it (a context recording a path keeps only the
// last of a row of move-tos, so one is the same as all of them).
void DrawFromPlan(vcl::TCanvas& canvas, gdi::Surface& surface, const TLinePatternArray& entries,
                  std::uint32_t start, const detail::DashPlan& plan) {
  plan.Draw(surface, Colors(entries), start);
  if (plan.changed.Left < plan.changed.Right) surface.MarkChanged(plan.changed);
  if (plan.moved) canvas.MoveTo(plan.lastMove.X, plan.lastMove.Y);
}

// The plan that knows this path on the canvas's unclipped surface (made, or to be made on this
// step's walk); nullptr when there is none, after remembering the path for the next step.
detail::DashPlan* KnownPlan(vcl::TCanvas& canvas, const TPath& path, detail::DashPlan& plan,
                            gdi::Surface*& surface) {
  if (path.Points.empty()) return nullptr;
  gdi::HDC dc = canvas.Handle();
  surface = dc->Target();
  if (surface == nullptr || dc->clip) return nullptr;
  if (plan.Describes(path, *surface)) return &plan;
  plan.Remember(path, *surface);
  return nullptr;
}

void DrawStep(vcl::TCanvas& canvas, const TPath& path, TLinesPattern pattern,
              detail::DashPlan* plan) {
  const TLinePatternArray entries = PatternOf(pattern);  // the call's own copy
  if (DotsPhase <= 0) DotsPhase = 15;
  TMovingDotsData data{&canvas, DotsPhase, &entries};
  --DotsPhase;
  detail::DashPlan* known = nullptr;
  if (plan != nullptr) {
    gdi::Surface* surface = nullptr;
    known = KnownPlan(canvas, path, *plan, surface);
    if (known != nullptr && known->state == detail::DashPlan::State::Planned)
      return DrawFromPlan(canvas, *surface, entries, std::uint32_t(data.Counter), *known);
  }
  DashPainter painter(data, known);  // the second step of a path makes its plan
  detail::WalkOutline(
      path, [&](TPoint a, TPoint b) { painter.Segment(a, b); },
      [&](TPoint p) {
        painter.Moved(p);
        canvas.MoveTo(p.X, p.Y);
      },
      [&] {
        painter.Bezier();
        vcl::ShowMessage("PT_BEZIERTO");
      },
      [&](const TPoint* points, std::size_t n) { return painter.Figure(points, n); });
  painter.Finish();
}

}  // namespace

TDashStrips::TDashStrips() : plan_(std::make_unique<detail::DashPlan>()) {}
TDashStrips::~TDashStrips() = default;

void DrawAnimatedPolygon(vcl::TCanvas& canvas, const TPath& path, TLinesPattern pattern) {
  DrawStep(canvas, path, pattern, nullptr);
}

void DrawAnimatedPolygon(vcl::TCanvas& canvas, const TPath& path, TLinesPattern pattern,
                         TDashStrips& strips) {
  DrawStep(canvas, path, pattern, strips.plan_.get());
}

void DrawPathPolygons(gdi::HDC dc, const TPath& path) {
  std::vector<TPoint> polygon;
  const std::size_t n = std::min(path.Points.size(), path.Types.size());
  for (std::size_t i = 0; i < n; ++i) {
    polygon.push_back(path.Points[i]);
    if ((path.Types[i] & PT_CLOSEFIGURE) == 0) continue;
    gdi::Polygon(dc, polygon.data(), static_cast<int>(polygon.size()));
    polygon.clear();
  }
}

}  // namespace glintrail
