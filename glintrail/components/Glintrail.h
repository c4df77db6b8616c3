// Registration: the component classes with their published properties, and the palette page.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include "glintrail/platform/gdi/color.h"
#include "glintrail/platform/vcl/streaming.h"

namespace glintrail {

// Registers TSelectionControl, TSelectionCreator and TSelectionManager with their published
// properties and palette pictures, so that stored forms can create them. Idempotent.
GLINTRAIL_API void RegisterSelectionClasses();

// What the form designer calls when it loads the package: the three classes, in this order, on
// the palette page "Tamberlyn"; the package description "Tamberlyn Glintrail".
GLINTRAIL_API void Register();

inline constexpr const char* kPalettePage = "Tamberlyn";
inline constexpr const char* kPackageDescription = "Tamberlyn Glintrail";

// The standard 16-colour palette, as TColor values.
extern GLINTRAIL_API const TColor kStandardPalette[16];

}  // namespace glintrail
