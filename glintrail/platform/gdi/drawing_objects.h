// Bitmaps, pens, brushes and fonts: the objects a device context draws with.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstdint>
#include <memory>
#include <string>

#include "glintrail/platform/gdi/color.h"
#include "glintrail/platform/gdi/object.h"
#include "glintrail/platform/gdi/surface.h"

namespace glintrail::gdi {

// The pixel format a bitmap reports; its surface is always 32-bit.
enum class PixelFormat : std::uint8_t { Device, Bits24, Bits32 };

class GLINTRAIL_API BitmapObject final : public GdiObject {
 public:
  BitmapObject(std::int32_t width, std::int32_t height, PixelFormat format)
      : GdiObject(ObjectKind::Bitmap), surface_(width, height), format_(format) {}
  Surface& Pixels() { return surface_; }
  const Surface& Pixels() const { return surface_; }
  PixelFormat Format() const { return format_; }
  void SetFormat(PixelFormat format) { format_ = format; }

 private:
  Surface surface_;
  PixelFormat format_;
};
using HBITMAP = BitmapObject*;

// A new white bitmap; negative sizes count as 0.
GLINTRAIL_API HBITMAP CreateBitmap(std::int32_t width, std::int32_t height,
                                   PixelFormat format = PixelFormat::Device);

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

class GLINTRAIL_API PenObject final : public GdiObject {
 public:
  PenObject(int penStyle, std::int32_t penWidth, TColor penColor)
      : GdiObject(ObjectKind::Pen), style(penStyle), width(penWidth), color(penColor) {}
  const int style;
  const std::int32_t width;
  const TColor color;
};
using HPEN = PenObject*;
GLINTRAIL_API HPEN CreatePen(int style, std::int32_t width, TColor color);

inline constexpr int BS_SOLID = 0;
inline constexpr int BS_NULL = 1;
inline constexpr int BS_HATCHED = 2;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

struct GLINTRAIL_API LOGBRUSH {
  int lbStyle = BS_SOLID;
  TColor lbColor = clWhite;
  int lbHatch = 0;
};

class GLINTRAIL_API BrushObject final : public GdiObject {
 public:
  explicit BrushObject(const LOGBRUSH& b) : GdiObject(ObjectKind::Brush), brush(b) {}
  const LOGBRUSH brush;
};
using HBRUSH = BrushObject*;
GLINTRAIL_API HBRUSH CreateSolidBrush(TColor color);
GLINTRAIL_API HBRUSH CreateHatchBrush(int hatch, TColor color);
GLINTRAIL_API HBRUSH CreateBrushIndirect(const LOGBRUSH& brush);
// Whether the hatch style marks pixel (x, y) in its 8 x 8 pattern.
GLINTRAIL_API bool HatchCovers(int hatch, std::int32_t x, std::int32_t y);

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

struct GLINTRAIL_API LOGFONT {
  std::int32_t lfHeight = 0;  // negative: character height; positive: cell height; 0: default
  int lfWeight = FW_NORMAL;
  bool lfItalic = false;
  bool lfUnderline = false;
  std::string lfFaceName;
};

class GLINTRAIL_API FontObject final : public GdiObject {
 public:
  explicit FontObject(LOGFONT f) : GdiObject(ObjectKind::Font), font(std::move(f)) {}
  const LOGFONT font;
  // The loaded face, made by the text services on first use and kept while the font lives.
  mutable std::shared_ptr<void> realized;
};
using HFONT = FontObject*;
GLINTRAIL_API HFONT CreateFontIndirect(const LOGFONT& font);

}  // namespace glintrail::gdi
