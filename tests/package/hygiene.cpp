// Every public header, after the system headers whose macros collide with common names (None,
// Status, Bool, Success from X11; ERROR from <arpa/tftp.h>), compiled with the warnings a careful
// consumer turns on. Qt comes first: Qt itself refuses to follow X11's macros.
#include <QtWidgets/QWidget>

#include <X11/Xlib.h>
#include <arpa/tftp.h>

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
#include "glintrail/widgets/selection_view.h"

int HygieneCheck() {
  return glintrail::gdi::kError + glintrail::gdi::NULLREGION;
}
