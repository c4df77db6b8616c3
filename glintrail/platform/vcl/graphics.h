// Pens, brushes, fonts, canvases and bitmaps of the class library, over the drawing services.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "glintrail/platform/gdi/gdi.h"
#include "glintrail/platform/vcl/classes.h"

namespace glintrail::vcl {

using gdi::HBITMAP;
using gdi::HDC;

enum TPenMode : std::uint8_t {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
// The mix mode (R2_...) of a pen mode.
GLINTRAIL_API int MixModeOf(TPenMode mode);

enum TBrushStyle : std::uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

enum TFillStyle : std::uint8_t { fsSurface, fsBorder };

class TBrush;
// The drawing services' brush for a class-library brush.
GLINTRAIL_API gdi::LOGBRUSH ToLogBrush(const TBrush& brush);

// Font styles as a set of flags.
struct GLINTRAIL_API TFontStyles {
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};

// A graphics object: its changes raise OnChange so that a canvas picks them up.
class GLINTRAIL_API TGraphicsObject : public TPersistent {
 public:
  std::function<void()> OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange();
  }
  template <class T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    Changed();
  }
};

class GLINTRAIL_API TPen : public TGraphicsObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor v) { Set(color_, v); }
  std::int32_t Width() const { return width_; }
  void SetWidth(std::int32_t v) { Set(width_, v); }
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode v) { Set(mode_, v); }
  void Assign(const TPersistent& source) override;

 private:
  TColor color_ = clBlack;
  std::int32_t width_ = 1;
  TPenMode mode_ = pmCopy;
};

class GLINTRAIL_API TBrush : public TGraphicsObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor v) { Set(color_, v); }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle v) { Set(style_, v); }
  void Assign(const TPersistent& source) override;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

class GLINTRAIL_API TFont : public TGraphicsObject {
 public:
  const std::string& Name() const { return name_; }
  void SetName(const std::string& v) { Set(name_, v); }
  // Negative: the character height in pixels; positive: the cell height.
  std::int32_t Height() const { return height_; }
  void SetHeight(std::int32_t v) { Set(height_, v); }
  // Points at 96 pixels per inch.
  std::int32_t Size() const;
  void SetSize(std::int32_t points);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v) { Set(style_, v); }
  TColor Color() const { return color_; }
  void SetColor(TColor v) { Set(color_, v); }
  void Assign(const TPersistent& source) override;
  gdi::LOGFONT ToLogFont() const;

 private:
  std::string name_ = "Tahoma";
  std::int32_t height_ = -11;  // 8 points
  TFontStyles style_;
  TColor color_ = clBlack;
};

enum TCopyMode : std::uint32_t {
  cmSrcCopy = gdi::SRCCOPY,
  cmSrcAnd = gdi::SRCAND,
  cmSrcPaint = gdi::SRCPAINT
};

class TBitmap;

// Draws through a device context with its pen, brush and font. A new canvas has a black pen of
// width 1 in copy mode and a solid white brush.
class GLINTRAIL_API TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  // The device context, with the pen, brush and font selected.
  HDC Handle();
  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  TFont& Font() { return font_; }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }

  TColor Pixels(std::int32_t x, std::int32_t y);
  void SetPixels(std::int32_t x, std::int32_t y, TColor color);
  void MoveTo(std::int32_t x, std::int32_t y);
  void LineTo(std::int32_t x, std::int32_t y);
  TPoint PenPos();
  void SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }
  void Rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
  void Polygon(std::span<const TPoint> points);
  void FillRect(const TRect& r);
  void FloodFill(std::int32_t x, std::int32_t y, TColor color, TFillStyle style);
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
  void Draw(std::int32_t x, std::int32_t y, TBitmap& bitmap);
  void StretchDraw(const TRect& dest, TBitmap& bitmap);
  void TextOut(std::int32_t x, std::int32_t y, const std::string& text);
  std::int32_t TextWidth(const std::string& text);
  std::int32_t TextHeight(const std::string& text);

 protected:
  // Subclasses provide the context on demand and release it.
  virtual HDC CreateHandle() = 0;
  // Hands the context back: the canvas forgets it (its selections are released first).
  HDC DetachHandle();
  bool HandleAllocated() const { return dc_ != nullptr; }

 private:
  void Realize();
  void ReleaseSelections();

  TPen pen_;
  TBrush brush_;
  TFont font_;
  TCopyMode copyMode_ = cmSrcCopy;
  HDC dc_ = nullptr;
  bool stale_ = true;  // pen, brush or font changed since they were selected
  gdi::UniqueObject<gdi::PenObject> penHandle_;
  gdi::UniqueObject<gdi::BrushObject> brushHandle_;
  gdi::UniqueObject<gdi::FontObject> fontHandle_;
};

enum TPixelFormat : std::uint8_t { pfDevice, pf24bit, pf32bit };

// A picture file that cannot be read or written.
class GLINTRAIL_API EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A bitmap with its own canvas; new bitmaps are 0 x 0, and new pixels are white.
class GLINTRAIL_API TBitmap : public TPersistent {
 public:
  TBitmap();
  ~TBitmap() override;

  std::int32_t Width() const;
  std::int32_t Height() const;
  void SetWidth(std::int32_t w) { SetSize(w, Height()); }
  void SetHeight(std::int32_t h) { SetSize(Width(), h); }
  // Keeps the pixels that still fit; new ones are white.
  void SetSize(std::int32_t w, std::int32_t h);
  TPixelFormat PixelFormat() const;
  void SetPixelFormat(TPixelFormat format);
  TCanvas& Canvas();

  // The bitmap handle, which the bitmap owns (nullptr while empty).
  HBITMAP Handle() const { return handle_.get(); }
  // Takes over a handle (the old one is deleted).
  void SetHandle(HBITMAP handle);
  // Gives the handle away; the bitmap is empty afterwards.
  HBITMAP ReleaseHandle();

  // The largest picture a file may hold: 2^28 pixels (1 GiB of pixels), at most 2^20 a side.
  static constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 28;
  static constexpr std::uint32_t kMaxSide = std::uint32_t(1) << 20;
  // The most bytes a picture file is read for (2 GiB: more than the largest picture takes, a
  // 16-bit RGBA PNG of kMaxPixels stored uncompressed), so that an endless stream stops.
  static constexpr std::uint64_t kMaxFileBytes = std::uint64_t(1) << 31;

  // BMP (uncompressed or bit fields; 1, 4, 8, 16, 24 and 32 bits; both header kinds) and PNG.
  // A damaged, truncated or oversized file throws EInvalidGraphic and leaves the bitmap as it
  // was; sizes are checked against the file before the pixels are allocated.
  void LoadFromFile(const std::string& path);
  void LoadFromMemory(std::span<const std::uint8_t> bytes);
  // By the file name's extension: .bmp writes a BMP of 24 bits (32 for pf32bit), .png an 8-bit
  // RGB PNG; any other throws EInvalidGraphic.
  void SaveToFile(const std::string& path) const;

  void Assign(const TPersistent& source) override;
  std::function<void()> OnChange;

 private:
  class BitmapCanvas;
  void Replace(HBITMAP handle);
  void WriteBmp(const std::string& path) const;
  gdi::UniqueObject<gdi::BitmapObject> handle_;
  std::unique_ptr<BitmapCanvas> canvas_;
};

// The 8-bit mask a picture file holds: its alpha channel when it has one (a PNG with an alpha
// channel or a transparent colour, a BMP with bit fields that include an alpha mask), otherwise its
// luminance (0.299 R + 0.587 G + 0.114 B, rounded); rows of Width values, top to bottom. Throws as
// TBitmap::LoadFromFile.
struct GLINTRAIL_API TMaskPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool FromAlpha = false;
  std::vector<std::uint8_t> Values;
};
GLINTRAIL_API TMaskPicture LoadMaskPicture(const std::string& path);
// A picture file's bytes from an open stream (standard input, a pipe, a device), read to its
// end. It stops, throwing EInvalidGraphic that says why, as soon as the bytes cannot begin a PNG
// or BMP file, past `limit` bytes (TBitmap::kMaxFileBytes unless told), or at a read error (with
// the system's reason); `name` says which stream in the message.
GLINTRAIL_API std::vector<std::uint8_t> ReadPictureStream(
    std::FILE* stream, const std::string& name, std::uint64_t limit = TBitmap::kMaxFileBytes);
// The same from a file's bytes already in memory.
GLINTRAIL_API TMaskPicture LoadMaskPicture(std::span<const std::uint8_t> bytes);

}  // namespace glintrail::vcl
