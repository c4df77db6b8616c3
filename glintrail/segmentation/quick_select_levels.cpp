// Quick selection's levels: block means, what strokes fix on them, and the colour models.
#include <algorithm>

#include "glintrail/segmentation/quick_select_p.h"

namespace glintrail::detail {
namespace {

// Divides channel sums by n, rounding to nearest, halves up: a sum of 10 over 4 gives (10 + 2) / 4
// = 3. n must not be zero. As no sum exceeds 255 * n, no mean exceeds 255 or spills into the
// channel above; the alpha byte stays 0.
std::uint32_t PackRgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t n) {
  return ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
}

// 1 / (2 mean |difference|^2) over right and down neighbours (rows every `every`th), or 0 on a
// picture of one colour, where every link then costs the same.
template <class ColourAt>
float BetaOf(std::int32_t width, std::int32_t height, std::int32_t every, ColourAt colourAt) {
  double sum = 0;
  std::size_t pairs = 0;
  // Skipped rows still serve as the lower neighbours of sampled ones, so differences are always
  // between touching pixels, never `every` rows apart.
  for (std::int32_t y = 0; y < height; y += every)
    for (std::int32_t x = 0; x < width; ++x) {
      const Rgb c = colourAt(x, y);
      const auto add = [&](const Rgb& d) {
        const double dr = c[0] - d[0], dg = c[1] - d[1], db = c[2] - d[2];
        sum += dr * dr + dg * dg + db * db;
        ++pairs;
      };
      if (x + 1 < width) add(colourAt(x + 1, y));
      if (y + 1 < height) add(colourAt(x, y + 1));
    }
  // A mean squared difference of 100 gives 1 / 200 = 0.005. The zero tests also cover a single
  // pixel, which has no pairs to divide by.
  return pairs == 0 || sum == 0 ? 0.0f : float(double(pairs) / (2 * sum));
}

}  // namespace

// AddStroke runs this before the first Paint, which needs the full level's `fixed` allocated. A
// 1000 x 800 picture goes to 500 x 400, 250 x 200 and 125 x 100, where 12,500 pixels end the
// halving at step 3.
void QuickSelectState::BuildLevels() {
  levels[0].fixed.assign(std::size_t(width) * std::size_t(height), Fixed::Free);
  // Halved while the coarsest has more than kQuickCoarsePixels.
  while (std::size_t(levels.back().width) * std::size_t(levels.back().height) >
             kQuickCoarsePixels &&
         (levels.back().width > 1 || levels.back().height > 1)) {
    // This reference points into `levels`, so it must not be used after the push_back below, which
    // may move the elements.
    const QuickLevel& fine = levels.back();
    QuickLevel coarse;
    coarse.step = fine.step + 1;
    // Rounded up so that an odd last column or row keeps a block of its own: width 5 gives 3.
    // CutBand's x >> 1 therefore always lands on the level above.
    coarse.width = (fine.width + 1) / 2;
    coarse.height = (fine.height + 1) / 2;
    const std::size_t m = std::size_t(coarse.width) * std::size_t(coarse.height);
    coarse.colours.resize(m);
    for (std::int32_t y = 0; y < coarse.height; ++y)
      for (std::int32_t x = 0; x < coarse.width; ++x) {
        std::uint32_t r = 0, g = 0, b = 0, count = 0;
        for (std::int32_t fy = 2 * y; fy < std::min(2 * y + 2, fine.height); ++fy)
          for (std::int32_t fx = 2 * x; fx < std::min(2 * x + 2, fine.width); ++fx) {
            // The full level reads the picture itself, by its stride; coarser ones average the
            // rounded means of the level before.
            const std::uint32_t p = fine.step == 0 ? pixels[std::ptrdiff_t(fy) * stride + fx]
                                                   : fine.colours[fine.Index(fx, fy)];
            r += (p >> 16) & 0xffu, g += (p >> 8) & 0xffu, b += p & 0xffu, ++count;
          }
        coarse.colours[coarse.Index(x, y)] = PackRgb(r, g, b, count);
      }
    coarse.labels.assign(m, 0);
    coarse.fixed.assign(m, Fixed::Free);
    levels.push_back(std::move(coarse));
  }
  for (QuickLevel& level : levels) {
    // Every row of the coarse levels; a sample of the big ones' rows is as good a mean.
    const std::int32_t every =
        std::size_t(level.width) * std::size_t(level.height) > (1u << 20) ? 4 : 1;
    level.beta = BetaOf(level.width, level.height, every,
                        [&](std::int32_t x, std::int32_t y) { return ColourAt(level, x, y); });
  }
}

// Counts from the full picture's marks rather than the next finer level's, so steps don't depend
// on each other. Every block under the box of all strokes is decided again, which lets a later
// stroke overturn an earlier one.
void QuickSelectState::FixCoarser(std::size_t step) {
  // A block is fixed to the side that fixed at least half of it, or its centre pixel.
  QuickLevel& level = levels[step];
  const QuickLevel& full = levels[0];
  const std::int32_t size = 1 << level.step;
  if (strokesBox.Right <= strokesBox.Left) return;
  // Right and Bottom are exclusive, hence the - 1 before the shift: at step 3 a box ending at 8
  // touches block 0 only, and block 1 might lie off the level.
  for (std::int32_t y = strokesBox.Top >> level.step; y <= (strokesBox.Bottom - 1) >> level.step;
       ++y)
    for (std::int32_t x = strokesBox.Left >> level.step; x <= (strokesBox.Right - 1) >> level.step;
         ++x) {
      const std::int32_t x0 = x * size, y0 = y * size;
      const std::int32_t x1 = std::min(x0 + size, width), y1 = std::min(y0 + size, height);
      std::int32_t object = 0, background = 0;
      for (std::int32_t fy = y0; fy < y1; ++fy)
        for (std::int32_t fx = x0; fx < x1; ++fx) {
          const Fixed f = full.fixed[full.Index(fx, fy)];
          object += f == Fixed::Object;
          background += f == Fixed::Background;
        }
      // Rounded up, so it is at least 1 and a side with no marks can't reach it. A whole 8 x 8
      // block needs 32.
      const std::int32_t half = ((x1 - x0) * (y1 - y0) + 1) / 2;
      // The centre lets a stroke too thin to fill half a block still fix it; it is clamped into
      // blocks cut short by the picture's edge. At an exact half each, the background wins, being
      // tested last.
      Fixed f =
          full.fixed[full.Index(std::min(x0 + size / 2, x1 - 1), std::min(y0 + size / 2, y1 - 1))];
      if (object >= half) f = Fixed::Object;
      if (background >= half) f = Fixed::Background;
      level.fixed[level.Index(x, y)] = f;
    }
}

// With strokesOnly the labels are ignored and free samples all count as background; otherwise they
// go to the side the last cut gave them. `anew` chooses Fit over Refit for both models.
void QuickSelectState::Learn(std::size_t step, bool strokesOnly, bool anew) {
  // Counted by colour bin: a few thousand weighted samples stand for millions of pixels. On a
  // coarse level every other pixel either way stands for four; every stroked pixel for itself.
  const QuickLevel& level = levels[step];
  const QuickLevel& full = levels[0];
  const std::int32_t every = level.step > 0 ? 2 : 1;
  for (int side = 0; side < 2; ++side) {
    // The counts persist between calls, so only bins listed last time are zeroed, not the whole
    // table.
    binCounts[side].resize(kColourBins);
    for (const std::uint32_t bin : countedBins[side])
      binCounts[side][bin] = 0;
    countedBins[side].clear();
  }
  const auto count = [&](bool object, std::uint32_t pixel, std::uint32_t weight) {
    const std::uint32_t bin = BinOf(pixel);
    // A bin is listed when its count leaves zero, so it appears once per side; this relies on
    // weights above 0.
    if (binCounts[object][bin] == 0) countedBins[object].push_back(bin);
    binCounts[object][bin] += weight;
  };
  for (std::int32_t y = 0; y < height; ++y) {
    const bool stroked = y >= strokesBox.Top && y < strokesBox.Bottom;
    // Rows outside the strokes' box hold no fixed pixels, so skipping them loses none.
    if (!stroked && y % every != 0) continue;
    const std::uint32_t* row = pixels + std::ptrdiff_t(y) * stride;
    const Fixed* fixedRow = &full.fixed[full.Index(0, y)];
    const std::uint8_t* labelRow = &level.labels[level.Index(0, y >> level.step)];
    for (std::int32_t x = 0; x < width; x += stroked ? 1 : every) {
      const Fixed f = fixedRow[x];
      // Fixed pixels weigh 1 even on the sampling grid. Free ones count only on the grid, even in
      // rows read in full for the strokes, or their weight of 4 would be given to too many.
      if (f != Fixed::Free)
        count(f == Fixed::Object, row[x], 1);
      else if (y % every == 0 && x % every == 0)
        count(!strokesOnly && labelRow[x >> level.step] != 0, row[x], std::uint32_t(every * every));
    }
  }
  std::vector<WeightedColour> samples[2];
  for (int side = 0; side < 2; ++side)
    for (const std::uint32_t bin : countedBins[side])
      samples[side].push_back({BinCentre(bin), float(binCounts[side][bin])});
  if (anew) {
    object.Fit(samples[1]);
    background.Fit(samples[0]);
  } else {
    object.Refit(samples[1]);
    background.Refit(samples[0]);
  }
  // Both cuts price pixels through `costs`, so it must follow the fitting, before the next cut.
  costs.Reset(background, object);
}

// Sums costs for a whole level in one pass over the picture's rows, for CutWhole. At step 0 each
// pixel is its own block and the scale is 1.
void QuickSelectState::CoarseCosts(const QuickLevel& level, std::vector<float>& background,
                                   std::vector<float>& object) {
  const std::size_t n = std::size_t(level.width) * std::size_t(level.height);
  background.assign(n, 0);
  object.assign(n, 0);
  std::vector<std::uint32_t> counted(n, 0);
  const std::int32_t every = level.step > 0 ? 2 : 1;
  for (std::int32_t y = 0; y < height; y += every) {
    const std::uint32_t* row = pixels + std::ptrdiff_t(y) * stride;
    const std::size_t base = level.Index(0, y >> level.step);
    for (std::int32_t x = 0; x < width; x += every) {
      const auto& pair = costs(BinOf(row[x]));
      const std::size_t i = base + std::size_t(x >> level.step);
      background[i] += pair[0];
      object[i] += pair[1];
      ++counted[i];
    }
  }
  const std::int32_t size = 1 << level.step;
  for (std::int32_t y = 0; y < level.height; ++y)
    for (std::int32_t x = 0; x < level.width; ++x) {
      const std::size_t i = level.Index(x, y);
      // This local hides the picture pointer of the same name until the loop ends.
      const float pixels = float((std::min(x * size + size, width) - x * size) *
                                 (std::min(y * size + size, height) - y * size));
      // Scales the sampled sum to the block's true area: 64 / 16 = 4 for a whole 8 x 8 block, 9 /
      // 4 = 2.25 for one clipped to 3 x 3. The count is never 0, since a block's top left pixel is
      // in the picture and on the grid.
      const float scale = pixels / float(counted[i]);
      background[i] *= scale;
      object[i] *= scale;
    }
}

// Sums one block from every pixel, without sampling. CutBand asks for it only at the free pixels
// of its band, so the finer levels avoid a pass over the picture.
void QuickSelectState::BlockCosts(const QuickLevel& level, std::int32_t x, std::int32_t y,
                                  double& backgroundCost, double& objectCost) {
  const std::int32_t size = 1 << level.step;
  const std::int32_t x0 = x * size, y0 = y * size;
  const std::int32_t x1 = std::min(x0 + size, width), y1 = std::min(y0 + size, height);
  backgroundCost = objectCost = 0;
  for (std::int32_t fy = y0; fy < y1; ++fy)
    for (std::int32_t fx = x0; fx < x1; ++fx) {
      const auto& pair = costs(BinOf(pixels[std::ptrdiff_t(fy) * stride + fx]));
      backgroundCost += pair[0];
      objectCost += pair[1];
    }
}

}  // namespace glintrail::detail
