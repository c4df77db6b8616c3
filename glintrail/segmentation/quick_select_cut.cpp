// Quick selection's cuts: the coarsest level whole, the finer ones along the outline.
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "glintrail/segmentation/max_flow.h"
#include "glintrail/segmentation/quick_select_p.h"

namespace glintrail::detail {
namespace {

// Costs in 1/16ths as the solver's whole numbers; a fixed pixel's terminal outweighs anything
// its links and colours could save.
constexpr double kCapacityScale = 16;
constexpr TMaxFlow::Capacity kHard = 1 << 28;

// The 8-neighbours ahead of a pixel in row order (each link once), and their lengths' inverses.
constexpr std::int32_t kAheadDx[4] = {1, -1, 0, 1};
constexpr std::int32_t kAheadDy[4] = {0, 1, 1, 1};
constexpr float kInverseLength[4] = {1, std::numbers::sqrt2_v<float> / 2, 1,
                                     std::numbers::sqrt2_v<float> / 2};

TMaxFlow::Capacity ToCapacity(double cost) {
  return TMaxFlow::Capacity(std::lround(std::max(0.0, cost) * kCapacityScale));
}

// Pixels by their index on a level, each with its place in the order added: a band's few
// thousand pixels without a map of the level. Open addressing, kept at most half full.
class PixelSet {
 public:
  // False when the pixel is in already.
  bool Add(std::int32_t pixel) {
    if (2 * (pixels_.size() + 1) > slots_.size()) Grow();
    std::size_t at = Slot(pixel);
    for (; slots_[at].pixel >= 0; at = (at + 1) & (slots_.size() - 1))
      if (slots_[at].pixel == pixel) return false;
    slots_[at] = {pixel, std::int32_t(pixels_.size())};
    pixels_.push_back(pixel);
    return true;
  }
  // Its place, or -1.
  std::int32_t Find(std::int32_t pixel) const {
    if (slots_.empty()) return -1;
    for (std::size_t at = Slot(pixel); slots_[at].pixel >= 0; at = (at + 1) & (slots_.size() - 1))
      if (slots_[at].pixel == pixel) return slots_[at].place;
    return -1;
  }
  std::size_t Size() const { return pixels_.size(); }
  const std::vector<std::int32_t>& Pixels() const { return pixels_; }

 private:
  struct Entry {
    std::int32_t pixel = -1, place = -1;
  };
  // Fibonacci hashing: the product's high bits, which every bit of the index stirs (its low
  // bits would put a column of a picture 2^k wide all in one slot).
  std::size_t Slot(std::int32_t pixel) const {
    return std::size_t((std::uint64_t(std::uint32_t(pixel)) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void Grow() {
    slots_.assign(std::max<std::size_t>(1024, 2 * slots_.size()), Entry{});
    shift_ = 64 - std::countr_zero(slots_.size());
    for (std::size_t place = 0; place < pixels_.size(); ++place) {
      std::size_t at = Slot(pixels_[place]);
      while (slots_[at].pixel >= 0)
        at = (at + 1) & (slots_.size() - 1);
      slots_[at] = {pixels_[place], std::int32_t(place)};
    }
  }
  std::vector<Entry> slots_;
  int shift_ = 64;
  std::vector<std::int32_t> pixels_;
};

// A fixed pixel's terminals: one that outweighs anything its links and colours could save.
// False for a free pixel.
bool FixedTerminals(Fixed fixed, TMaxFlow::Capacity& source, TMaxFlow::Capacity& sink) {
  switch (fixed) {
    case Fixed::Object:
      source = kHard, sink = 0;
      return true;
    case Fixed::Background:
      source = 0, sink = kHard;
      return true;
    case Fixed::Free:
      break;
  }
  return false;
}

// Whether the pixel's label differs from one of its 4-neighbours'.
bool OnOutline(const QuickLevel& level, std::int32_t x, std::int32_t y) {
  const std::uint8_t l = level.labels[level.Index(x, y)];
  return (x > 0 && level.labels[level.Index(x - 1, y)] != l) ||
         (x + 1 < level.width && level.labels[level.Index(x + 1, y)] != l) ||
         (y > 0 && level.labels[level.Index(x, y - 1)] != l) ||
         (y + 1 < level.height && level.labels[level.Index(x, y + 1)] != l);
}

struct LevelEnergy {
  QuickSelectState& s;
  const QuickLevel& level;

  TMaxFlow::Capacity Link(std::int32_t x, std::int32_t y, std::size_t k) const {
    const Rgb a = s.ColourAt(level, x, y), b = s.ColourAt(level, x + kAheadDx[k], y + kAheadDy[k]);
    const float dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    // A level's link stands for 2^step of the picture's, as its pixel for 4^step pixels (their
    // costs summed): the coarse cut weighs edges against colours as the full one does.
    return ToCapacity(float(1 << level.step) * kQuickSmoothness * kInverseLength[k] *
                      std::exp(-level.beta * (dr * dr + dg * dg + db * db)));
  }
  // What labelling the pixel object costs (to the sink) and background (from the source).
  void Terminals(std::int32_t x, std::int32_t y, TMaxFlow::Capacity& source,
                 TMaxFlow::Capacity& sink) const {
    if (FixedTerminals(level.fixed[level.Index(x, y)], source, sink)) return;
    double background = 0, object = 0;
    s.BlockCosts(level, x, y, background, object);
    source = ToCapacity(background);
    sink = ToCapacity(object);
  }
  bool On(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < level.width && y < level.height;
  }
};

}  // namespace

void QuickSelectState::CutWhole(std::size_t step) {
  QuickLevel& level = levels[step];
  const LevelEnergy energy{*this, level};
  const std::size_t n = std::size_t(level.width) * std::size_t(level.height);
  if (!wholeGraph || wholeStep != step) {
    wholeGraph.emplace(n, 4 * n);
    wholeStep = step;
    wholeTerminals.assign(n, 0);
    for (std::int32_t y = 0; y < level.height; ++y)
      for (std::int32_t x = 0; x < level.width; ++x)
        for (std::size_t k = 0; k < 4; ++k) {
          if (!energy.On(x + kAheadDx[k], y + kAheadDy[k])) continue;
          const TMaxFlow::Capacity c = energy.Link(x, y, k);
          wholeGraph->AddLink(level.Index(x, y), level.Index(x + kAheadDx[k], y + kAheadDy[k]), c,
                              c);
        }
  }
  std::vector<float> background, object;
  CoarseCosts(level, background, object);
  for (std::size_t i = 0; i < n; ++i) {
    TMaxFlow::Capacity source = 0, sink = 0;
    if (!FixedTerminals(level.fixed[i], source, sink))
      source = ToCapacity(background[i]), sink = ToCapacity(object[i]);
    const std::int64_t terminal = std::int64_t(source) - sink;
    const std::int64_t change = terminal - wholeTerminals[i];
    if (change == 0) continue;
    wholeTerminals[i] = terminal;
    wholeGraph->AddTerminals(i, TMaxFlow::Capacity(std::max<std::int64_t>(change, 0)),
                             TMaxFlow::Capacity(std::max<std::int64_t>(-change, 0)));
  }
  wholeGraph->Solve();
  outline.clear();
  for (std::size_t i = 0; i < n; ++i)
    level.labels[i] = wholeGraph->OnSourceSide(i) ? kQuickObject : 0;
  for (std::int32_t y = 0; y < level.height; ++y)
    for (std::int32_t x = 0; x < level.width; ++x)
      if (OnOutline(level, x, y)) outline.push_back(std::int32_t(level.Index(x, y)));
}

void QuickSelectState::CutBand(std::size_t step) {
  QuickLevel& level = levels[step];
  const QuickLevel& above = levels[step + 1];
  for (std::int32_t y = 0; y < level.height; ++y) {
    const std::uint8_t* from = &above.labels[above.Index(0, y >> 1)];
    std::uint8_t* to = &level.labels[level.Index(0, y)];
    for (std::int32_t x = 0; x < level.width; ++x)
      to[x] = from[x >> 1];
  }
  // The band: within kQuickBand of the children of the coarser level's outline (where the
  // labels now change), or of a fixed pixel labelled against what fixed it.
  PixelSet band;
  const auto around = [&](std::int32_t x, std::int32_t y) {
    for (std::int32_t by = std::max(0, y - kQuickBand);
         by <= std::min(level.height - 1, y + kQuickBand); ++by)
      for (std::int32_t bx = std::max(0, x - kQuickBand);
           bx <= std::min(level.width - 1, x + kQuickBand); ++bx)
        band.Add(std::int32_t(level.Index(bx, by)));
  };
  for (const std::int32_t i : outline) {
    const std::int32_t x = 2 * (i % above.width), y = 2 * (i / above.width);
    for (std::int32_t cy = y; cy < std::min(y + 2, level.height); ++cy)
      for (std::int32_t cx = x; cx < std::min(x + 2, level.width); ++cx)
        around(cx, cy);
  }
  if (strokesBox.Right > strokesBox.Left)
    for (std::int32_t y = strokesBox.Top >> step; y <= (strokesBox.Bottom - 1) >> step; ++y)
      for (std::int32_t x = strokesBox.Left >> step; x <= (strokesBox.Right - 1) >> step; ++x) {
        const Fixed f = level.fixed[level.Index(x, y)];
        if (f != Fixed::Free && (f == Fixed::Object) != (level.labels[level.Index(x, y)] != 0))
          around(x, y);
      }
  outline.clear();
  if (band.Size() == 0) return;
  // Links to pixels beyond the band go to the terminal of their label.
  const LevelEnergy energy{*this, level};
  const std::vector<std::int32_t>& pixelOf = band.Pixels();
  TMaxFlow flow(pixelOf.size(), 4 * pixelOf.size());
  for (std::size_t node = 0; node < pixelOf.size(); ++node) {
    const std::int32_t x = pixelOf[node] % level.width, y = pixelOf[node] / level.width;
    TMaxFlow::Capacity source = 0, sink = 0;
    energy.Terminals(x, y, source, sink);
    flow.AddTerminals(node, source, sink);
    for (std::size_t k = 0; k < 4; ++k)
      for (const std::int32_t sign : {1, -1}) {
        const std::int32_t nx = x + sign * kAheadDx[k], ny = y + sign * kAheadDy[k];
        if (!energy.On(nx, ny)) continue;
        const std::int32_t other = band.Find(std::int32_t(level.Index(nx, ny)));
        if (other >= 0 && sign < 0) continue;  // added from the other end
        const TMaxFlow::Capacity c = sign > 0 ? energy.Link(x, y, k) : energy.Link(nx, ny, k);
        if (other >= 0)
          flow.AddLink(node, std::size_t(other), c, c);
        else if (level.labels[level.Index(nx, ny)] != 0)
          flow.AddTerminals(node, c, 0);
        else
          flow.AddTerminals(node, 0, c);
      }
  }
  flow.Solve();
  for (std::size_t node = 0; node < pixelOf.size(); ++node)
    level.labels[std::size_t(pixelOf[node])] = flow.OnSourceSide(node) ? kQuickObject : 0;
  // Labels changed only in the band: the outline lies in it or beside it.
  PixelSet seen;
  for (const std::int32_t i : pixelOf) {
    const std::int32_t x = i % level.width, y = i / level.width;
    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      if (!energy.On(x + dx, y + dy) || !OnOutline(level, x + dx, y + dy)) continue;
      const auto at = std::int32_t(level.Index(x + dx, y + dy));
      if (seen.Add(at)) outline.push_back(at);
    }
  }
}

}  // namespace glintrail::detail
