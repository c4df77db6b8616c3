// The insert-text dialog: typed text in a chosen face, size and style, turned into a region.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>

#include "glintrail/geometry/uGLRoutines.h"

namespace glintrail::demo {

class TfrmInsertText : public QDialog {
 public:
  explicit TfrmInsertText(QWidget* parent = nullptr);

  // Fills the face names with every family the font enumeration reports, sorted.
  void GetFontNames();
  // A new region of the text's glyph outlines, its text cell's top-left corner at (10, 30).
  HRGN CreateTextRegion() const;
  // The up-down's position, 0 to 100; it writes itself into the size box.
  void SetFontSizePosition(int position);
  int FontSizePosition() const { return position_; }

  void edtFontNameChange();
  void edtFontSizeChange();
  void btnBoldClick();
  void btnItalicClick();
  void btnUnderlineClick();

  QGroupBox* GroupBox1;
  QLineEdit* edtText;
  QComboBox* edtFontName;
  QLineEdit* edtFontSize;
  QToolButton* udFontSizeUp;
  QToolButton* udFontSizeDown;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLabel* Label1;
  QLabel* Label2;
  QToolButton* btnBold;
  QToolButton* btnItalic;
  QToolButton* btnUnderline;

 private:
  int position_ = 0;
};

// Shows the dialog modally; the region of the text (the caller owns it), or nullptr when it was
// cancelled. With `interact`, the dialog is shown without blocking and the callback decides
// (the tour uses that): it returns true for OK.
HRGN InsertTextRegion(QWidget* parent, const std::function<bool(TfrmInsertText&)>& interact = {});

}  // namespace glintrail::demo
