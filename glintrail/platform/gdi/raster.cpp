// Pixels, region fills, block transfers and flood fill.
#include <algorithm>
#include <vector>

#include "glintrail/platform/gdi/dc_p.h"
#include "glintrail/platform/gdi/flood.h"

namespace glintrail::gdi {
namespace detail {

void PlotPixel(DeviceContext& dc, std::int32_t x, std::int32_t y, Pixel pen) {
  Surface* s = dc.Target();
  if (s == nullptr || !s->Contains(x, y) || !Unclipped(dc, x, y)) return;
  Pixel& d = s->Row(y)[x];
  d = Mix(dc.rop2, pen, d);
  s->MarkPixelChanged(x, y);
}

namespace {

struct MixForm {
  Pixel mask, flip;
  Pixel Apply(Pixel d) const { return (d & mask) ^ flip; }
};

MixForm MixFormOf(int rop2, Pixel p) {
  const Pixel zero = Mix(rop2, p, 0), ones = Mix(rop2, p, ~Pixel{0});
  return {zero ^ ones, zero};
}

}  // namespace

void PaintBoxes(DeviceContext& dc, std::span<const pixman_box32_t> boxes, const LOGBRUSH& brush,
                int rop2) {
  Surface* s = dc.Target();
  if (s == nullptr || brush.lbStyle == BS_NULL) return;
  const Pixel color = ColorToPixel(brush.lbColor), background = ColorToPixel(dc.bkColor);
  const bool hatched = brush.lbStyle == BS_HATCHED, opaque = dc.bkMode == OPAQUE;
  TRect changed{};
  // Every mix mode acts on each bit of the destination alone, so for a fixed colour it is
  // (d & mask) ^ flip: one branch-free form for all sixteen.
  const MixForm pen = MixFormOf(rop2, color), back = MixFormOf(rop2, background);
  auto paint = [&](const TRect& r) {
    for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
      Pixel* row = s->Row(y);
      if (!hatched) {
        for (std::int32_t x = r.Left; x < r.Right; ++x)
          row[x] = pen.Apply(row[x]);
        continue;
      }
      for (std::int32_t x = r.Left; x < r.Right; ++x) {
        if (HatchCovers(brush.lbHatch, x, y))
          row[x] = pen.Apply(row[x]);
        else if (opaque)
          row[x] = back.Apply(row[x]);
      }
    }
    changed = Bounds(changed, r);
  };
  for (const pixman_box32_t& b : boxes)
    ForEachUnclipped(dc, s->Clip({b.x1, b.y1, b.x2, b.y2}), paint);
  s->MarkChanged(changed);
}

}  // namespace detail

using detail::Mix;

TColor SetPixel(HDC dc, std::int32_t x, std::int32_t y, TColor color) {
  if (dc == nullptr || dc->Target() == nullptr || !dc->Target()->Contains(x, y)) return CLR_INVALID;
  if (!detail::Unclipped(*dc, x, y)) return color;
  Surface* s = dc->Target();
  s->Row(y)[x] = ColorToPixel(color);
  s->MarkPixelChanged(x, y);
  return color;
}

TColor GetPixel(HDC dc, std::int32_t x, std::int32_t y) {
  if (dc == nullptr || dc->Target() == nullptr || !dc->Target()->Contains(x, y)) return CLR_INVALID;
  return PixelToColor(dc->Target()->At(x, y));
}

int FillRect(HDC dc, const TRect* rect, HBRUSH brush) {
  if (dc == nullptr || rect == nullptr) return 0;
  const pixman_box32_t box{rect->Left, rect->Top, rect->Right, rect->Bottom};
  detail::PaintBoxes(*dc, {&box, 1}, detail::EffectiveBrush(*dc, brush), R2_COPYPEN);
  return 1;
}

bool FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  if (dc == nullptr || region == nullptr) return false;
  detail::PaintBoxes(*dc, RegionBoxes(region), detail::EffectiveBrush(*dc, brush), dc->rop2);
  return true;
}

bool PaintRgn(HDC dc, HRGN region) {
  return FillRgn(dc, region, nullptr);
}

namespace {

Pixel Raster(std::uint32_t rop, Pixel s, Pixel d) {
  switch (rop) {
    case SRCAND:
      return kOpaque | (s & d);
    case SRCPAINT:
      return kOpaque | (s | d);
    default:
      return kOpaque | s;
  }
}

bool KnownRop(std::uint32_t rop) {
  return rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT;
}

void CombineRow(Pixel* out, const Pixel* in, std::int32_t w, std::uint32_t rop) {
  switch (rop) {
    case SRCAND:
      for (std::int32_t i = 0; i < w; ++i)
        out[i] = kOpaque | (in[i] & out[i]);
      break;
    case SRCPAINT:
      for (std::int32_t i = 0; i < w; ++i)
        out[i] = kOpaque | (in[i] | out[i]);
      break;
    default:
      for (std::int32_t i = 0; i < w; ++i)
        out[i] = kOpaque | in[i];
      break;
  }
}

// Same size between two surfaces: the unclipped runs copied (or combined) row by row in a tight
// loop. The repaint's clip is often thousands of thin runs and columns: no calls per run.
TRect CopyRuns(const DeviceContext& dc, Surface& d, const Surface& s, const TRect& r,
               std::int32_t offX, std::int32_t offY, std::uint32_t rop) {
  if (rop != SRCCOPY)
    return detail::ForEachUnclippedRun(
        dc, r, [&](std::int32_t y, std::int32_t x1, std::int32_t x2) {
          CombineRow(d.Row(y) + x1, s.Row(y + offY) + x1 + offX, x2 - x1, rop);
        });
  return detail::ForEachUnclippedRun(dc, r, [&](std::int32_t y, std::int32_t x1, std::int32_t x2) {
    Pixel* out = d.Row(y) + x1;
    const Pixel* in = s.Row(y + offY) + x1 + offX;
    for (std::int32_t i = 0, w = x2 - x1; i < w; ++i)
      out[i] = kOpaque | in[i];
  });
}

// Same size onto itself: bottom-up when the source lies above, each row read before it is
// written.
void CopyRows(Surface& d, const TRect& r, std::int32_t offX, std::int32_t offY, std::uint32_t rop) {
  const std::int32_t rows = r.Bottom - r.Top, w = r.Right - r.Left;
  std::vector<Pixel> row(static_cast<std::size_t>(w));
  for (std::int32_t k = 0; k < rows; ++k) {
    const std::int32_t y = offY < 0 ? r.Bottom - 1 - k : r.Top + k;
    std::copy_n(d.Row(y + offY) + r.Left + offX, w, row.begin());
    CombineRow(d.Row(y) + r.Left, row.data(), w, rop);
  }
}

// Where a stretch maps from and to, with 64-bit room for the sizes.
struct Stretch {
  std::int64_t x, y, width, height, sx, sy, sw, sh;
};

// Scaled: every destination pixel maps to the source pixel under it; a copy first, so that a
// context may stretch onto itself.
void StretchRows(Surface& d, const Surface& s, const TRect& r, const Stretch& m,
                 std::uint32_t rop) {
  std::vector<Pixel> out;
  out.reserve(std::size_t(r.Right - r.Left) * std::size_t(r.Bottom - r.Top));
  for (std::int32_t py = r.Top; py < r.Bottom; ++py) {
    const std::int64_t srcY = m.sy + (py - m.y) * m.sh / m.height;
    for (std::int32_t px = r.Left; px < r.Right; ++px) {
      const std::int64_t srcX = m.sx + (px - m.x) * m.sw / m.width;
      const Pixel dp = d.At(px, py);
      // Source pixels off the source surface leave the destination as it is.
      const bool on = srcX >= 0 && srcY >= 0 && srcX < s.Width() && srcY < s.Height();
      out.push_back(on ? Raster(rop, s.At(std::int32_t(srcX), std::int32_t(srcY)), dp) : dp);
    }
  }
  std::size_t i = 0;
  for (std::int32_t py = r.Top; py < r.Bottom; ++py)
    for (std::int32_t px = r.Left; px < r.Right; ++px)
      d.Row(py)[px] = out[i++];
}

}  // namespace

bool StretchBlt(HDC dest, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                HDC source, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                std::uint32_t rop) {
  if (dest == nullptr || source == nullptr || !KnownRop(rop)) return false;
  Surface* d = dest->Target();
  const Surface* s = source->Target();
  if (d == nullptr || s == nullptr) return false;
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return true;
  // The destination clipped to the surface, computed wide: width and height may be up to 2^31.
  const auto clampedEnd = [](std::int32_t start, std::int32_t size) {
    return std::int32_t(std::min<std::int64_t>(std::int64_t(start) + size, INT32_MAX));
  };
  TRect r = d->Clip({x, y, clampedEnd(x, width), clampedEnd(y, height)});
  if (width == sw && height == sh) {
    // Only the pixels whose source lies on the source surface change.
    const std::int64_t offX = std::int64_t(sx) - x, offY = std::int64_t(sy) - y;
    r = {std::int32_t(std::max<std::int64_t>(r.Left, -offX)),
         std::int32_t(std::max<std::int64_t>(r.Top, -offY)),
         std::int32_t(std::min<std::int64_t>(r.Right, s->Width() - offX)),
         std::int32_t(std::min<std::int64_t>(r.Bottom, s->Height() - offY))};
    if (d == s) {
      TRect changed{};
      detail::ForEachUnclipped(*dest, r, [&](const TRect& part) {
        CopyRows(*d, part, std::int32_t(offX), std::int32_t(offY), rop);
        changed = detail::Bounds(changed, part);
      });
      d->MarkChanged(changed);
      return true;
    }
    d->MarkChanged(CopyRuns(*dest, *d, *s, r, std::int32_t(offX), std::int32_t(offY), rop));
    return true;
  }
  const Stretch m{x, y, width, height, sx, sy, sw, sh};
  detail::ForEachUnclipped(*dest, r, [&](const TRect& part) {
    StretchRows(*d, *s, part, m, rop);
    d->MarkChanged(part);
  });
  return true;
}

bool BitBlt(HDC dest, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
            HDC source, std::int32_t sx, std::int32_t sy, std::uint32_t rop) {
  return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

bool ExtFloodFill(HDC dc, std::int32_t x, std::int32_t y, TColor color, int type) {
  if (dc == nullptr || dc->Target() == nullptr) return false;
  Surface& s = *dc->Target();
  if (!s.Contains(x, y)) return false;
  const Pixel target = ColorToPixel(color);
  auto inArea = [&](std::int32_t px, std::int32_t py) {
    const Pixel p = s.At(px, py) | kOpaque;
    return type == FLOODFILLSURFACE ? p == target : p != target;
  };
  if (!inArea(x, y)) return false;
  // The area first, then the paint: painting may produce the very colour that bounds the area.
  const std::vector<pixman_box32_t> runs = FloodRuns(s, {x, y}, inArea);
  detail::PaintBoxes(*dc, runs, detail::EffectiveBrush(*dc), R2_COPYPEN);
  return true;
}

}  // namespace glintrail::gdi
