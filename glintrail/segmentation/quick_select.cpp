// Quick selection: the strokes, the levels and the rounds of learning and cutting.
#include "glintrail/segmentation/quick_select.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "glintrail/segmentation/quick_select_p.h"

namespace glintrail {
namespace detail {
namespace {

// The x range [lo, hi] of row y within r of the segment a-b (lo > hi: none). The capsule round
// the segment is convex, so its row is one interval: the union of its discs' and its band's.
void RowOfCapsule(double ax, double ay, double bx, double by, double r, double y, double& lo,
                  double& hi) {
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  const auto disc = [&](double cx, double cy) {
    const double dy = y - cy;
    if (dy * dy > r * r) return;
    const double half = std::sqrt(r * r - dy * dy);
    lo = std::min(lo, cx - half);
    hi = std::max(hi, cx + half);
  };
  disc(ax, ay);
  disc(bx, by);
  const double dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
  if (length == 0 || (dy == 0 && std::abs(y - ay) > r)) return;
  // Within the band: 0 <= (p - a).d <= length and |(p - a) x d| <= r, d the unit direction;
  // both linear in x along the row.
  const double ux = dx / length, uy = dy / length;
  double from = -std::numeric_limits<double>::infinity(), to = -from;
  const auto within = [&](double slope, double offset, double least, double most) {
    // least <= slope * x + offset <= most
    if (slope == 0) {
      if (offset < least || offset > most) from = 1, to = 0;
      return;
    }
    double a = (least - offset) / slope, b = (most - offset) / slope;
    if (a > b) std::swap(a, b);
    from = std::max(from, a);
    to = std::min(to, b);
  };
  within(ux, -ax * ux + (y - ay) * uy, 0, length);
  within(-uy, ax * uy + (y - ay) * ux, -r, r);
  if (from <= to) lo = std::min(lo, from), hi = std::max(hi, to);
}

}  // namespace

std::vector<StrokeRun> StrokeRuns(const TBrushStroke& stroke, std::int32_t width,
                                  std::int32_t height) {
  std::vector<StrokeRun> runs;
  if (stroke.points.empty() || stroke.radius < 0) return runs;
  const double r = stroke.radius;
  std::int64_t top = INT64_MAX, bottom = INT64_MIN;
  for (const TPoint p : stroke.points)
    top = std::min<std::int64_t>(top, p.Y), bottom = std::max<std::int64_t>(bottom, p.Y);
  top = std::max<std::int64_t>(0, top - stroke.radius);
  bottom = std::min<std::int64_t>(height - 1, bottom + stroke.radius);
  std::vector<std::pair<double, double>> pieces;
  for (std::int64_t y = top; y <= bottom; ++y) {
    pieces.clear();
    // Each link of the polyline, or the one point as a link of no length.
    const std::size_t n = stroke.points.size(), links = std::max<std::size_t>(1, n - 1);
    for (std::size_t i = 0; i < links; ++i) {
      const TPoint a = stroke.points[i], b = stroke.points[std::min(i + 1, n - 1)];
      double lo = 0, hi = 0;
      RowOfCapsule(a.X, a.Y, b.X, b.Y, r, double(y), lo, hi);
      if (lo <= hi) pieces.emplace_back(std::ceil(lo), std::floor(hi));
    }
    std::sort(pieces.begin(), pieces.end());
    for (std::size_t i = 0; i < pieces.size();) {
      double lo = pieces[i].first, hi = pieces[i].second;
      for (++i; i < pieces.size() && pieces[i].first <= hi + 1; ++i)
        hi = std::max(hi, pieces[i].second);
      const double x0 = std::max(lo, 0.0), x1 = std::min(hi + 1, double(width));
      if (x0 < x1) runs.push_back({std::int32_t(y), std::int32_t(x0), std::int32_t(x1)});
    }
  }
  return runs;
}

std::size_t QuickSelectState::CoarsestStep() const {
  // The levels stop at the first of at most kQuickCoarsePixels.
  return coarseToFine ? levels.size() - 1 : 0;
}

bool QuickSelectState::Paint(const TBrushStroke& stroke) {
  const auto runs = StrokeRuns(stroke, width, height);
  if (runs.empty()) return false;
  QuickLevel& full = levels[0];
  const Fixed side = stroke.object ? Fixed::Object : Fixed::Background;
  TRect box = strokesBox;
  for (const StrokeRun& run : runs) {
    std::fill(full.fixed.begin() + std::ptrdiff_t(full.Index(run.x0, run.y)),
              full.fixed.begin() + std::ptrdiff_t(full.Index(run.x1, run.y)), side);
    if (box.Right <= box.Left)
      box = {run.x0, run.y, run.x1, run.y + 1};
    else
      box = {std::min(box.Left, run.x0), std::min(box.Top, run.y), std::max(box.Right, run.x1),
             std::max(box.Bottom, run.y + 1)};
  }
  strokesBox = box;
  anyObjectStroke = anyObjectStroke || stroke.object;
  return true;
}

}  // namespace detail

TQuickSelect::TQuickSelect(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                           std::ptrdiff_t stride)
    : state_(std::make_unique<detail::QuickSelectState>()) {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width)
    throw std::invalid_argument("TQuickSelect: no picture");
  if (std::int64_t(width) * height >= std::int64_t(INT32_MAX))
    throw std::length_error("TQuickSelect: picture too large");
  auto& s = *state_;
  s.pixels = pixels;
  s.width = width;
  s.height = height;
  s.stride = stride;
  // The picture's own level now, its labels the object's mask; the coarser ones at the first
  // stroke.
  detail::QuickLevel& full = s.levels.emplace_back();
  full.width = width;
  full.height = height;
  full.labels.assign(std::size_t(width) * std::size_t(height), 0);
}

TQuickSelect::~TQuickSelect() = default;

TQuickSelect::TQuickSelect(const TQuickSelect& other)
    : state_(std::make_unique<detail::QuickSelectState>(*other.state_)) {}

TQuickSelect& TQuickSelect::operator=(const TQuickSelect& other) {
  if (this != &other) *state_ = *other.state_;
  return *this;
}

std::int32_t TQuickSelect::Width() const {
  return state_->width;
}
std::int32_t TQuickSelect::Height() const {
  return state_->height;
}
const std::uint32_t* TQuickSelect::Pixels() const {
  return state_->pixels;
}
std::ptrdiff_t TQuickSelect::Stride() const {
  return state_->stride;
}
void TQuickSelect::SetCoarseToFine(bool on) {
  // The models and labels so far came from the other way: the next stroke starts them afresh.
  state_->coarseToFine = on;
  state_->wholeGraph.reset();
  state_->modelled = false;
}
const std::vector<std::uint8_t>& TQuickSelect::Mask() const {
  return state_->levels[0].labels;
}

void TQuickSelect::Clear() {
  auto& s = *state_;
  for (auto& level : s.levels) {
    std::fill(level.fixed.begin(), level.fixed.end(), detail::Fixed::Free);
    std::fill(level.labels.begin(), level.labels.end(), 0);
  }
  s.strokesBox = {};
  s.anyObjectStroke = false;
  s.modelled = false;
  s.wholeGraph.reset();
}

bool TQuickSelect::AddStroke(const TBrushStroke& stroke) {
  auto& s = *state_;
  if (!s.Built()) s.BuildLevels();
  if (!s.Paint(stroke)) return false;
  if (!s.anyObjectStroke) return true;  // only background marked: no object yet
  const std::size_t coarsest = s.CoarsestStep();
  for (std::size_t step = 1; step <= coarsest; ++step)
    s.FixCoarser(step);
  // GrabCut's rounds on the coarsest level: learn, cut, and again; a later stroke starts from
  // the models and labels it left, one round.
  const int rounds = s.modelled ? 1 : kQuickRounds;
  for (int round = 0; round < rounds; ++round) {
    // Each stroke's first round learns anew: a stroke may bring colours the models lack.
    s.Learn(coarsest, !s.modelled && round == 0, round == 0);
    s.CutWhole(coarsest);
  }
  s.modelled = true;
  for (std::size_t step = coarsest; step-- > 0;)
    s.CutBand(step);
  return true;
}

}  // namespace glintrail
