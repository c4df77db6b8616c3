/*
 * Shows a form modally and defers its destruction through the current backend, while the
 * destructor tears down its components.
 */
#include "glintrail/platform/vcl/forms.h"

#include "glintrail/platform/vcl/backend.h"

namespace glintrail::vcl {

TForm::TForm(TComponent* owner) : TWinControl(owner) {}

TForm::~TForm() {
  DestroyComponents();
}

int TForm::ShowModal() {
  // Drops the result of an earlier showing.
  ModalResult = mrNone;
  return CurrentBackend().ShowModal(*this);
}

void TForm::Release() {
  CurrentBackend().ReleaseLater(*this);
}

}  // namespace glintrail::vcl
