// The showcase program: the main window over the built-in picture; with --tour DIR, a scripted
// walk through every feature that saves screenshots into DIR.
#include <QApplication>
#include <QStringList>

#include "glintrail/platform/qt/qt.h"
#include "tour.h"
#include "uShowcase.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  glintrail::qt::QtBackend backend;
  glintrail::vcl::SetBackend(&backend);
  int result = 0;
  {
    glintrail::demo::TfrmShowcase window;
    window.show();
    const QStringList args = QApplication::arguments();
    const int tour = int(args.indexOf(QStringLiteral("--tour")));
    if (tour >= 0) {
      const QString dir = tour + 1 < args.size() ? args[tour + 1] : QStringLiteral("tour");
      result = glintrail::demo::RunTour(window, dir);
    } else {
      result = QApplication::exec();
    }
  }
  glintrail::vcl::SetBackend(nullptr);
  return result;
}
