// The platform's drawing services: everything above this layer includes this header.
#pragma once

#include "platform/gdi/object.h"
#include "platform/gdi/region.h"
#include "platform/gdi/types.h"
