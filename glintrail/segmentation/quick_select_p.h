// Quick selection's levels and cuts (internal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/segmentation/colour_mixture_p.h"
#include "glintrail/segmentation/max_flow.h"
#include "glintrail/segmentation/quick_select.h"

namespace glintrail::detail {

// A label of the object; the picture's level's labels are the object's mask.
inline constexpr std::uint8_t kQuickObject = 255;

// What strokes fixed a pixel to.
enum class Fixed : std::int8_t { Free = 0, Object = 1, Background = -1 };

// The picture halved `step` times: each pixel the mean of a block of 2^step pixels square (cut
// by the picture's sides), its label, and what strokes fixed it to.
struct QuickLevel {
  std::int32_t step = 0;
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> colours;  // 0xRRGGBB block means; empty on the full picture
  std::vector<std::uint8_t> labels;    // kQuickObject, or 0 for background
  std::vector<Fixed> fixed;
  float beta = 0;  // 1 / (2 mean |difference|^2) between neighbours
  std::size_t Index(std::int32_t x, std::int32_t y) const {
    return std::size_t(y) * std::size_t(width) + std::size_t(x);
  }
};

struct QuickSelectState {
  const std::uint32_t* pixels = nullptr;
  std::int32_t width = 0, height = 0;
  std::ptrdiff_t stride = 0;
  bool coarseToFine = true;
  std::vector<QuickLevel> levels;  // [0] the picture itself, then ever coarser
  // Whether the levels are built (at the first stroke): the picture's fixed map is there.
  bool Built() const { return !levels[0].fixed.empty(); }
  TRect strokesBox{};  // where levels[0].fixed may be set (empty: nowhere)
  bool anyObjectStroke = false;
  ColourMixture object, background;
  BinnedCosts costs;  // the models' costs by colour bin
  // Learning's counts of each side's pixels by colour bin, and the bins counted.
  std::vector<std::uint32_t> binCounts[2];
  std::vector<std::uint32_t> countedBins[2];
  bool modelled = false;  // the models come from an earlier result
  // The whole level's graph, kept from cut to cut: its links hang on the picture alone, and
  // each cut changes only the terminals (by the change of each pixel's source less sink, a
  // constant on every cut) and goes on from the flow so far. For `wholeStep`.
  std::optional<TMaxFlow> wholeGraph;
  std::size_t wholeStep = 0;
  std::vector<std::int64_t> wholeTerminals;  // each pixel's source less sink so far
  // Where the last level's labels change (its pixels whose label differs from a 4-neighbour's),
  // as indices on that level: the next finer level's band grows from their children.
  std::vector<std::int32_t> outline;

  Rgb ColourAt(const QuickLevel& level, std::int32_t x, std::int32_t y) const {
    return RgbOf(level.step == 0 ? pixels[std::ptrdiff_t(y) * stride + x]
                                 : level.colours[level.Index(x, y)]);
  }
  // What labelling the level's pixel background (`background`) and object costs: the sums over
  // the picture's pixels it stands for, so that a coarse cut weighs colours as the full one.
  void BlockCosts(const QuickLevel& level, std::int32_t x, std::int32_t y, double& background,
                  double& object);
  void BuildLevels();
  // Marks the stroke's pixels; false when it covers none.
  bool Paint(const TBrushStroke& stroke);
  // levels[step].fixed from the full picture's, within the strokes' box.
  void FixCoarser(std::size_t step);
  std::size_t CoarsestStep() const;
  // Each side's colours learnt from the picture's pixels (on a coarse level every other one
  // either way, standing for four; every stroked one for itself), a pixel's side the label of
  // its pixel on the level (with strokesOnly, only the object's strokes are the object) unless
  // strokes fixed it: anew (from k-means), or as a round of refining the models there are.
  void Learn(std::size_t step, bool strokesOnly, bool anew);
  // The whole level cut (labels written), and its outline found.
  void CutWhole(std::size_t step);
  // The level's labels from the next coarser one's, cut again along the outline, and the
  // outline found again.
  void CutBand(std::size_t step);
  // The coarse pixels' summed costs: the picture's pixels in each block, every other one in
  // either direction on a coarse level, scaled to the block's size.
  void CoarseCosts(const QuickLevel& level, std::vector<float>& background,
                   std::vector<float>& object);
};

// The pixels of the stroke on a picture of the size, as runs [x0, x1) by row.
struct StrokeRun {
  std::int32_t y, x0, x1;
};
std::vector<StrokeRun> StrokeRuns(const TBrushStroke& stroke, std::int32_t width,
                                  std::int32_t height);

}  // namespace glintrail::detail
