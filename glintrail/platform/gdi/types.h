// Plain values shared by the platform layer and everything above it.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstdint>

namespace glintrail {

// A vertex of the pixel grid, or a pixel named by its top-left corner.
struct GLINTRAIL_API TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Covers Left <= x < Right and Top <= y < Bottom.
struct GLINTRAIL_API TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace glintrail

namespace glintrail::gdi {

// Point-type bytes of a path.
inline constexpr std::uint8_t PT_CLOSEFIGURE = 1;
inline constexpr std::uint8_t PT_LINETO = 2;
inline constexpr std::uint8_t PT_BEZIERTO = 4;
inline constexpr std::uint8_t PT_MOVETO = 6;

// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// Region combine modes.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// A region handle; the class itself (over pixman) is in region.h, for code that needs it.
class RegionObject;
using HRGN = RegionObject*;

// Region kinds, returned by the operations that build or inspect a region. Some system headers
// (<arpa/tftp.h>) define ERROR as a macro: the name is declared with it set aside, and while it
// stays defined a program can still write glintrail::gdi::kError.
#pragma push_macro("ERROR")
#undef ERROR
inline constexpr int ERROR = 0;
inline constexpr int kError = ERROR;
#pragma pop_macro("ERROR")
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

}  // namespace glintrail::gdi
