// Feathering a coverage: a separable Gaussian blur in integers, done only where it changes
// something.
//
// The weights are integers summing to 2^16, symmetric. The horizontal pass keeps each sum to
// 1/256 of a level (sum / 2^8, at most 255 * 2^8, in 16 bits); the vertical pass sums those with
// the same weights (below 2^32) and rounds to the nearest level. Integer sums do not depend on
// their order, so the result is the same whatever the compiler vectorises.
//
// Where every value within the kernel's reach is the same, the blur leaves it as it is (the
// weights sum to one), so the work is done in tiles: a tile is worked when some tile within
// reach holds more than one value, or another value than its own, or when the reach leaves the
// box (outside counts as 0) and its value is not 0.
//
// Both passes sum the kernel's taps for a whole stretch of adjacent worked tiles at once,
// pairing the taps the same weight takes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

#include "glintrail/geometry/coverage.h"
#include "glintrail/geometry/tile_reach_p.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace glintrail {
namespace {

// Finer tiles leave less uniform area to blur for nothing but cost more to measure than they
// save (8 and 16 were slower at every radius measured).
constexpr std::int32_t kTile = TCoverage::kTile;
constexpr std::uint32_t kWeightOne = 1u << 16;

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define GLINTRAIL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GLINTRAIL_VECTOR_CLONES
#endif

// One row of the horizontal pass over n columns: line holds the source from reach columns
// before the first to reach columns after the last (0 beyond the box).
GLINTRAIL_VECTOR_CLONES void HorizontalRow(const std::uint8_t* line, const std::uint32_t* w,
                                           std::int32_t reach, std::int32_t n, std::uint32_t* sum,
                                           std::uint16_t* out) {
  const std::uint8_t* centre = line + reach;
  for (std::int32_t x = 0; x < n; ++x)
    sum[x] = w[reach] * centre[x];
  for (std::int32_t k = 1; k <= reach; ++k) {
    const std::uint32_t wk = w[reach + k];
    const std::uint8_t* left = centre - k;
    const std::uint8_t* right = centre + k;
    for (std::int32_t x = 0; x < n; ++x)
      sum[x] += wk * (std::uint32_t(left[x]) + right[x]);
  }
  for (std::int32_t x = 0; x < n; ++x)
    out[x] = std::uint16_t((sum[x] + (1u << 7)) >> 8);
}

#if defined(__GNUC__) && defined(__x86_64__)
#define GLINTRAIL_HORIZONTAL_PAIRS 1

// The horizontal pass with 16-bit multiplies, summed two taps at a time (vpmaddwd), for
// processors with AVX2: the taps' sums c[x - k] + c[x + k] (at most 510) and the weights (each
// below 2^15 once a centre above it is split in two) fit 16 bits, and every sum stays far below
// 2^31, so the result is the same integer as the plain loop's.
class HorizontalPairs {
 public:
  explicit HorizontalPairs(const std::vector<std::uint32_t>& w) {
    const auto reach = std::int32_t(w.size() / 2);
    std::vector<std::pair<std::int32_t, std::uint32_t>> taps;  // (distance, weight)
    const std::uint32_t centre = w[std::size_t(reach)];
    if (centre > 0x7FFF) {
      taps.push_back({0, centre / 2});
      taps.push_back({0, centre - centre / 2});
    } else {
      taps.push_back({0, centre});
    }
    for (std::int32_t k = 1; k <= reach; ++k)
      taps.push_back({k, w[std::size_t(reach + k)]});
    if (taps.size() % 2 != 0) taps.push_back({0, 0});
    for (std::size_t i = 0; i < taps.size(); i += 2) {
      first_.push_back(taps[i].first);
      second_.push_back(taps[i + 1].first);
      weights_.push_back(std::int32_t(taps[i].second | taps[i + 1].second << 16));
    }
    usable_ = __builtin_cpu_supports("avx2") && centre < 0x10000;
  }
  bool Usable() const { return usable_; }

  // Columns [0, n - n % 16) of the row; returns how many were done.
  __attribute__((target("avx2"))) std::int32_t Row(const std::uint8_t* centre, std::int32_t n,
                                                   std::uint16_t* out) const {
    // (A lambda would not take this function's target: the loads are written out.)
    const __m256i half = _mm256_set1_epi32(1 << 7);
    std::int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
      __m256i low = half, high = half;
      for (std::size_t p = 0; p < weights_.size(); ++p) {
        // The taps' sums c[x - k] + c[x + k] (the centre once) for both distances.
        __m256i ab[2];
        const std::int32_t distance[2] = {first_[p], second_[p]};
        for (int i = 0; i < 2; ++i) {
          const std::int32_t k = distance[i];
          const __m256i right = _mm256_cvtepu8_epi16(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + x + k)));
          const __m256i left = _mm256_cvtepu8_epi16(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + x - k)));
          ab[i] = k == 0 ? right : _mm256_add_epi16(left, right);
        }
        const __m256i a = ab[0], b = ab[1];
        const __m256i w = _mm256_set1_epi32(weights_[p]);
        // Within each 128-bit half: columns 0-3 and 8-11 in low, 4-7 and 12-15 in high, which
        // the pack below puts back in order.
        low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
        high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
      }
      const __m256i packed =
          _mm256_packus_epi32(_mm256_srli_epi32(low, 8), _mm256_srli_epi32(high, 8));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packed);
    }
    return x;
  }

 private:
  std::vector<std::int32_t> first_, second_;  // each pair's two distances
  std::vector<std::int32_t> weights_;         // each pair's weights, the first in the low half
  bool usable_ = false;
};
#endif

// One output row of the vertical pass over n columns: rows[k] is the horizontal pass's row k
// of the kernel (nullptr beyond the box), the middle one at `reach`.
GLINTRAIL_VECTOR_CLONES void VerticalRow(const std::uint16_t* const* rows, const std::uint32_t* w,
                                         std::int32_t reach, std::int32_t n, std::uint32_t* sum,
                                         std::uint8_t* out) {
  const std::uint16_t* centre = rows[reach];
  for (std::int32_t x = 0; x < n; ++x)
    sum[x] = centre != nullptr ? w[reach] * centre[x] : 0;
  for (std::int32_t k = 1; k <= reach; ++k) {
    const std::uint16_t* up = rows[reach - k];
    const std::uint16_t* down = rows[reach + k];
    const std::uint32_t wk = w[reach + k];
    if (up != nullptr && down != nullptr) {
      for (std::int32_t x = 0; x < n; ++x)
        sum[x] += wk * (std::uint32_t(up[x]) + down[x]);
      continue;
    }
    for (const std::uint16_t* r : {up, down})
      if (r != nullptr)
        for (std::int32_t x = 0; x < n; ++x)
          sum[x] += wk * r[x];
  }
  for (std::int32_t x = 0; x < n; ++x)
    out[x] = std::uint8_t((sum[x] + (1u << 23)) >> 24);
}

}  // namespace

namespace detail {

// (Finer marks than tiles, rows within reach only, were measured slower: finding the stretches
// row by row costs more than the rows they save.)
class FeatherPass {
 public:
  FeatherPass(TCoverage& c, std::vector<std::uint32_t> weights)
      : c_(c),
        w_(std::move(weights)),
#ifdef GLINTRAIL_HORIZONTAL_PAIRS
        pairs_(w_),
#endif
        reach_(std::int32_t(w_.size() / 2)),
        width_(c.Width()),
        height_(c.Height()) {
  }

  void Run() {
    const TileReach reach(c_, reach_);
    const std::vector<bool>& work = reach.Work();
    // The horizontal pass for every tile within reach (above or below) of one worked.
    const std::vector<bool> needed = reach.Needed();
    // The horizontal pass is kept for the rows the vertical pass still needs only: a ring of
    // rows, each written once, tile row by tile row ahead of the vertical pass.
    ringRows_ = std::min<std::int64_t>(2 * kTile + 2 * std::int64_t(reach_), height_);
    h_ = std::make_unique_for_overwrite<std::uint16_t[]>(std::size_t(ringRows_) *
                                                         std::size_t(width_));
    // A tile row's rows: no more than the box has (a box one row high may be very wide).
    const auto rows = std::size_t(std::min(kTile, height_));
    band_.resize(std::size_t(width_) * rows);
    sum_.resize(std::size_t(width_));
    source_.assign((std::size_t(width_) + 2 * std::size_t(reach_)) * rows, 0);
    rows_.resize(w_.size());
    std::int32_t passed = 0;  // the tile rows whose horizontal pass is done
    for (std::int32_t ty = 0; ty < c_.tilesY_; ++ty) {
      // The source rows within reach below this tile row, read before it is written.
      const std::int64_t lastRow =
          std::min<std::int64_t>(std::int64_t(ty + 1) * kTile + reach_, height_) - 1;
      for (; passed <= lastRow / kTile; ++passed)
        reach.ForEachStretch(needed, passed, [this, passed](std::int32_t x0, std::int32_t x1) {
          Horizontal(passed, x0, x1);
        });
      reach.ForEachStretch(work, ty, [this, ty](std::int32_t x0, std::int32_t x1) {
        for (std::int32_t y = ty * kTile; y < ty * kTile + c_.TileHeight(ty); ++y)
          Vertical(y, x0, x1);
      });
      // The worked tiles, each kept as one value where it came out so.
      for (std::int32_t tx = 0; tx < c_.tilesX_; ++tx)
        if (work[c_.TileAt(tx, ty)])
          c_.StoreTile(tx, ty, band_.data() + std::size_t(tx) * kTile, std::size_t(width_));
    }
  }

 private:
  std::uint16_t* HRow(std::int32_t y) {
    return h_.get() + std::size_t(y % ringRows_) * std::size_t(width_);
  }

  // The horizontal pass of tile row ty over the columns [x0, x1): its source is gathered a
  // tile at a time (each tile's bytes read in order), beside columns of 0 beyond the box.
  void Horizontal(std::int32_t ty, std::int32_t x0, std::int32_t x1) {
    const std::size_t stride = std::size_t(width_) + 2 * std::size_t(reach_);
    c_.ReadTiles(ty, std::max(0, x0 - reach_),
                 std::int32_t(std::min<std::int64_t>(width_, std::int64_t(x1) + reach_)),
                 source_.data() + reach_, stride);
    for (std::int32_t r = 0; r < c_.TileHeight(ty); ++r) {
      const std::int32_t y = ty * kTile + r;
      const std::uint8_t* line = source_.data() + std::size_t(r) * stride + x0;
      std::int32_t done = 0;
#ifdef GLINTRAIL_HORIZONTAL_PAIRS
      if (pairs_.Usable()) done = pairs_.Row(line + reach_, x1 - x0, HRow(y) + x0);
#endif
      HorizontalRow(line + done, w_.data(), reach_, x1 - x0 - done, sum_.data(),
                    HRow(y) + x0 + done);
    }
  }

  // Row y's vertical pass over the columns [x0, x1), into the band.
  void Vertical(std::int32_t y, std::int32_t x0, std::int32_t x1) {
    for (std::int32_t k = 0; k < std::int32_t(w_.size()); ++k) {
      const std::int32_t from = y - reach_ + k;
      rows_[std::size_t(k)] = from >= 0 && from < height_ ? HRow(from) + x0 : nullptr;
    }
    VerticalRow(rows_.data(), w_.data(), reach_, x1 - x0, sum_.data(),
                band_.data() + std::size_t(y % kTile) * std::size_t(width_) + std::size_t(x0));
  }

  TCoverage& c_;
  std::vector<std::uint32_t> w_;
#ifdef GLINTRAIL_HORIZONTAL_PAIRS
  HorizontalPairs pairs_;
#endif
  std::int32_t reach_, width_, height_;
  std::unique_ptr<std::uint16_t[]> h_;  // the horizontal pass: a ring of rows
  std::int64_t ringRows_ = 1;
  std::vector<std::uint8_t> source_;  // a tile row's source, reach columns of 0 each side
  std::vector<std::uint8_t> band_;    // the vertical pass's output for a tile row
  std::vector<std::uint32_t> sum_;
  std::vector<const std::uint16_t*> rows_;
};

}  // namespace detail

std::vector<std::uint32_t> FeatherWeights(double radius) {
  if (!(radius > 0) || !std::isfinite(radius)) return {};
  const double sigma = radius / 2;
  // Beyond 3 sigma the taps are cut; a kernel wider than any box is cut to 2^20 taps.
  const auto reach = std::int32_t(std::min(std::floor(3 * sigma), double(1 << 19)));
  // Too small a radius to reach a neighbour is one tap (and would square to nothing below).
  if (reach == 0) return {kWeightOne};
  std::vector<double> share(std::size_t(reach) + 1);  // the centre, then one side
  double total = 0;
  for (std::int32_t i = 0; i <= reach; ++i) {
    share[std::size_t(i)] = std::exp(-double(i) * i / (2 * sigma * sigma));
    total += i == 0 ? share[0] : 2 * share[std::size_t(i)];
  }
  // Largest remainder, in pairs so that the weights stay symmetric: floors first, then two
  // units to each pair with the largest remainders; what is left (an even number of units less
  // the centre's parity) goes to the centre.
  std::vector<std::uint32_t> half(share.size());
  std::vector<std::pair<double, std::int32_t>> remainder;
  std::uint32_t given = 0;
  for (std::int32_t i = 0; i <= reach; ++i) {
    const double units = share[std::size_t(i)] / total * kWeightOne;
    half[std::size_t(i)] = std::uint32_t(std::floor(units));
    given += i == 0 ? half[0] : 2 * half[std::size_t(i)];
    if (i > 0) remainder.push_back({units - std::floor(units), -i});
  }
  std::sort(remainder.begin(), remainder.end(), std::greater<>());
  for (const auto& [rest, minus] : remainder) {
    if (kWeightOne - given < 2) break;
    half[std::size_t(-minus)] += 1;
    given += 2;
  }
  half[0] += kWeightOne - given;
  std::vector<std::uint32_t> w(std::size_t(2 * reach + 1));
  for (std::int32_t i = -reach; i <= reach; ++i)
    w[std::size_t(i + reach)] = half[std::size_t(std::abs(i))];
  return w;
}

namespace {

// Along one axis, for values over `span` pixels: the weight of the taps that reach them from d
// pixels past their end (d >= 1), or at most from within (d = 0). `half` is the centre's weight
// and one side's, from the centre out.
std::uint64_t Reaching(const std::vector<std::uint64_t>& prefix, std::int64_t span,
                       std::int64_t d) {
  const auto reach = std::int64_t(prefix.size()) - 2;      // prefix[i]: taps 0 .. i - 1 of one side
  const auto side = [&](std::int64_t a, std::int64_t b) {  // one side's taps a .. b
    b = std::min(b, reach);
    return a > b ? std::uint64_t(0) : prefix[std::size_t(b + 1)] - prefix[std::size_t(a)];
  };
  if (d >= 1) return side(d, d + span - 1);
  // The window of span taps about the centre holds the most.
  if (span >= 2 * reach + 1) return kWeightOne;
  const std::int64_t left = (span - 1) / 2, right = span - 1 - left;
  return side(0, right) + side(1, left);
}

// How far past values spanning `span` and `other` pixels (along this axis and the other) a
// feather can leave a level: the horizontal pass gives at most (255 W + 2^7) >> 8 where its taps
// reaching the values weigh W, and the vertical pass a level only where its sum reaches 2^23.
// -1 where it leaves nothing at all.
std::int64_t Spread(const std::vector<std::uint64_t>& prefix, std::int64_t span, std::int64_t other,
                    bool horizontal) {
  const auto most = [&](std::uint64_t w) { return (255 * w + (1u << 7)) >> 8; };
  const auto level = [&](std::int64_t d) {
    return horizontal ? most(Reaching(prefix, span, d)) * Reaching(prefix, other, 0)
                      : most(Reaching(prefix, other, 0)) * Reaching(prefix, span, d);
  };
  constexpr std::uint64_t kLeast = std::uint64_t(1) << 23;
  if (level(0) < kLeast) return -1;
  std::int64_t d = 0;
  while (d + 1 < std::int64_t(prefix.size()) - 1 && level(d + 1) >= kLeast)
    ++d;
  return d;
}

}  // namespace

TRect FeatherBox(const TRect& box, double radius) {
  const std::vector<std::uint32_t> w = FeatherWeights(radius);
  const std::int64_t width = std::int64_t(box.Right) - box.Left,
                     height = std::int64_t(box.Bottom) - box.Top;
  if (w.empty() || width <= 0 || height <= 0) return box;
  const std::size_t reach = w.size() / 2;
  std::vector<std::uint64_t> prefix(reach + 2, 0);
  for (std::size_t i = 0; i <= reach; ++i)
    prefix[i + 1] = prefix[i] + w[reach + i];
  const std::int64_t dx = Spread(prefix, width, height, true),
                     dy = Spread(prefix, height, width, false);
  if (dx < 0 || dy < 0) return {};
  const auto at = [](std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return {at(box.Left - dx), at(box.Top - dy), at(box.Right + dx), at(box.Bottom + dy)};
}

bool TCoverage::Feather(double radius) {
  std::vector<std::uint32_t> weights = FeatherWeights(radius);
  if (weights.empty()) return false;
  if (Empty() || weights.size() == 1) return true;  // nothing to blur, or no neighbours
  detail::FeatherPass(*this, std::move(weights)).Run();
  ChooseForm();
  return true;
}

}  // namespace glintrail
