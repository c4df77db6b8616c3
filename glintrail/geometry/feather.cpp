// Feathering a coverage: a separable Gaussian blur in integers, done only where it changes
// something.
//
// The weights are integers summing to 2^16. The horizontal pass keeps each sum to 1/256 of a
// level (sum / 2^8, at most 255 * 2^8, in 16 bits); the vertical pass sums those with the same
// weights (below 2^32) and rounds to the nearest level. Integer sums do not depend on their
// order, so the result is the same whatever the compiler vectorises.
//
// Where every value within the kernel's reach is the same, the blur leaves it as it is (the
// weights sum to one), so the work is done in tiles: a tile is worked when some tile within
// reach holds more than one value, or another value than its own, or when the reach leaves the
// box (outside counts as 0) and its value is not 0.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "glintrail/geometry/coverage.h"

namespace glintrail {
namespace {

constexpr std::int32_t kTile = 32;
constexpr std::uint32_t kWeightOne = 1u << 16;

struct TileRange {
  std::uint8_t low = 255, high = 0;
};

class FeatherPass {
 public:
  FeatherPass(TCoverage& c, std::vector<std::uint32_t> weights)
      : c_(c),
        w_(std::move(weights)),
        reach_(std::int32_t(w_.size() / 2)),
        width_(c.Width()),
        height_(c.Height()),
        tilesX_((width_ + kTile - 1) / kTile),
        tilesY_((height_ + kTile - 1) / kTile) {}

  void Run() {
    MeasureTiles();
    const std::vector<bool> work = TilesToWork();
    TCoverage out = c_;  // the tiles not worked keep their values
    std::vector<std::uint16_t> rows;
    for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
      // Runs of worked tiles down one column of tiles share their horizontal pass.
      for (std::int32_t ty = 0; ty < tilesY_;) {
        if (!work[Tile(tx, ty)]) {
          ++ty;
          continue;
        }
        std::int32_t end = ty;
        while (end < tilesY_ && work[Tile(tx, end)])
          ++end;
        BlurStrip(out, tx * kTile, std::min(width_, (tx + 1) * kTile), ty * kTile,
                  std::min(height_, end * kTile), rows);
        ty = end;
      }
    }
    c_ = std::move(out);
  }

 private:
  std::size_t Tile(std::int32_t tx, std::int32_t ty) const {
    return std::size_t(ty) * std::size_t(tilesX_) + std::size_t(tx);
  }

  void MeasureTiles() {
    tiles_.assign(std::size_t(tilesX_) * std::size_t(tilesY_), TileRange{});
    for (std::int32_t y = 0; y < height_; ++y) {
      const std::uint8_t* row = c_.Row(y);
      for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
        TileRange& t = tiles_[Tile(tx, y / kTile)];
        const std::uint8_t* p = row + tx * kTile;
        const std::int32_t n = std::min(kTile, width_ - tx * kTile);
        const auto [low, high] = std::minmax_element(p, p + n);
        t.low = std::min(t.low, *low);
        t.high = std::max(t.high, *high);
      }
    }
  }

  std::vector<bool> TilesToWork() const {
    const std::int32_t d = (reach_ + kTile - 1) / kTile;  // tiles within reach
    std::vector<bool> work(tiles_.size(), false);
    for (std::int32_t ty = 0; ty < tilesY_; ++ty)
      for (std::int32_t tx = 0; tx < tilesX_; ++tx) {
        const TileRange& own = tiles_[Tile(tx, ty)];
        bool changes = own.low != own.high;
        // Near the box's edge the reach takes in the 0 outside.
        const bool nearEdge = tx * kTile < reach_ || ty * kTile < reach_ ||
                              std::min(width_, (tx + 1) * kTile) + reach_ > width_ ||
                              std::min(height_, (ty + 1) * kTile) + reach_ > height_;
        changes = changes || (nearEdge && own.high != 0);
        for (std::int32_t y = std::max(0, ty - d); !changes && y <= std::min(tilesY_ - 1, ty + d);
             ++y)
          for (std::int32_t x = std::max(0, tx - d); x <= std::min(tilesX_ - 1, tx + d); ++x) {
            const TileRange& t = tiles_[Tile(x, y)];
            if (t.low != own.low || t.high != own.low) {
              changes = true;
              break;
            }
          }
        work[Tile(tx, ty)] = changes;
      }
    return work;
  }

  // The columns [x1, x2) of the rows [y1, y2): the horizontal pass over those rows and the reach
  // above and below, then the vertical pass.
  void BlurStrip(TCoverage& out, std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2,
                 std::vector<std::uint16_t>& rows) {
    const std::int32_t top = std::max(0, y1 - reach_), bottom = std::min(height_, y2 + reach_);
    const std::int32_t n = x2 - x1;
    rows.assign(std::size_t(bottom - top) * std::size_t(n), 0);
    std::vector<std::uint8_t> line(std::size_t(n + 2 * reach_));
    std::vector<std::uint32_t> sum(static_cast<std::size_t>(n));
    for (std::int32_t y = top; y < bottom; ++y) {
      // The row's pixels within reach of the columns, 0 beyond the box.
      const std::uint8_t* src = c_.Row(y);
      for (std::int32_t i = 0; i < n + 2 * reach_; ++i) {
        const std::int32_t x = x1 - reach_ + i;
        line[std::size_t(i)] = x >= 0 && x < width_ ? src[x] : 0;
      }
      std::fill(sum.begin(), sum.end(), 0u);
      for (std::size_t k = 0; k < w_.size(); ++k) {
        const std::uint32_t wk = w_[k];
        const std::uint8_t* in = line.data() + k;
        for (std::int32_t x = 0; x < n; ++x)
          sum[std::size_t(x)] += wk * in[x];
      }
      std::uint16_t* h = rows.data() + std::size_t(y - top) * std::size_t(n);
      for (std::int32_t x = 0; x < n; ++x)
        h[x] = std::uint16_t((sum[std::size_t(x)] + (1u << 7)) >> 8);
    }
    for (std::int32_t y = y1; y < y2; ++y) {
      std::fill(sum.begin(), sum.end(), 0u);
      for (std::size_t k = 0; k < w_.size(); ++k) {
        const std::int32_t from = y - reach_ + std::int32_t(k);
        if (from < top || from >= bottom) continue;  // beyond the box: 0
        const std::uint32_t wk = w_[k];
        const std::uint16_t* h = rows.data() + std::size_t(from - top) * std::size_t(n);
        for (std::int32_t x = 0; x < n; ++x)
          sum[std::size_t(x)] += wk * h[x];
      }
      std::uint8_t* dst = out.Row(y) + x1;
      for (std::int32_t x = 0; x < n; ++x)
        dst[x] = std::uint8_t((sum[std::size_t(x)] + (1u << 23)) >> 24);
    }
  }

  TCoverage& c_;
  std::vector<std::uint32_t> w_;
  std::int32_t reach_, width_, height_, tilesX_, tilesY_;
  std::vector<TileRange> tiles_;
};

}  // namespace

std::vector<std::uint32_t> FeatherWeights(double radius) {
  if (!(radius > 0) || !std::isfinite(radius)) return {};
  const double sigma = radius / 2;
  // Beyond 3 sigma the taps are cut; a kernel wider than any box is cut to 2^20 taps.
  const auto reach = std::int32_t(std::min(std::floor(3 * sigma), double(1 << 19)));
  std::vector<double> exact(std::size_t(2 * reach + 1));
  for (std::int32_t i = -reach; i <= reach; ++i)
    exact[std::size_t(i + reach)] = std::exp(-double(i) * i / (2 * sigma * sigma));
  const double total = std::accumulate(exact.begin(), exact.end(), 0.0);
  // Largest remainder: floors first, then one more unit to the largest remainders, ties to the
  // centre, so that the weights stay symmetric where they can and sum to exactly 2^16.
  std::vector<std::uint32_t> w(exact.size());
  std::vector<std::pair<double, std::int32_t>> remainder(exact.size());
  std::uint32_t given = 0;
  for (std::size_t k = 0; k < exact.size(); ++k) {
    const double share = exact[k] / total * kWeightOne;
    w[k] = std::uint32_t(std::floor(share));
    given += w[k];
    remainder[k] = {share - std::floor(share), -std::abs(std::int32_t(k) - reach)};
  }
  std::vector<std::size_t> order(exact.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return remainder[a] > remainder[b]; });
  for (std::size_t i = 0; given < kWeightOne; ++i, ++given)
    ++w[order[i % order.size()]];
  return w;
}

bool TCoverage::Feather(double radius) {
  std::vector<std::uint32_t> weights = FeatherWeights(radius);
  if (weights.empty()) return false;
  if (bytes_.empty() || weights.size() == 1) return true;  // nothing to blur, or no neighbours
  FeatherPass(*this, std::move(weights)).Run();
  return true;
}

}  // namespace glintrail
