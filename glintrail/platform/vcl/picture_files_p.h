// Decoding picture files (internal to the class library).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "glintrail/platform/vcl/graphics.h"

namespace glintrail::vcl::detail {

// A new bitmap holding the BMP or PNG picture; throws EInvalidGraphic for a file that is
// damaged, truncated, of an unsupported kind, or larger than TBitmap::kMaxPixels. Pictures are
// made opaque unless alpha is given: then a file's alpha channel is kept (in a 32-bit bitmap) and
// *alpha says whether the file has one.
gdi::HBITMAP DecodePicture(std::span<const std::uint8_t> bytes, bool* alpha = nullptr);

// Whether these first bytes of a file can begin a PNG or BMP picture (fewer than a signature's
// bytes may still).
bool MayBeginPicture(std::span<const std::uint8_t> bytes);

// The BMP decoder behind DecodePicture; alpha says whether the file has an alpha channel.
gdi::HBITMAP DecodeBmp(std::span<const std::uint8_t> bytes, bool& alpha);

// Throws EInvalidGraphic("Picture is not valid: why").
[[noreturn]] void InvalidPicture(const std::string& why);
// Refuses a picture with no pixels or more than kMaxPicturePixels.
void CheckPictureSize(std::uint64_t width, std::uint64_t height);

// The surface as a PNG file's bytes (8-bit RGB); throws EInvalidGraphic.
std::vector<std::uint8_t> EncodePng(const gdi::Surface& surface);

inline constexpr std::uint64_t kMaxPicturePixels = TBitmap::kMaxPixels;
inline constexpr std::uint32_t kMaxPictureSide = TBitmap::kMaxSide;

}  // namespace glintrail::vcl::detail
