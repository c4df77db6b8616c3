// Mixtures of Gaussians in RGB: k-means to start, then GrabCut's hard-assignment learning.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "glintrail/segmentation/colour_mixture_p.h"

namespace glintrail::detail {
namespace {

// Learns a small mixture of Gaussians from weighted colours and prices a colour by its negative
// log density. Fit gets each sample's part from k-means, Refit from the Gaussians already held;
// both pass these labels to Learn, which rebuilds parts_. Cost and the relabelling share one log
// density per part, made cheap by the inverse covariance and log scale that Learn stores.
float Distance2(const Rgb& a, const Rgb& b) {
  const float dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return dr * dr + dg * dg + db * db;
}

// Needs at least one centre; on a tie the lower index wins, which keeps the result repeatable.
std::size_t Nearest(const Rgb& colour, const std::vector<Rgb>& centres) {
  std::size_t best = 0;
  for (std::size_t k = 1; k < centres.size(); ++k)
    if (Distance2(colour, centres[k]) < Distance2(colour, centres[best])) best = k;
  return best;
}

// Centres seeded as k-means++ does (each next one drawn with odds growing as the square of its
// distance from those chosen, so that a stray noisy sample is seldom one), from a fixed seed so
// that the same samples give the same model; then Lloyd's rounds.
std::vector<std::uint8_t> KMeans(const std::vector<WeightedColour>& samples, std::size_t parts) {
  std::mt19937 random(1);
  // Needs a sample, or the remainder would divide by zero; Fit turns empty input away first.
  std::vector<Rgb> centres{samples[random() % samples.size()].colour};
  // Each sample's weight times its squared distance to the closest centre so far; a chosen colour
  // stands at 0.
  std::vector<double> nearest(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    nearest[i] = samples[i].weight * Distance2(samples[i].colour, centres[0]);
  while (centres.size() < parts) {
    double total = 0;
    for (const double d : nearest)
      total += d;
    if (total == 0) break;  // fewer colours than parts
    double pick = std::uniform_real_distribution<double>(0, total)(random);
    std::size_t chosen = 0;
    // Walks the running sum to the drawn value. With nearest {0, 4, 12} and pick 5, it passes 0,
    // passes 4 leaving 1, and stops at index 2. The >= steps over zeros, so a pick of 0 does not
    // take a colour again, and the bound holds if rounding leaves pick too large.
    while (chosen + 1 < samples.size() && pick >= nearest[chosen])
      pick -= nearest[chosen++];
    centres.push_back(samples[chosen].colour);
    // Only the newest centre can lower a distance, so the older ones need no second look.
    for (std::size_t i = 0; i < samples.size(); ++i)
      nearest[i] = std::min<double>(
          nearest[i], samples[i].weight * Distance2(samples[i].colour, centres.back()));
  }
  std::vector<std::uint8_t> partOf(samples.size(), 0);
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    bool moved = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const auto k = std::uint8_t(Nearest(samples[i].colour, centres));
      moved |= k != partOf[i];
      partOf[i] = k;
    }
    // The zeros in partOf are only a starting value, so an unchanged first round does not yet mean
    // the rounds have settled.
    if (!moved && round > 0) break;
    std::vector<std::array<double, 4>> sums(centres.size(), {0, 0, 0, 0});
    for (std::size_t i = 0; i < samples.size(); ++i) {
      auto& s = sums[partOf[i]];
      const double w = samples[i].weight;
      s[0] += w * samples[i].colour[0], s[1] += w * samples[i].colour[1];
      s[2] += w * samples[i].colour[2], s[3] += w;
    }
    // A centre that drew no samples stays where it is, as it has no mean to move to.
    for (std::size_t k = 0; k < centres.size(); ++k)
      if (sums[k][3] > 0)
        for (std::size_t c = 0; c < 3; ++c)
          centres[k][c] = float(sums[k][c] / sums[k][3]);
  }
  return partOf;
}

}  // namespace

// With no samples the mixture stays empty, and Cost then answers kMostCost for every colour.
// K-means may find fewer colours than kMixtureParts; Learn drops the labels nobody uses.
void ColourMixture::Fit(const std::vector<WeightedColour>& samples) {
  parts_.clear();
  if (samples.empty()) return;
  Learn(samples, KMeans(samples, kMixtureParts), kMixtureParts);
}

// The number of parts can shrink here but not grow, unless the mixture was empty and is fitted
// afresh.
void ColourMixture::Refit(const std::vector<WeightedColour>& samples) {
  if (parts_.empty()) return Fit(samples);
  if (samples.empty()) return parts_.clear();
  std::vector<std::uint8_t> partOf(samples.size());
  // All labels are taken from the old parts before Learn clears them.
  for (std::size_t i = 0; i < samples.size(); ++i)
    partOf[i] = std::uint8_t(MostLikelyPart(samples[i].colour));
  Learn(samples, partOf, parts_.size());
}

// Expects one label per sample, each below parts. Parts without weight are dropped, so an index in
// parts_ need not match the label it came from.
void ColourMixture::Learn(const std::vector<WeightedColour>& samples,
                          const std::vector<std::uint8_t>& partOf, std::size_t parts) {
  // Sums of colours and their products per part, in doubles: many samples of one colour.
  std::vector<std::array<double, 10>> sums(parts, std::array<double, 10>{});
  double total = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    auto& s = sums[partOf[i]];
    const double w = samples[i].weight;
    const double r = samples[i].colour[0], g = samples[i].colour[1], b = samples[i].colour[2];
    s[0] += w, s[1] += w * r, s[2] += w * g, s[3] += w * b;
    s[4] += w * r * r, s[5] += w * r * g, s[6] += w * r * b;
    s[7] += w * g * g, s[8] += w * g * b, s[9] += w * b * b;
    total += w;
  }
  parts_.clear();
  for (const auto& s : sums) {
    if (s[0] == 0) continue;
    const double n = s[0], mr = s[1] / n, mg = s[2] / n, mb = s[3] / n;
    // Covariance as the mean of products less the product of means. A part of one flat colour has
    // zeros here plus 4 on the diagonal: the determinant is 64 and the inverse has 0.25 on its
    // diagonal.
    const double xx = s[4] / n - mr * mr + kLeastVariance, xy = s[5] / n - mr * mg,
                 xz = s[6] / n - mr * mb, yy = s[7] / n - mg * mg + kLeastVariance,
                 yz = s[8] / n - mg * mb, zz = s[9] / n - mb * mb + kLeastVariance;
    // The symmetric 3 x 3 inverse by cofactors.
    const double c00 = yy * zz - yz * yz, c01 = xz * yz - xy * zz, c02 = xy * yz - xz * yy;
    const double det = xx * c00 + xy * c01 + xz * c02;
    if (!(det > 0)) continue;  // cannot happen with the variance added; kept safe
    Part part;
    part.weight = n / total;
    part.mean = {float(mr), float(mg), float(mb)};
    part.inverse = {float(c00 / det),
                    float(c01 / det),
                    float(c02 / det),
                    float((xx * zz - xz * xz) / det),
                    float((xy * xz - xx * yz) / det),
                    float((xx * yy - xy * xy) / det)};
    // Everything in the log density that does not depend on the colour. For a single flat part of
    // weight 1 it is about -4.84, so its own colour costs 4.84.
    part.logScale =
        float(std::log(part.weight) - 0.5 * (3 * std::log(2 * std::numbers::pi) + std::log(det)));
    parts_.push_back(part);
  }
}

namespace {

// A template because Part is private to ColourMixture and cannot be named out here; the type is
// deduced from the argument.
template <class Part>
float LogDensityOfPart(const Part& p, const Rgb& c) {
  const float dr = c[0] - p.mean[0], dg = c[1] - p.mean[1], db = c[2] - p.mean[2];
  const auto& v = p.inverse;
  // The squared Mahalanobis distance. Only six entries of the symmetric inverse are stored, so the
  // off-diagonal ones count twice.
  const float m = dr * (v[0] * dr + 2 * (v[1] * dg + v[2] * db)) +
                  dg * (v[3] * dg + 2 * v[4] * db) + db * v[5] * db;
  return p.logScale - 0.5f * m;
}

}  // namespace

// Reads parts_[0] without a test, so the mixture must not be empty; Refit sees to that.
std::size_t ColourMixture::MostLikelyPart(const Rgb& colour) const {
  std::size_t best = 0;
  float bestLog = LogDensityOfPart(parts_[0], colour);
  for (std::size_t k = 1; k < parts_.size(); ++k) {
    const float l = LogDensityOfPart(parts_[k], colour);
    if (l > bestLog) best = k, bestLog = l;
  }
  return best;
}

float ColourMixture::Cost(const Rgb& colour) const {
  if (parts_.empty()) return kMostCost;
  // log-sum-exp about the largest term: far colours do not underflow to a density of 0.
  float logs[kMixtureParts];
  float most = -INFINITY;
  // Learn is asked for at most kMixtureParts parts, so logs has room for each.
  for (std::size_t k = 0; k < parts_.size(); ++k)
    most = std::max(most, logs[k] = LogDensityOfPart(parts_[k], colour));
  // The largest term adds exactly 1, so the logarithm below is never of 0. Logs of -10 and -11 sum
  // to 1.368, and the cost is 10 - 0.313 = 9.69.
  float sum = 0;
  for (std::size_t k = 0; k < parts_.size(); ++k)
    sum += std::exp(logs[k] - most);
  return std::min(kMostCost, -(most + std::log(sum)));
}

}  // namespace glintrail::detail
