// Refine edge: each band pixel's share of the object from the local object and background
// colours, smoothed by the guided filter; worked a block of the band at a time.
#include "glintrail/segmentation/refine_edge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail {
namespace {

// Turns a hard selection outline into soft coverage in a band around it. RefineEdge builds the
// band, hands its box to a Refiner in blocks, and merges the finished piece into the caller's
// coverage last. For a block, Refiner classifies the pixels in and around it, gives them raw
// shares from colour sums that CellGrid gathers on demand, then fits and averages linear models of
// share against luminance through BoxSums. The scratch arrays and the summed chunks pass from
// block to block, so calls of Block on one Refiner must not overlap.
constexpr std::int32_t kChunkCells = 32;
// At the largest smoothing reach, 32 pixels, a block works on up to 128 + 4 * 32 = 256 columns, so
// narrower blocks would spend more of their time on margins.
constexpr std::int32_t kBlockWidth = 128;
// A pixel's class: bit 0 in the region, bit 1 in the band.
enum Class : std::uint8_t { kBackground = 0, kObject = 1, kBand = 2 };

// Borrows the pixels, which must outlive it. At does no bounds check, so callers clip to width and
// height first.
struct Picture {
  const std::uint32_t* pixels;
  std::int32_t width, height;
  std::ptrdiff_t stride;
  std::uint32_t At(std::int32_t x, std::int32_t y) const {
    return pixels[std::ptrdiff_t(y) * stride + x];
  }
};

// Sets `bits` on the region's pixels inside rect in out (rows rect-wide).
void MarkRegion(HRGN region, const TRect& rect, std::uint8_t bits, std::uint8_t* out) {
  // The boxes come in pixman's order, by rows from the top with boxes of one row band sharing y1
  // and y2. That lets the search below skip everything above rect by bisection and the loop stop
  // at the first box starting below it.
  const auto boxes = gdi::RegionBoxes(region);
  const auto first = std::partition_point(
      boxes.begin(), boxes.end(), [&](const pixman_box32_t& b) { return b.y2 <= rect.Top; });
  const std::ptrdiff_t w = rect.Right - rect.Left;
  for (auto b = first; b != boxes.end() && b->y1 < rect.Bottom; ++b) {
    const std::int32_t x1 = std::max(b->x1, rect.Left), x2 = std::min(b->x2, rect.Right);
    if (x1 >= x2) continue;
    for (std::int32_t y = std::max(b->y1, rect.Top); y < std::min(b->y2, rect.Bottom); ++y) {
      // Shifted back by rect.Left so that the picture's own x indexes the row.
      std::uint8_t* row = out + (y - rect.Top) * w - rect.Left;
      for (std::int32_t x = x1; x < x2; ++x)
        row[x] |= bits;
    }
  }
}

// Each pixel's class over rect.
void Classify(HRGN region, HRGN band, const TRect& rect, std::vector<std::uint8_t>& out) {
  // Every pixel is reset first because MarkRegion only adds bits; a band pixel inside the region
  // ends as 3, one outside it as 2.
  out.assign(std::size_t(rect.Right - rect.Left) * std::size_t(rect.Bottom - rect.Top),
             kBackground);
  MarkRegion(region, rect, kObject, out.data());
  MarkRegion(band, rect, kBand, out.data());
}

// Sure object and sure background pixels of a cell: counts and channel sums.
struct Cell {
  // Sixteen bits suffice because a cell is at most 16 pixels square: 256 pixels of 255 sum to
  // 65280, just under 65536. A larger cell would need a wider type.
  std::array<std::uint16_t, 4> object{}, background{};  // count, red, green, blue
};

// The cells of the whole picture, each chunk of 32 x 32 cells summed when first asked for.
class CellGrid {
 public:
  // All three divisions round up, so partial cells at the right and bottom count: a width of 1000
  // with cells of 16 gives 63 cells and 2 chunks. The initialisers use cellsX_, cellsY_ and
  // chunksX_, so those members must stay declared before chunks_.
  CellGrid(const Picture& picture, HRGN region, HRGN band, std::int32_t cell)
      : picture_(picture),
        region_(region),
        band_(band),
        cell_(cell),
        cellsX_((picture.width + cell - 1) / cell),
        cellsY_((picture.height + cell - 1) / cell),
        chunksX_((cellsX_ + kChunkCells - 1) / kChunkCells),
        chunks_(std::size_t(chunksX_) * std::size_t((cellsY_ + kChunkCells - 1) / kChunkCells)) {}

  // Zero off the picture.
  const Cell& At(std::int32_t i, std::int32_t j) {
    static constexpr Cell kNone{};
    // Tested before the divisions, which round toward zero and would put cell -1 in chunk 0.
    if (i < 0 || j < 0 || i >= cellsX_ || j >= cellsY_) return kNone;
    auto& chunk = chunks_[std::size_t(j / kChunkCells) * std::size_t(chunksX_) +
                          std::size_t(i / kChunkCells)];
    // A null chunk means not summed yet. Once made, a chunk stays until the grid goes, so
    // references handed out remain valid while later calls add others.
    if (chunk == nullptr) chunk = Sum(i / kChunkCells, j / kChunkCells);
    return chunk[std::size_t(j % kChunkCells) * kChunkCells + std::size_t(i % kChunkCells)];
  }

 private:
  std::unique_ptr<Cell[]> Sum(std::int32_t ci, std::int32_t cj) {
    // Value-initialised to zero; cells of an edge chunk that lie beyond the picture stay so.
    auto cells = std::make_unique<Cell[]>(std::size_t(kChunkCells) * kChunkCells);
    const std::int32_t span = kChunkCells * cell_;
    const TRect rect{ci * span, cj * span, std::min(picture_.width, (ci + 1) * span),
                     std::min(picture_.height, (cj + 1) * span)};
    Classify(region_, band_, rect, classes_);
    const std::int32_t w = rect.Right - rect.Left;
    for (std::int32_t y = rect.Top; y < rect.Bottom; ++y) {
      const std::uint8_t* cls = classes_.data() + std::ptrdiff_t(y - rect.Top) * w;
      Cell* row = cells.get() + std::size_t((y - rect.Top) / cell_) * kChunkCells;
      for (std::int32_t x = rect.Left; x < rect.Right; ++x) {
        // Band pixels are the undecided ones, so they join neither side. It also leaves only
        // classes 0 and 1 for the comparison with kObject below.
        if ((cls[x - rect.Left] & kBand) != 0) continue;
        const std::uint32_t p = picture_.At(x, y);
        auto& sums = cls[x - rect.Left] == kObject ? row[(x - rect.Left) / cell_].object
                                                   : row[(x - rect.Left) / cell_].background;
        sums[0] += 1;
        sums[1] += std::uint16_t((p >> 16) & 0xff);
        sums[2] += std::uint16_t((p >> 8) & 0xff);
        sums[3] += std::uint16_t(p & 0xff);
      }
    }
    return cells;
  }

  Picture picture_;
  // Borrowed handles, read whenever a new chunk is summed, so both regions must stay alive and
  // unchanged as long as the grid.
  HRGN region_, band_;
  std::int32_t cell_, cellsX_, cellsY_, chunksX_;
  std::vector<std::unique_ptr<Cell[]>> chunks_;
  // Scratch of Sum alone. It must stay apart from the Refiner's array of the same name, which is
  // still being read when Shares makes the grid sum a chunk.
  std::vector<std::uint8_t> classes_;
};

using Sums = std::array<double, 8>;  // object count, r, g, b; background count, r, g, b

// The weights add up to 256, so white gives exactly 1 and black 0.
double Luma(std::uint32_t p) {
  return (77.0 * ((p >> 16) & 0xff) + 150.0 * ((p >> 8) & 0xff) + 29.0 * (p & 0xff)) /
         (256.0 * 255.0);
}

// Sums over rectangles of a grid of values, from their running sums.
class BoxSums {
 public:
  // The table has an extra row and column of zeros at the top and left, so Over needs no special
  // case at the grid's edge. Each entry is the sum of all values above and to the left of it.
  void Build(std::int32_t w, std::int32_t h, const std::vector<double>& values) {
    w_ = w;
    sums_.assign(std::size_t(w + 1) * std::size_t(h + 1), 0);
    for (std::int32_t y = 0; y < h; ++y) {
      double row = 0;
      for (std::int32_t x = 0; x < w; ++x) {
        row += values[std::size_t(y) * std::size_t(w) + std::size_t(x)];
        sums_[Index(x + 1, y + 1)] = sums_[Index(x + 1, y)] + row;
      }
    }
  }
  // Over [x1, x2) x [y1, y2) of the grid.
  double Over(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) const {
    // The corner above and left is taken away twice, hence added back once.
    return sums_[Index(x2, y2)] - sums_[Index(x1, y2)] - sums_[Index(x2, y1)] +
           sums_[Index(x1, y1)];
  }

 private:
  std::size_t Index(std::int32_t x, std::int32_t y) const {
    return std::size_t(y) * std::size_t(w_ + 1) + std::size_t(x);
  }
  std::int32_t w_ = 0;
  std::vector<double> sums_;
};

class Refiner {
 public:
  // A radius of 10 gives cells of 5 pixels, a reach of 4 cells and smoothing windows of 1 pixel
  // either way; a radius of 256 gives 16, 32 and 32. The radius must be at least 1, or the cell
  // size would be zero and divide. cells_ takes cell_, so it must stay declared after it.
  Refiner(const Picture& picture, HRGN region, HRGN band, std::int32_t radius)
      : picture_(picture),
        region_(region),
        band_(band),
        cell_(std::min(16, (radius + 1) / 2)),
        reach_((2 * radius + cell_ - 1) / cell_),
        smooth_(std::max(1, radius / 8)),
        cells_(picture, region, band, cell_) {}

  // The refined values of the band pixels of block (0 elsewhere) into out (rows `stride` apart).
  void Block(const TRect& block, std::uint8_t* out, std::ptrdiff_t stride) {
    const std::int32_t g = smooth_;
    // Two margins of g: the output averages models centred up to g outside the block, and each of
    // those reads a window of g more. With g = 2 and a block starting at 100, centres start at 98
    // and work at 96.
    const TRect work{std::max(0, block.Left - 2 * g), std::max(0, block.Top - 2 * g),
                     std::min(picture_.width, block.Right + 2 * g),
                     std::min(picture_.height, block.Bottom + 2 * g)};
    const std::int32_t w = work.Right - work.Left, h = work.Bottom - work.Top;
    // Must come before Shares, which reads these classes; the output loop below reads them again.
    Classify(region_, band_, work, classes_);
    Shares(work);
    // The guided filter: a and b for every window centre within g of the block, then their
    // means over each band pixel's window.
    const std::size_t n = std::size_t(w) * std::size_t(h);
    luma_.resize(n);
    products_.resize(n);
    squares_.resize(n);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) {
        const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
        luma_[i] = Luma(picture_.At(work.Left + x, work.Top + y));
        squares_[i] = luma_[i] * luma_[i];
        products_[i] = luma_[i] * share_[i];
      }
    sumI_.Build(w, h, luma_);
    sumII_.Build(w, h, squares_);
    sumP_.Build(w, h, share_);
    sumIP_.Build(w, h, products_);
    // Entries outside the centres stay zero but are never read, since a block pixel's window
    // reaches only g away.
    a_.assign(n, 0);
    b_.assign(n, 0);
    const TRect centres{std::max(0, block.Left - g), std::max(0, block.Top - g),
                        std::min(picture_.width, block.Right + g),
                        std::min(picture_.height, block.Bottom + g)};
    for (std::int32_t y = centres.Top - work.Top; y < centres.Bottom - work.Top; ++y)
      for (std::int32_t x = centres.Left - work.Left; x < centres.Right - work.Left; ++x) {
        const std::int32_t x1 = std::max(0, x - g), x2 = std::min(w, x + g + 1);
        const std::int32_t y1 = std::max(0, y - g), y2 = std::min(h, y + g + 1);
        // The window's true pixel count, smaller at the picture's sides, so that means there are
        // not pulled toward zero.
        const double k = double(x2 - x1) * double(y2 - y1);  // the work lies on the picture
        const double mi = sumI_.Over(x1, y1, x2, y2) / k, mp = sumP_.Over(x1, y1, x2, y2) / k;
        const double var = sumII_.Over(x1, y1, x2, y2) / k - mi * mi;
        const double cov = sumIP_.Over(x1, y1, x2, y2) / k - mi * mp;
        const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
        // Where luminance is flat, var and cov vanish, so a is 0 and b the mean share. In a window
        // half black with share 0 and half white with share 1, both are 0.25: a is 0.25 / 0.26,
        // about 0.96, and b about 0.02, so the edge survives. The epsilon also keeps the divisor
        // above zero.
        a_[i] = cov / (var + kRefineEpsilon);
        b_[i] = mp - a_[i] * mi;
      }
    sumA_.Build(w, h, a_);
    sumB_.Build(w, h, b_);
    for (std::int32_t y = block.Top; y < block.Bottom; ++y) {
      std::uint8_t* row = out + (y - block.Top) * stride;
      for (std::int32_t x = block.Left; x < block.Right; ++x) {
        const std::int32_t wx = x - work.Left, wy = y - work.Top;
        const std::size_t i = std::size_t(wy) * std::size_t(w) + std::size_t(wx);
        if ((classes_[i] & kBand) == 0) {
          row[x - block.Left] = 0;
          continue;
        }
        const std::int32_t x1 = std::max(0, wx - g), x2 = std::min(w, wx + g + 1);
        const std::int32_t y1 = std::max(0, wy - g), y2 = std::min(h, wy + g + 1);
        const double k = double(x2 - x1) * double(y2 - y1);
        // Averages the models of all windows that cover the pixel, then applies the result to its
        // own luminance. The line can overshoot, hence the clamp before rounding to a byte.
        const double q = (sumA_.Over(x1, y1, x2, y2) * luma_[i] + sumB_.Over(x1, y1, x2, y2)) / k;
        row[x - block.Left] = std::uint8_t(std::lround(255 * std::clamp(q, 0.0, 1.0)));
      }
    }
  }

 private:
  // Every pixel's share before smoothing: the class's own outside the band, the colour's
  // place between the local means inside it.
  void Shares(const TRect& work) {
    const std::int32_t w = work.Right - work.Left, h = work.Bottom - work.Top;
    share_.resize(std::size_t(w) * std::size_t(h));
    // Cell centres around the work: node (i, j) lies at ((i + 1/2) c - 1/2, (j + 1/2) c - 1/2).
    const auto node = [&](std::int32_t v) {
      return std::int32_t(std::floor((v + 0.5) / cell_ - 0.5));
    };
    // The nodes must enclose every pixel for the interpolation below, so the first may lie off the
    // picture and one more is added at the end. With cells of 4 and work columns 0 to 7, node
    // gives -1 and 1, so the nodes run from -1 to 2.
    const std::int32_t i0 = node(work.Left), i1 = node(work.Right - 1) + 1;
    const std::int32_t j0 = node(work.Top), j1 = node(work.Bottom - 1) + 1;
    const std::int32_t ni = i1 - i0 + 1, nj = j1 - j0 + 1;
    // Across: each cell row's sums over the reach of each node's column; then down. Both as
    // running sums, so that a wide reach costs no more than a narrow one.
    across_.assign(std::size_t(ni) * std::size_t(nj + 2 * reach_), Sums{});
    // The sums are whole numbers held in doubles, so adding and later subtracting a cell is exact.
    // A side with no pixels returns to exactly 0, which Share relies on.
    const auto add = [](Sums& s, const Cell& c, double sign) {
      for (std::size_t k = 0; k < 4; ++k)
        s[k] += sign * c.object[k], s[k + 4] += sign * c.background[k];
    };
    for (std::int32_t jj = j0 - reach_; jj <= j1 + reach_; ++jj) {
      Sums s{};
      // Starts one column short; each step of the next loop adds the column on the right, stores 2
      // * reach_ + 1 columns, then drops the leftmost.
      for (std::int32_t ii = i0 - reach_; ii < i0 + reach_; ++ii)
        add(s, cells_.At(ii, jj), 1);
      for (std::int32_t i = i0; i <= i1; ++i) {
        add(s, cells_.At(i + reach_, jj), 1);
        across_[std::size_t(jj - j0 + reach_) * std::size_t(ni) + std::size_t(i - i0)] = s;
        add(s, cells_.At(i - reach_, jj), -1);
      }
    }
    nodes_.assign(std::size_t(ni) * std::size_t(nj), Sums{});
    for (std::int32_t i = i0; i <= i1; ++i) {
      // Rows of across_ start reach_ above the first node row, hence the shift in the index.
      const auto row = [&](std::int32_t jj) -> const Sums& {
        return across_[std::size_t(jj - j0 + reach_) * std::size_t(ni) + std::size_t(i - i0)];
      };
      Sums s{};
      for (std::int32_t jj = j0 - reach_; jj < j0 + reach_; ++jj)
        for (std::size_t k = 0; k < 8; ++k)
          s[k] += row(jj)[k];
      for (std::int32_t j = j0; j <= j1; ++j) {
        for (std::size_t k = 0; k < 8; ++k)
          s[k] += row(j + reach_)[k];
        nodes_[std::size_t(j - j0) * std::size_t(ni) + std::size_t(i - i0)] = s;
        for (std::size_t k = 0; k < 8; ++k)
          s[k] -= row(j - reach_)[k];
      }
    }
    for (std::int32_t y = work.Top; y < work.Bottom; ++y) {
      const double v = (y + 0.5) / cell_ - 0.5;
      const std::int32_t j = std::int32_t(std::floor(v));
      const double fy = v - j;
      for (std::int32_t x = work.Left; x < work.Right; ++x) {
        const std::size_t at =
            std::size_t(y - work.Top) * std::size_t(w) + std::size_t(x - work.Left);
        const std::uint8_t cls = classes_[at];
        if ((cls & kBand) == 0) {
          // With the band bit clear the class is 0 or 1, which is already the share.
          share_[at] = cls;
          continue;
        }
        const double u = (x + 0.5) / cell_ - 0.5;
        const std::int32_t i = std::int32_t(std::floor(u));
        const double fx = u - i;
        const auto at_node = [&](std::int32_t di, std::int32_t dj) -> const Sums& {
          return nodes_[std::size_t(j + dj - j0) * std::size_t(ni) + std::size_t(i + di - i0)];
        };
        // Sums are interpolated rather than means, so a node with more sure pixels counts for more
        // and one with none adds nothing instead of dividing by zero.
        Sums s{};
        const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        const Sums* corners[4] = {&at_node(0, 0), &at_node(1, 0), &at_node(0, 1), &at_node(1, 1)};
        for (std::size_t c = 0; c < 4; ++c)
          for (std::size_t k = 0; k < 8; ++k)
            s[k] += weights[c] * (*corners[c])[k];
        share_[at] = Share(s, picture_.At(x, y), (cls & kObject) != 0);
      }
    }
  }

  // The colour's place between the local means, or the selection's answer where they are
  // missing or too close to tell apart.
  static double Share(const Sums& s, std::uint32_t pixel, bool inside) {
    // Without sure pixels on both sides there is no pair of means to compare, and the divisions
    // below would be by zero.
    if (s[0] <= 0 || s[4] <= 0) return inside;
    const double colour[3] = {double((pixel >> 16) & 0xff), double((pixel >> 8) & 0xff),
                              double(pixel & 0xff)};
    double along = 0, span = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const double object = s[k + 1] / s[0], background = s[k + 5] / s[4];
      // Projects the colour on the line from background to object mean. With greys of 100 and 200
      // and a pixel of 150, along is 3 * 50 * 100 = 15000 and span 3 * 100 * 100 = 30000, a share
      // of 0.5.
      along += (colour[k] - background) * (object - background);
      span += (object - background) * (object - background);
    }
    // Compares squares, so the limit is 64: means 4 apart in every channel give 48 and fall back,
    // 5 apart give 75 and pass. It also keeps a zero span out of the division.
    if (span < kRefineLeastContrast * kRefineLeastContrast) return inside;
    return std::clamp(along / span, 0.0, 1.0);
  }

  Picture picture_;
  HRGN region_, band_;
  std::int32_t cell_, reach_, smooth_;
  CellGrid cells_;
  std::vector<std::uint8_t> classes_;
  std::vector<double> share_, luma_, products_, squares_, a_, b_;
  std::vector<Sums> across_, nodes_;
  BoxSums sumI_, sumII_, sumP_, sumIP_, sumA_, sumB_;
};

}  // namespace

bool RefineEdge(const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                std::ptrdiff_t stride, HRGN region, std::int32_t radius, TCoverage& coverage) {
  // Every refusal, here and for an empty band below, comes before coverage is touched.
  if (radius < 1 || pixels == nullptr || width <= 0 || height <= 0 || stride < width ||
      region == nullptr)
    return false;
  // Beyond kRefineMostRadius the band is the picture's bulk and the local colours are no longer
  // local: the radius is taken as that.
  radius = std::min(radius, kRefineMostRadius);
  gdi::UniqueRgn band(BorderRegion(region, radius));
  gdi::UniqueRgn picture(gdi::CreateRectRgn(0, 0, width, height));
  // Cut to the picture because band pixels are read through Picture::At, which does not check its
  // coordinates.
  gdi::CombineRgn(band.get(), band.get(), picture.get(), gdi::RGN_AND);
  TRect box{};
  if (gdi::GetRgnBox(band.get(), &box) == gdi::NULLREGION) return false;
  // Holds the band's handle without owning it; band is declared earlier and so outlives it.
  Refiner refiner({pixels, width, height, stride}, region, band.get(), radius);
  const std::ptrdiff_t boxWidth = box.Right - box.Left;
  TCoverage piece =
      TCoverage::FromRows(box, [&](std::int32_t top, std::int32_t count, std::uint8_t* out) {
        for (std::int32_t x = box.Left; x < box.Right; x += kBlockWidth) {
          const TRect block{x, box.Top + top, std::min(x + kBlockWidth, box.Right),
                            box.Top + top + count};
          const pixman_box32_t probe{block.Left, block.Top, block.Right, block.Bottom};
          // Blocks wholly off the band get the zeros Block would have written, without classifying
          // or summing anything. This matters for a large outline, whose box is mostly interior.
          if (pixman_region32_contains_rectangle(band->Pixman(), &probe) == PIXMAN_REGION_OUT) {
            for (std::int32_t y = 0; y < count; ++y)
              std::memset(out + y * boxWidth + (x - box.Left), 0,
                          std::size_t(block.Right - block.Left));
            continue;
          }
          refiner.Block(block, out + (x - box.Left), boxWidth);
        }
      });
  const TRect held = coverage.Box();
  // An empty coverage takes the band's box as it is; uniting the two would stretch the result to
  // wherever the empty box happens to sit.
  if (coverage.Width() == 0 || coverage.Height() == 0) {
    coverage.Reframe(box);
  } else if (box.Left < held.Left || box.Top < held.Top || box.Right > held.Right ||
             box.Bottom > held.Bottom) {
    coverage.Reframe({std::min(box.Left, held.Left), std::min(box.Top, held.Top),
                      std::max(box.Right, held.Right), std::max(box.Bottom, held.Bottom)});
  }
  // The band's old values go first, since a union alone could not lower a pixel from 255 to a
  // smaller share. The piece is zero off the band, so the union leaves the other pixels as they
  // were.
  coverage.CombineRegion(band.get(), gdi::RGN_DIFF);
  coverage.Combine(piece, gdi::RGN_OR);
  return true;
}

}  // namespace glintrail
