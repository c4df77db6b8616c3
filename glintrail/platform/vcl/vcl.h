// The class library: everything the components and programs build on.
#pragma once

#include "glintrail/platform/vcl/backend.h"
#include "glintrail/platform/vcl/classes.h"
#include "glintrail/platform/vcl/components.h"
#include "glintrail/platform/vcl/controls.h"
#include "glintrail/platform/vcl/forms.h"
#include "glintrail/platform/vcl/graphics.h"
#include "glintrail/platform/vcl/streaming.h"
