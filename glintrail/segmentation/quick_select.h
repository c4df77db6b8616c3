// Quick selection: brush over an object, and the selection grows to the object's edges.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "glintrail/geometry/uGLTypeLibrary.h"

namespace glintrail {
namespace detail {
struct QuickSelectState;
}

// A stroke of the brush: every pixel whose centre lies within `radius` of the polyline through
// the points (a single point is a dot). It marks the object, or with object = false the
// background.
struct TBrushStroke {
  std::vector<TPoint> points;
  std::int32_t radius = 8;
  bool object = true;
};

// The object under the strokes, found as GrabCut finds it: each side's colours modelled by a
// mixture of five Gaussians (the object's from its strokes, the background's from its strokes or
// else from all the rest), every pixel labelled at once by the least cut of a graph whose
// terminal links cost -log of each side's density and whose links between 8-neighbours cost
// kQuickSmoothness / length x exp(-beta |colour difference|^2) (beta = 1 / (2 mean |difference|^2)
// over the picture: cuts follow where colours change), the models learnt again from the labels
// and the cut made again (kQuickRounds times). Stroked pixels are fixed on their side.
//
// Coarse to fine: the picture is halved until it has at most kQuickCoarsePixels (block means), the
// whole of that is cut, and each finer level cuts only a band kQuickBand pixels either side of
// the outline it inherits (and around strokes the level above got wrong), the pixels beyond
// keeping their labels: the cost follows the object's outline, not the picture. A coarse pixel
// costs what its pixels would (their -log densities summed, colours to 6 bits a channel; on the
// coarsest level every other pixel either way, times four) and a coarse link what the links it
// stands for would (2^step of them, by the block means' difference), so that each level weighs
// as the full picture does. The models learn from every other pixel either way and every
// stroked pixel. Features thinner than the coarsest level's pixels may be lost.
//
// Each stroke refines the last result: the models are learnt anew from it and the strokes, one
// round, and the coarsest level's cut goes on from its last flow.
inline constexpr double kQuickSmoothness = 50;
inline constexpr int kQuickRounds = 3;
inline constexpr std::size_t kQuickCoarsePixels = 32'768;
inline constexpr std::int32_t kQuickBand = 2;
// A soft result's edge: refined against the picture this far either side (RefineEdge).
inline constexpr std::int32_t kQuickSoftRadius = 3;

class GLINTRAIL_API TQuickSelect {
 public:
  // The picture (32-bit pixels 0xAARRGGBB, rows `stride` pixels apart, alpha ignored) is read,
  // not copied: it must outlive the object, unchanged. Throws std::invalid_argument for a null or
  // empty picture, std::length_error for one of 2^31 pixels or more.
  TQuickSelect(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
               std::ptrdiff_t stride);
  ~TQuickSelect();
  // A copy has the same strokes, models and result, and goes on from them on its own (the
  // picture is still read, not copied): a host keeps one to try strokes on.
  TQuickSelect(const TQuickSelect& other);
  TQuickSelect& operator=(const TQuickSelect& other);

  std::int32_t Width() const;
  std::int32_t Height() const;
  const std::uint32_t* Pixels() const;
  std::ptrdiff_t Stride() const;
  // Whether the cuts go coarse to fine (on at first). Off, each is of the whole picture at full
  // resolution: slower, for comparison. A change starts the models afresh at the next stroke.
  void SetCoarseToFine(bool on);

  // Adds the stroke (its pixels on the picture; later strokes win where strokes cross) and
  // finds the object again. False, and nothing changed, when the stroke covers no pixel of the
  // picture (no points, a negative radius, or all off the picture).
  bool AddStroke(const TBrushStroke& stroke);
  // Forgets the strokes and the result.
  void Clear();
  // The object: width x height bytes, row by row, 255 on the object and 0 elsewhere; all 0
  // until a stroke marks the object.
  const std::vector<std::uint8_t>& Mask() const;

 private:
  std::unique_ptr<detail::QuickSelectState> state_;
};

}  // namespace glintrail
