// The stored-form reader: any text either loads or fails with EReadError, leaving nothing.
#include <string_view>

#include "glintrail/components/Glintrail.h"
#include "glintrail/platform/vcl/controls.h"
#include "glintrail/platform/vcl/streaming.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace glintrail;
  static const bool registered = (Register(), true);
  (void)registered;
  vcl::TComponent form(nullptr);
  auto* box = new vcl::TScrollBox(&form);
  box->SetName("ScrollBox1");
  box->SetBounds(0, 0, 64, 48);
  try {
    vcl::ReadComponents(std::string_view(reinterpret_cast<const char*>(data), size), form);
  } catch (const vcl::EReadError&) {
    if (form.ComponentCount() != 1) __builtin_trap();  // what was made is gone again
  }
  return 0;
}
