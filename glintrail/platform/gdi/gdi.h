// The platform's drawing services: everything above this layer includes this header.
#pragma once

#include "glintrail/platform/gdi/color.h"
#include "glintrail/platform/gdi/dc.h"
#include "glintrail/platform/gdi/drawing_objects.h"
#include "glintrail/platform/gdi/object.h"
#include "glintrail/platform/gdi/region.h"
#include "glintrail/platform/gdi/surface.h"
#include "glintrail/platform/gdi/text.h"
#include "glintrail/platform/gdi/types.h"
