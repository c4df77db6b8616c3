// Decoding picture files (internal to the class library).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "glintrail/platform/vcl/graphics.h"

namespace glintrail::vcl::detail {

// A new bitmap holding the BMP or PNG picture; throws EInvalidGraphic for a file that is
// damaged, truncated, of an unsupported kind, or larger than TBitmap::kMaxPixels. Pictures are
// made opaque unless keepAlpha asks for a PNG's alpha (a 32-bit bitmap then holds it).
gdi::HBITMAP DecodePicture(std::span<const std::uint8_t> bytes, bool keepAlpha = false);

// The surface as a PNG file's bytes (8-bit RGB); throws EInvalidGraphic.
std::vector<std::uint8_t> EncodePng(const gdi::Surface& surface);

inline constexpr std::uint64_t kMaxPicturePixels = TBitmap::kMaxPixels;
inline constexpr std::uint32_t kMaxPictureSide = TBitmap::kMaxSide;

}  // namespace glintrail::vcl::detail
