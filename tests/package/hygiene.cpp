// Every public header, after the system headers whose macros collide with common names (None,
// Status, Bool, Success from X11; ERROR from <arpa/tftp.h>; RGB, OPAQUE and TRANSPARENT as
// Windows-compatibility headers define them), compiled with the warnings a careful consumer
// turns on. Qt comes first: Qt itself refuses to follow X11's macros.
#include <QtWidgets/QWidget>

#include <X11/Xlib.h>
#include <arpa/tftp.h>

#define RGB(r, g, b) ((unsigned long)((r) | ((g) << 8) | ((b) << 16)))
#define OPAQUE 2
#define TRANSPARENT 1

#include "glintrail/components/Glintrail.h"
#include "glintrail/components/uGLClasses.h"
#include "glintrail/components/uGLSelectionControl.h"
#include "glintrail/components/uGLSelectionCreator.h"
#include "glintrail/components/uGLSelectionManager.h"
#include "glintrail/geometry/uGLRoutines.h"
#include "glintrail/geometry/uGLTypeLibrary.h"
#include "glintrail/platform/gdi/flood.h"
#include "glintrail/platform/gdi/gdi.h"
#include "glintrail/platform/gdi/line_steps.h"
#include "glintrail/platform/qt/qt.h"
#include "glintrail/platform/vcl/vcl.h"
#include "glintrail/segmentation/live_wire.h"
#include "glintrail/segmentation/max_flow.h"
#include "glintrail/segmentation/quick_select.h"
#include "glintrail/segmentation/refine_edge.h"
#include "glintrail/widgets/magnetic_lasso.h"
#include "glintrail/widgets/selection_view.h"

int HygieneCheck() {
  return glintrail::gdi::kError + glintrail::gdi::NULLREGION + glintrail::gdi::kTransparent +
         glintrail::gdi::kOpaqueBackground + int(glintrail::MakeRGB(1, 2, 3) & 1) + OPAQUE;
}
