// Forms: the root component of a window, shown modally and released after the current message.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <string>

#include "glintrail/platform/vcl/controls.h"

namespace glintrail::vcl {

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

class GLINTRAIL_API TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  // The form's components go first, while the form is still whole.
  ~TForm() override;

  std::string Caption;
  int ModalResult = mrNone;
  // Shows the form modally through the backend; returns the modal result.
  int ShowModal();
  // Destroys the form once the message being handled is done.
  void Release();
};

}  // namespace glintrail::vcl
