// Colours: TColor keeps the Windows layout 0x00BBGGRR; surfaces hold 0xFFRRGGBB (the layout of
// QImage::Format_RGB32). This is the one place where the two meet.
#pragma once

#include <cstdint>

namespace glintrail {

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;

// Code that also includes Windows-compatibility headers may have RGB as a macro: the function is
// declared with it set aside, and MakeRGB names it whatever is defined.
#pragma push_macro("RGB")
#undef RGB
constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr TColor MakeRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return RGB(r, g, b);
}
#pragma pop_macro("RGB")

}  // namespace glintrail

namespace glintrail::gdi {

using Pixel = std::uint32_t;

inline constexpr Pixel kOpaque = 0xFF000000u;
inline constexpr Pixel kRgbMask = 0x00FFFFFFu;

constexpr Pixel ColorToPixel(TColor c) {
  return kOpaque | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

constexpr TColor PixelToColor(Pixel p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

}  // namespace glintrail::gdi
