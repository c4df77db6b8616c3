// Fonts and text measurement.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <string>
#include <string_view>
#include <vector>

#include "glintrail/platform/gdi/dc.h"

namespace glintrail::gdi {

struct GLINTRAIL_API TSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
};

// Every font family name fontconfig knows, sorted.
GLINTRAIL_API std::vector<std::string> EnumFonts();
// The family fontconfig chooses for a face name (a missing face falls back to its best match).
GLINTRAIL_API std::string ResolveFontFamily(const std::string& faceName);
// The size of the text's cell in the selected font.
GLINTRAIL_API bool GetTextExtentPoint32(HDC dc, std::string_view utf8, TSize* size);

}  // namespace glintrail::gdi
