// A small picture editor's selection on SelectionView: a tool bar of shapes and the magic wand,
// add/subtract/intersect modes, undo and redo in the Edit menu through the host's QUndoStack, a
// status bar with the pixel under the pointer and the selection's size, and the selected pixels
// exported as a PNG or copied to the clipboard.
//   Usage: editor_example PICTURE [--quit OUT.png]   (--quit: select, export and leave; tests)
#include <glintrail/widgets/selection_view.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaEnum>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>

using glintrail::qt::SelectionView;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    qCritical("usage: editor_example PICTURE [--quit OUT.png]");
    return 2;
  }
  QMainWindow window;
  auto* view = new SelectionView;
  if (!view->load(QString::fromLocal8Bit(argv[1]))) {
    qCritical("%s", qPrintable(view->errorString()));
    return 1;
  }
  window.setCentralWidget(view);
  QUndoStack history;
  view->setUndoStack(&history);

  // Tools: one button a shape, and the modes a key would give.
  QToolBar* tools = window.addToolBar(QObject::tr("Tools"));
  auto* shapes = new QActionGroup(&window);
  const QMetaEnum shapeNames = QMetaEnum::fromType<SelectionView::Shape>();
  for (int i = 0; i < shapeNames.keyCount(); ++i) {
    QAction* tool = tools->addAction(QString::fromLatin1(shapeNames.key(i)));
    tool->setCheckable(true);
    tool->setChecked(i == 0);
    shapes->addAction(tool);
    QObject::connect(tool, &QAction::triggered, view,
                     [view, i] { view->setShape(SelectionView::Shape(i)); });
  }
  tools->addSeparator();
  auto* modes = new QActionGroup(&window);
  const QMetaEnum modeNames = QMetaEnum::fromType<SelectionView::CombineMode>();
  for (int i = 0; i < modeNames.keyCount(); ++i) {
    QAction* mode = tools->addAction(QString::fromLatin1(modeNames.key(i)));
    mode->setCheckable(true);
    mode->setChecked(i == 0);
    modes->addAction(mode);
    QObject::connect(mode, &QAction::triggered, view,
                     [view, i] { view->setCombineMode(SelectionView::CombineMode(i)); });
  }

  // Edit: the host's own undo stack holds the selection steps among its other commands.
  QMenu* edit = window.menuBar()->addMenu(QObject::tr("&Edit"));
  QAction* undo = history.createUndoAction(&window);
  QAction* redo = history.createRedoAction(&window);
  undo->setShortcut(QKeySequence::Undo);
  redo->setShortcut(QKeySequence::Redo);
  edit->addActions({undo, redo});
  edit->addSeparator();
  edit->addAction(QObject::tr("Select &All"), QKeySequence::SelectAll, view,
                  &SelectionView::selectAll);
  edit->addAction(QObject::tr("&Deselect"), QKeySequence(QObject::tr("Ctrl+D")), view,
                  &SelectionView::clear);
  edit->addAction(QObject::tr("&Invert"), QKeySequence(QObject::tr("Ctrl+Shift+I")), view,
                  &SelectionView::invert);
  edit->addAction(QObject::tr("&Copy"), QKeySequence::Copy, view,
                  [view] { QApplication::clipboard()->setImage(view->selectedImage()); });
  const auto exportTo = [view](const QString& path) { return view->selectedImage().save(path); };
  edit->addAction(QObject::tr("&Export Selection..."), view, [&window, exportTo] {
    const QString path = QFileDialog::getSaveFileName(&window, QObject::tr("Export Selection"),
                                                      QString(), QObject::tr("PNG (*.png)"));
    if (!path.isEmpty() && !exportTo(path))
      window.statusBar()->showMessage(QObject::tr("Cannot write %1").arg(path));
  });

  // Status: the pixel under the pointer and the selection's size.
  auto* where = new QLabel;
  auto* size = new QLabel;
  window.statusBar()->addWidget(where);
  window.statusBar()->addPermanentWidget(size);
  QObject::connect(view, &SelectionView::pointerMoved, where, [where](QPoint p) {
    where->setText(QStringLiteral("%1, %2").arg(p.x()).arg(p.y()));
  });
  QObject::connect(view, &SelectionView::selectionChanged, size, [view, size] {
    const QRect box = view->selectionBounds();
    size->setText(QObject::tr("%1 x %2, %3 pixels")
                      .arg(box.width())
                      .arg(box.height())
                      .arg(view->selectedPixelCount()));
  });

  window.resize(640, 480);
  window.show();
  if (argc > 3 && QString::fromLatin1(argv[2]) == QStringLiteral("--quit")) {
    QTimer::singleShot(50, &window, [&] {
      view->setSelection(QRegion(4, 3, 12, 9));
      view->setShape(SelectionView::Shape::MagicWand);
      view->undo();
      view->redo();
      const bool ok = history.count() == 1 && exportTo(QString::fromLocal8Bit(argv[3]));
      app.exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
