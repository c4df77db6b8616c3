// Device contexts: drawing state bound to a surface, the drawing calls, and path brackets.
//
// A context draws into the surface of the bitmap selected into it, or into a surface it was
// made for (a control's screen). Every call clips to that surface. Pens and brushes combine
// with the surface through the mix mode (SetROP2), bit by bit on the pixel values.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "glintrail/platform/gdi/drawing_objects.h"
#include "glintrail/platform/gdi/region.h"

namespace glintrail::gdi {

// Mix modes.
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

// Background modes; set aside from macros of the same names as ERROR is (types.h), and named
// kTransparent and kOpaqueBackground too.
#pragma push_macro("TRANSPARENT")
#pragma push_macro("OPAQUE")
#undef TRANSPARENT
#undef OPAQUE
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
#pragma pop_macro("OPAQUE")
#pragma pop_macro("TRANSPARENT")
inline constexpr int kTransparent = 1;
inline constexpr int kOpaqueBackground = 2;
inline constexpr int GM_COMPATIBLE = 1;

inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t SRCAND = 0x008800C6;
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;

inline constexpr int FLOODFILLBORDER = 0;
inline constexpr int FLOODFILLSURFACE = 1;

inline constexpr TColor CLR_INVALID = 0xFFFFFFFF;

// A path as points and type bytes (PT_MOVETO, PT_LINETO, PT_BEZIERTO, + PT_CLOSEFIGURE).
struct GLINTRAIL_API PathData {
  std::vector<TPoint> points;
  std::vector<std::uint8_t> types;
  // A widened path holds the stroke as overlapping pieces of one orientation: it is filled by
  // the winding rule whatever the context's fill mode.
  bool widened = false;
};

class GLINTRAIL_API DeviceContext final : public GdiObject {
 public:
  explicit DeviceContext(Surface* surface = nullptr);
  ~DeviceContext() override;

  Surface* Target() const;
  HGDIOBJ Select(HGDIOBJ object);

  HBITMAP bitmap = nullptr;
  HPEN pen = nullptr;      // nullptr: a solid black pen of width 1
  HBRUSH brush = nullptr;  // nullptr: a solid white brush
  HFONT font = nullptr;    // nullptr: the default font
  int rop2 = R2_COPYPEN;
  int bkMode = kOpaqueBackground;
  TColor bkColor = clWhite;
  TColor textColor = clBlack;
  int polyFillMode = ALTERNATE;
  int graphicsMode = GM_COMPATIBLE;
  TPoint position;

  enum class PathState : std::uint8_t { NoPath, Open, Closed };
  PathState pathState = PathState::NoPath;
  PathData path;
  // Drawing reaches only these pixels when set (the context's own copy).
  UniqueRgn clip;

 private:
  Surface* surface_;
};
using HDC = DeviceContext*;

// A context for memory bitmaps: it draws nowhere until a bitmap is selected.
GLINTRAIL_API HDC CreateCompatibleDC(HDC like);
// A context that draws straight onto a surface it does not own (a control's screen).
GLINTRAIL_API HDC CreateSurfaceDC(Surface* surface);
GLINTRAIL_API bool DeleteDC(HDC dc);
// Selects a bitmap, pen, brush or font; returns the one it replaces (nullptr: the default), or
// nullptr for anything else.
GLINTRAIL_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// Returns the slot of that kind to the context's default (black pen, white brush, default font)
// or, for bitmaps, to no bitmap.
GLINTRAIL_API void ResetSelection(HDC dc, ObjectKind kind);

// Limits every later drawing call to a copy of the region; nullptr removes the limit. Returns
// the kind of the new clip region (SIMPLEREGION for none), or ERROR.
GLINTRAIL_API int SelectClipRgn(HDC dc, HRGN region);

GLINTRAIL_API int SetROP2(HDC dc, int mode);
GLINTRAIL_API int GetROP2(HDC dc);
GLINTRAIL_API int SetBkMode(HDC dc, int mode);
GLINTRAIL_API TColor SetBkColor(HDC dc, TColor color);
GLINTRAIL_API TColor SetTextColor(HDC dc, TColor color);
GLINTRAIL_API int SetPolyFillMode(HDC dc, int mode);
GLINTRAIL_API int GetPolyFillMode(HDC dc);
GLINTRAIL_API int SetGraphicsMode(HDC dc, int mode);

GLINTRAIL_API TColor SetPixel(HDC dc, std::int32_t x, std::int32_t y, TColor color);
// CLR_INVALID outside the surface.
GLINTRAIL_API TColor GetPixel(HDC dc, std::int32_t x, std::int32_t y);

GLINTRAIL_API bool MoveToEx(HDC dc, std::int32_t x, std::int32_t y, TPoint* old);
// A line from the current position, the end point excluded; it becomes the current position.
GLINTRAIL_API bool LineTo(HDC dc, std::int32_t x, std::int32_t y);

// Figures: the interior with the brush, the border with the pen; inside a path bracket they are
// recorded instead (the box shrunk to (l, t, r - 1, b - 1); a rectangle as four points from the
// top-right corner running counter-clockwise; an ellipse as a move-to at (right, middle) and
// twelve Bezier points).
GLINTRAIL_API bool Polygon(HDC dc, const TPoint* points, int count);
GLINTRAIL_API bool Rectangle(HDC dc, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom);
GLINTRAIL_API bool Ellipse(HDC dc, std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom);
GLINTRAIL_API bool RoundRect(HDC dc, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom, std::int32_t width, std::int32_t height);

// Fills with the brush alone, ignoring the mix mode.
GLINTRAIL_API int FillRect(HDC dc, const TRect* rect, HBRUSH brush);
// Fill a region with the brush (or the context's brush), combined through the mix mode.
GLINTRAIL_API bool FillRgn(HDC dc, HRGN region, HBRUSH brush);
GLINTRAIL_API bool PaintRgn(HDC dc, HRGN region);

// Copies pixels; SRCAND and SRCPAINT combine bit by bit. StretchBlt maps every destination
// pixel to the source pixel under it.
GLINTRAIL_API bool BitBlt(HDC dest, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, HDC source, std::int32_t sx, std::int32_t sy,
                          std::uint32_t rop);
GLINTRAIL_API bool StretchBlt(HDC dest, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, HDC source, std::int32_t sx, std::int32_t sy,
                              std::int32_t sw, std::int32_t sh, std::uint32_t rop);
// FLOODFILLSURFACE: fills the 4-connected area of `color` around (x, y) with the brush;
// FLOODFILLBORDER: fills up to a border of `color`.
GLINTRAIL_API bool ExtFloodFill(HDC dc, std::int32_t x, std::int32_t y, TColor color, int type);

// Calls proc for each pixel of the line, the start included and the end excluded: the major
// axis steps by one, the minor axis is rounded with exact halves toward the start.
using LINEDDAPROC = void (*)(std::int32_t x, std::int32_t y, void* data);
GLINTRAIL_API bool LineDDA(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                           LINEDDAPROC proc, void* data);

// Path brackets.
GLINTRAIL_API bool BeginPath(HDC dc);
GLINTRAIL_API bool EndPath(HDC dc);
GLINTRAIL_API bool AbortPath(HDC dc);
// Curves become segments within half a pixel of the curve.
GLINTRAIL_API bool FlattenPath(HDC dc);
// The path becomes the area a stroke of the selected pen covers (round joins and ends); fails
// and leaves the path for pens of width 0 or 1.
GLINTRAIL_API bool WidenPath(HDC dc);
// The region the ended path encloses under the fill mode; the path is gone afterwards.
GLINTRAIL_API HRGN PathToRegion(HDC dc);
// The two-call protocol: with size 0 the point count, else fills up to size points and types.
// -1 without an ended path or for a buffer too small.
GLINTRAIL_API int GetPath(HDC dc, TPoint* points, std::uint8_t* types, int size);

// Text in the selected font with its cell's top-left corner at (x, y); inside a path bracket the
// glyph outlines are recorded.
GLINTRAIL_API bool TextOut(HDC dc, std::int32_t x, std::int32_t y, std::string_view utf8);

}  // namespace glintrail::gdi
