// The Qt 6 backend: install a QtBackend and show windowed controls in SurfaceView widgets.
#pragma once

#include "glintrail/platform/qt/qt_backend.h"
#include "glintrail/platform/qt/surface_view.h"
