// The roots of the class library.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <stdexcept>
#include <string>

namespace glintrail::vcl {

class GLINTRAIL_API TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// The class library's error: a message for the user.
class GLINTRAIL_API Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An object whose published state can be copied from another one.
class GLINTRAIL_API TPersistent : public TObject {
 public:
  // Copies source's state; throws when the two kinds cannot be assigned.
  virtual void Assign(const TPersistent& source);
};

}  // namespace glintrail::vcl
