// A picture with an image-editor selection in a Qt Widgets program: drag out shapes (Shift
// adds, Ctrl cuts out, a drag inside moves), then export the selected pixels as a PNG with
// transparency.   Usage: selection_view_example PICTURE.png OUT.png [--quit]
#include <glintrail/widgets/selection_view.h>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  QWidget window;
  auto* view = new glintrail::qt::SelectionView(&window);  // installs the Qt backend itself
  if (!view->load(QString::fromLocal8Bit(argv[1]))) {
    qWarning("%s", qPrintable(view->errorString()));
    return 1;
  }
  auto* exportButton = new QPushButton(QStringLiteral("Export selection"), &window);
  const QString out = QString::fromLocal8Bit(argv[2]);
  QObject::connect(exportButton, &QPushButton::clicked, [view, out] {
    QImage cut = view->image().convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&cut);  // keep only the selected pixels
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, view->selectionMask());
    painter.end();
    cut.save(out);
  });
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(view);
  layout->addWidget(exportButton);
  window.resize(480, 360);
  window.show();
  if (argc > 3 && QString(argv[3]) == QStringLiteral("--quit")) {  // run by the tests
    view->setSelection(QRegion(10, 10, 30, 20));
    QTimer::singleShot(50, [&] {
      exportButton->click();
      app.quit();
    });
  }
  return app.exec();
}
