// Traces a square with a hole through the installed library and checks the outline.
#include <cstdio>

#include "glintrail/components/uGLSelectionManager.h"
#include "glintrail/geometry/uGLRoutines.h"

int main() {
  using namespace glintrail;
  gdi::HRGN square = gdi::CreateRectRgn(0, 0, 30, 30);
  gdi::HRGN hole = gdi::CreateRectRgn(10, 10, 20, 20);
  // The result replaces square's own region, and hole stays a separate handle that still needs
  // deleting.
  gdi::CombineRgn(square, square, hole, gdi::RGN_DIFF);
  const std::string outline = TPathToString(RegionToTPath(square, false));
  TSelectionManager manager(nullptr);
  manager.LoadRegion(square, 0);
  gdi::DeleteObject(hole);
  gdi::DeleteObject(square);
  std::printf("%s\n", outline.c_str());
  // The outer ring starts rightward and the hole's starts downward, so they wind opposite ways;
  // the exact match also fixes each ring's starting corner.
  const bool ok = outline == "((0,0)(30,0)(30,30)(0,30)(10,10)(10,20)(20,20)(20,10))" &&
                  manager.GetRegion() != nullptr;
  return ok ? 0 : 1;
}
