// Shows a scroll box with a picture and a selection in a real widget, then checks that the
// selection's dashes reached the widget's surface.
#include <QApplication>

#include "glintrail/components/uGLSelectionControl.h"
#include "glintrail/platform/qt/qt.h"

int main(int argc, char** argv) {
  using namespace glintrail;
  QApplication app(argc, argv);
  qt::QtBackend backend;
  vcl::SetBackend(&backend);
  int result = 1;
  {
    vcl::TComponent form(nullptr);
    auto* box = new vcl::TScrollBox(&form);
    box->SetBounds(0, 0, 160, 120);
    auto* manager = new TSelectionManager(&form);
    auto* control = new TSelectionControl(&form);
    control->SetSelectionManager(manager);
    control->SetWinControl(box);
    control->DrawingBounds().SetDimensions(160, 120);
    manager->SetEnabled(true);
    control->SetRunEngine(true);
    qt::ScrollBoxView view(*box);
    view.resize(200, 160);
    view.show();
    gdi::UniqueRgn square(gdi::CreateRectRgn(20, 20, 60, 50));
    manager->LoadRegion(square.get(), {});
    manager->TimerTick(nullptr);
    app.processEvents();
    const TColor corner = gdi::PixelToColor(box->Screen().At(20, 20));
    result = view.isVisible() && (corner == clBlack || corner == clWhite) ? 0 : 1;
  }
  vcl::SetBackend(nullptr);
  return result;
}
