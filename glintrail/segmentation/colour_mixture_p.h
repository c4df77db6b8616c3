// A colour model for segmentation: a mixture of Gaussians in RGB (internal).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glintrail::detail {

using Rgb = std::array<float, 3>;

inline Rgb RgbOf(std::uint32_t pixel) {
  return {float((pixel >> 16) & 0xffu), float((pixel >> 8) & 0xffu), float(pixel & 0xffu)};
}

// A colour standing for `weight` pixels.
struct WeightedColour {
  Rgb colour{};
  float weight = 1;
};

// Up to kMixtureParts Gaussians with full covariances, as GrabCut models a side's colours. Fit
// starts from k-means (seeded as k-means++ from a fixed seed, so that the same samples give the
// same model); Refit is one round of GrabCut's learning: each sample goes to the part most likely
// to have drawn it, and each part is learnt again from its samples.
class ColourMixture {
 public:
  static constexpr std::size_t kMixtureParts = 5;
  // Covariances get this much added on the diagonal (levels squared): a part of one flat colour
  // would otherwise have no inverse.
  static constexpr double kLeastVariance = 4.0;
  // The most -log density answers for a pixel (a colour no part could have drawn).
  static constexpr float kMostCost = 60.0f;

  void Fit(const std::vector<WeightedColour>& samples);
  void Refit(const std::vector<WeightedColour>& samples);
  // -log of the mixture's density at the colour, at most kMostCost; kMostCost when empty.
  float Cost(const Rgb& colour) const;

 private:
  struct Part {
    double weight = 0;
    Rgb mean{};
    std::array<float, 6> inverse{};  // the covariance's inverse: xx, xy, xz, yy, yz, zz
    float logScale = 0;              // log(weight / sqrt((2 pi)^3 det))
  };
  std::size_t MostLikelyPart(const Rgb& colour) const;
  void Learn(const std::vector<WeightedColour>& samples, const std::vector<std::uint8_t>& partOf,
             std::size_t parts);
  std::vector<Part> parts_;
};

// Colours to 6 bits a channel: the models judge 2^18 bins (a bin's error, at most 2 levels a
// channel, is far below a picture's noise), each once however many pixels share it.
inline constexpr std::uint32_t kColourBins = 1u << 18;
inline std::uint32_t BinOf(std::uint32_t pixel) {
  return ((pixel >> 6) & 0x3f000u) | ((pixel >> 4) & 0xfc0u) | ((pixel >> 2) & 0x3fu);
}
inline Rgb BinCentre(std::uint32_t bin) {
  return {float((bin >> 12) * 4) + 1.5f, float(((bin >> 6) & 63u) * 4) + 1.5f,
          float((bin & 63u) * 4) + 1.5f};
}

// Two mixtures' costs by colour bin, background's then object's, each bin worked out the first
// time it is asked for. Holds its own copies of the mixtures: it copies as a value.
class BinnedCosts {
 public:
  using Pair = std::array<float, 2>;
  void Reset(const ColourMixture& background, const ColourMixture& object) {
    background_ = background;
    object_ = object;
    costs_.assign(kColourBins, Pair{-1.0f, -1.0f});  // costs are positive: variances are >= 4
  }
  const Pair& operator()(std::uint32_t bin) {
    Pair& pair = costs_[bin];
    if (pair[0] < 0) {
      const Rgb centre = BinCentre(bin);
      pair = {background_.Cost(centre), object_.Cost(centre)};
    }
    return pair;
  }

 private:
  ColourMixture background_, object_;
  std::vector<Pair> costs_;
};

}  // namespace glintrail::detail
