/*
 * Turns the points of a path and the rectangles of a region into text entries and lists them on
 * two tabs of a dialog. ShowExtractData creates the dialog, fills both lists, sets the counts and
 * runs it. Each list row indexes a stored copy of the source data, so selecting a row finds its
 * point or rectangle and moves one shared marker there. The marker sits in another control,
 * outside the dialog, but is deleted with it.
 */
#include "uExtractData.h"

#include <QFrame>

namespace glintrail::demo {

std::vector<std::string> PathEntries(const TPath& path) {
  std::vector<std::string> out;
  // Stops at the shorter of the two arrays, so a point without a type byte gets no entry.
  for (std::size_t i = 0; i < path.Points.size() && i < path.Types.size(); ++i) {
    // The close flag is masked off so that the kind compares equal with or without it. A line
    // point at 10, 20 that closes its figure reads "lineTo & Close x: 10 y: 20".
    const std::uint8_t t = path.Types[i], kind = t & ~PT_CLOSEFIGURE;
    std::string text = kind == PT_MOVETO     ? "MoveTo "
                       : kind == PT_LINETO   ? "lineTo "
                       : kind == PT_BEZIERTO ? "BezierTo "
                                             : "";
    if (t & PT_CLOSEFIGURE) text += "& Close ";
    text += "x: " + std::to_string(path.Points[i].X) + " y: " + std::to_string(path.Points[i].Y);
    out.push_back(text);
  }
  return out;
}

std::vector<std::string> RegionEntries(const TRegion& data) {
  std::vector<std::string> out;
  for (const TRect& r : data.Rects)
    out.push_back("L: " + std::to_string(r.Left) + ", T: " + std::to_string(r.Top) +
                  ", R: " + std::to_string(r.Right) + ", B: " + std::to_string(r.Bottom) + ")");
  return out;
}

namespace {

QLabel* CountBox(QWidget* page) {
  auto* bevel = new QFrame(page);
  bevel->setGeometry(149, 246, 44, 15);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  auto* count = new QLabel(QStringLiteral("0"), page);
  count->setGeometry(153, 247, 38, 13);
  return count;
}

}  // namespace

TfrmExtractData::TfrmExtractData(QWidget* owner, vcl::TComponent* componentOwner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Extract Selection Data"));
  setFixedSize(205, 322);  // wider than designed, so that every entry reads in full
  btnOK = new QPushButton(QStringLiteral("Close"), this);
  btnOK->setGeometry(127, 295, 75, 25);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(0, 0, 205, 290);
  tsRegions = new QWidget;
  ListBoxRegion = new QListWidget(tsRegions);
  ListBoxRegion->setGeometry(0, 0, 197, 242);
  Label1 = new QLabel(QStringLiteral("Rect Count"), tsRegions);
  Label1->setGeometry(78, 246, 66, 15);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblRectCount = CountBox(tsRegions);
  tsPaths = new QWidget;
  ListBoxPath = new QListWidget(tsPaths);
  ListBoxPath->setGeometry(0, 0, 197, 242);
  Label2 = new QLabel(QStringLiteral("Point Count"), tsPaths);
  Label2->setGeometry(78, 246, 66, 15);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblPointCount = CountBox(tsPaths);
  PageControl1->addTab(tsRegions, QStringLiteral("Regions"));
  PageControl1->addTab(tsPaths, QStringLiteral("Paths"));
  // Following the current row rather than clicks lets the arrow keys move the marker too.
  connect(ListBoxRegion, &QListWidget::currentRowChanged, this, [this] { ListBoxRegionClick(); });
  connect(ListBoxPath, &QListWidget::currentRowChanged, this, [this] { ListBoxPathClick(); });
  // The marker: a red rectangle owned by the main window's family, with no size yet.
  FMarker = new vcl::TShape(componentOwner);
  FMarker->Brush().SetColor(clRed);
  FMarker->Pen().SetColor(clRed);
  FMarker->SetBounds(0, 0, 0, 0);
}

// The marker is no child widget of the dialog, so it has to be deleted here or it would outlive
// the dialog.
TfrmExtractData::~TfrmExtractData() {
  delete FMarker;
}

// Row i must match points_[i]. Entries are appended while points_ is replaced, so this holds for
// one call per dialog.
void TfrmExtractData::FillPathList(const TPath& path) {
  for (const std::string& text : PathEntries(path))
    ListBoxPath->addItem(QString::fromStdString(text));
  points_ = path.Points;
}

void TfrmExtractData::FillRegionList(const TRegion& data) {
  for (const std::string& text : RegionEntries(data))
    ListBoxRegion->addItem(QString::fromStdString(text));
  rects_ = data.Rects;
}

void TfrmExtractData::ListBoxRegionClick() {
  const int row = ListBoxRegion->currentRow();
  if (row < 0 || std::size_t(row) >= rects_.size()) return;
  const TRect r = rects_[std::size_t(row)];
  // SetBounds takes a width and height: a rectangle from 10, 20 to 30, 50 makes the marker 20 wide
  // and 30 high.
  FMarker->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  if (FMarker->Parent() != nullptr) FMarker->Parent()->Update();
}

void TfrmExtractData::ListBoxPathClick() {
  const int row = ListBoxPath->currentRow();
  if (row < 0 || std::size_t(row) >= points_.size()) return;
  const TPoint p = points_[std::size_t(row)];
  // Centres a 4 by 4 square on the point: for 50, 40 its top left corner is 48, 38.
  FMarker->SetBounds(p.X - 2, p.Y - 2, 4, 4);
  if (FMarker->Parent() != nullptr) FMarker->Parent()->Update();
}

// parent must not be null, as it is repainted at the end without a check; owner may be null.
void ShowExtractData(QWidget* owner, vcl::TComponent* componentOwner, vcl::TWinControl* parent,
                     const TPath& path, const TRegion& data,
                     const std::function<void(TfrmExtractData&)>& whileShown) {
  {
    // The inner block destroys the dialog before the final repaint.
    TfrmExtractData dialog(owner, componentOwner);
    dialog.FMarker->SetParent(parent);
    dialog.FillPathList(path);
    dialog.FillRegionList(data);
    dialog.lblPointCount->setText(QString::number(dialog.ListBoxPath->count()));
    dialog.lblRectCount->setText(QString::number(dialog.ListBoxRegion->count()));
    if (owner != nullptr) {
      const QRect frame = owner->frameGeometry();
      // QRect::right() is left + width - 1, hence the + 1: an owner at 100 and 800 wide gives 899,
      // and the dialog starts at 900.
      dialog.move(frame.right() + 1, frame.top());
      dialog.setFixedHeight(std::max(322, frame.height()));
    }
    if (whileShown) {
      dialog.show();
      whileShown(dialog);
      dialog.accept();
    } else {
      dialog.exec();
    }
  }
  parent->Update();  // the marker went with the dialog
}

}  // namespace glintrail::demo
