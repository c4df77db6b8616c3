/*
 * Lets the user enter a text and choose its font, then turns the text's outline into a region. The
 * font of the edit box is the one record of the choice: the name, size and style handlers each
 * change one attribute of it, and CreateTextRegion reads it back for the drawing. InsertTextRegion
 * drives the whole sequence, filling the font list and setting the starting values before the
 * dialog is shown.
 */
#include "uInsertText.h"

#include <QFont>

#include "glintrail/platform/gdi/gdi.h"
#include "glintrail/platform/vcl/graphics.h"

namespace glintrail::demo {

TfrmInsertText::TfrmInsertText(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Insert Text"));
  setFixedSize(297, 231);
  GroupBox1 = new QGroupBox(QStringLiteral("Enter text here"), this);
  GroupBox1->setGeometry(8, 64, 282, 119);
  edtText = new QLineEdit(QStringLiteral("Tamberlyn"), GroupBox1);
  edtText->setGeometry(8, 20, 265, 89);
  // The preview uses the family fontconfig picks for the face, as the region's glyphs do.
  QFont preview(QString::fromStdString(gdi::ResolveFontFamily("Tahoma")));
  preview.setPixelSize(53);
  preview.setBold(true);
  edtText->setFont(preview);
  edtFontName = new QComboBox(this);
  edtFontName->setGeometry(7, 24, 138, 21);
  edtFontName->setEditable(true);
  edtFontName->setMaxVisibleItems(10);
  edtFontSize = new QLineEdit(QStringLiteral("0"), this);
  edtFontSize->setGeometry(154, 24, 26, 21);
  udFontSizeUp = new QToolButton(this);
  udFontSizeUp->setGeometry(180, 24, 15, 10);
  udFontSizeUp->setArrowType(Qt::UpArrow);
  udFontSizeDown = new QToolButton(this);
  udFontSizeDown->setGeometry(180, 35, 15, 10);
  udFontSizeDown->setArrowType(Qt::DownArrow);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setGeometry(153, 200, 64, 25);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setGeometry(225, 200, 64, 25);
  Label1 = new QLabel(QStringLiteral("Font Name"), this);
  Label1->move(8, 8);
  Label2 = new QLabel(QStringLiteral("Font Size"), this);
  Label2->move(155, 8);
  btnBold = new QToolButton(this);
  btnBold->setGeometry(208, 24, 23, 22);
  btnBold->setText(QStringLiteral("B"));
  QFont bold(QStringLiteral("Times New Roman"));
  bold.setPixelSize(16);
  bold.setBold(true);
  btnBold->setFont(bold);
  btnItalic = new QToolButton(this);
  btnItalic->setGeometry(235, 24, 23, 22);
  btnItalic->setText(QStringLiteral("I"));
  QFont italic = bold;
  italic.setBold(false);
  italic.setItalic(true);
  btnItalic->setFont(italic);
  btnUnderline = new QToolButton(this);
  btnUnderline->setGeometry(262, 24, 23, 22);
  btnUnderline->setText(QStringLiteral("U"));
  QFont underline = bold;
  underline.setBold(false);
  underline.setUnderline(true);
  btnUnderline->setFont(underline);
  for (QToolButton* b : {btnBold, btnItalic, btnUnderline})
    b->setCheckable(true);
  // Checked before the signals are connected, so no handler runs; the preview was already made
  // bold above to match.
  btnBold->setChecked(true);

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(edtFontName, &QComboBox::currentIndexChanged, this, [this] { edtFontNameChange(); });
  connect(edtFontSize, &QLineEdit::textChanged, this, [this] { edtFontSizeChange(); });
  connect(udFontSizeUp, &QToolButton::clicked, this,
          [this] { SetFontSizePosition(position_ + 1); });
  connect(udFontSizeDown, &QToolButton::clicked, this,
          [this] { SetFontSizePosition(position_ - 1); });
  connect(btnBold, &QToolButton::clicked, this, [this] { btnBoldClick(); });
  connect(btnItalic, &QToolButton::clicked, this, [this] { btnItalicClick(); });
  connect(btnUnderline, &QToolButton::clicked, this, [this] { btnUnderlineClick(); });
}

void TfrmInsertText::GetFontNames() {
  for (const std::string& name : gdi::EnumFonts())
    edtFontName->addItem(QString::fromStdString(name));
  edtFontName->model()->sort(0);
}

// The arrows and InsertTextRegion come through here. The preview is resized by edtFontSizeChange,
// which setText triggers only when the text differs, so a step past 100 changes nothing.
void TfrmInsertText::SetFontSizePosition(int position) {
  position_ = std::clamp(position, 0, 100);  // no wrap-around
  edtFontSize->setText(QString::number(position_));
}

void TfrmInsertText::edtFontNameChange() {
  const int index = edtFontName->currentIndex();
  if (index < 0) return;  // typed text that names no entry leaves the preview as it is
  // The handlers change a copy of the font and set it back, which carries the other attributes
  // over.
  QFont f = edtText->font();
  f.setFamily(
      QString::fromStdString(gdi::ResolveFontFamily(edtFontName->itemText(index).toStdString())));
  edtText->setFont(f);
}

void TfrmInsertText::edtFontSizeChange() {
  bool ok = false;
  const int size = edtFontSize->text().toInt(&ok);
  if (!ok) {
    // Empty or non-numeric text becomes 36. This setText enters the handler again through
    // textChanged, and that inner call sizes the preview, so the outer one just returns.
    edtFontSize->setText(QStringLiteral("36"));
    return;
  }
  QFont f = edtText->font();
  // Converts points to pixels at 96 dpi: 36 gives 48, and 10 gives 13.33, rounded to 13. The lower
  // bound catches 0, since QFont needs a pixel size above zero.
  f.setPixelSize(std::max(1, int(std::lround(size * 96.0 / 72.0))));
  edtText->setFont(f);
}

void TfrmInsertText::btnBoldClick() {
  QFont f = edtText->font();
  // clicked arrives after the button has toggled, so isChecked() is already the new state.
  f.setBold(btnBold->isChecked());
  edtText->setFont(f);
}

void TfrmInsertText::btnItalicClick() {
  QFont f = edtText->font();
  f.setItalic(btnItalic->isChecked());
  edtText->setFont(f);
}

void TfrmInsertText::btnUnderlineClick() {
  QFont f = edtText->font();
  f.setUnderline(btnUnderline->isChecked());
  edtText->setFont(f);
}

HRGN TfrmInsertText::CreateTextRegion() const {
  vcl::TBitmap bitmap;
  const QFont preview = edtText->font();
  vcl::TFont& font = bitmap.Canvas().Font();
  font.SetName(preview.family().toStdString());
  font.SetStyle({preview.bold(), preview.italic(), preview.underline()});
  // A negative height asks for character height instead of cell height, in line with Qt's pixel
  // size: 48 pixels go in as -48.
  font.SetHeight(-preview.pixelSize());
  gdi::HDC dc = bitmap.Canvas().Handle();
  // Until EndPath, TextOut records glyph outlines instead of drawing. Transparent mode keeps the
  // background box out of the path.
  gdi::BeginPath(dc);
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  // PathToRegion fills by this mode. Winding keeps parts solid where outlines of the same
  // direction overlap; alternate filling would leave holes there.
  gdi::SetPolyFillMode(dc, gdi::WINDING);
  gdi::TextOut(dc, 10, 30, edtText->text().toStdString());
  gdi::EndPath(dc);
  gdi::FlattenPath(dc);
  return gdi::PathToRegion(dc);
}

// Returns nullptr when the dialog is cancelled or interact returns false; otherwise the region
// passes to the caller.
HRGN InsertTextRegion(QWidget* parent, const std::function<bool(TfrmInsertText&)>& interact) {
  TfrmInsertText dialog(parent);
  dialog.GetFontNames();
  dialog.edtFontName->setEditText(QStringLiteral("Tahoma"));
  // Differs from the constructor's "0", so the size handler runs and the preview goes from 53 to
  // 48 pixels.
  dialog.SetFontSizePosition(36);
  bool ok;
  if (interact) {
    dialog.show();
    ok = interact(dialog);
    dialog.hide();
  } else {
    ok = dialog.exec() == QDialog::Accepted;
  }
  // The dialog, though closed, still exists here, so its edit box and font can be read.
  return ok ? dialog.CreateTextRegion() : nullptr;
}

}  // namespace glintrail::demo
