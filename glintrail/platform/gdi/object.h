// Drawing objects behind handles, and the live-object counters that let tests prove nothing leaks.
//
// A handle is a pointer to a GdiObject; nullptr means "none". Whoever creates an object deletes it
// with DeleteObject. Every kind of object is counted while it lives.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <cstdint>

namespace glintrail::gdi {

enum class ObjectKind : std::uint8_t { Region, Bitmap, Pen, Brush, Font, DeviceContext, Count };

class GLINTRAIL_API GdiObject {
 public:
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  virtual ~GdiObject();

  ObjectKind Kind() const noexcept { return kind_; }
  // A device context holds on to the objects selected into it; they cannot be deleted meanwhile.
  bool Selected() const noexcept { return selections_ > 0; }
  void AddSelection() noexcept { ++selections_; }
  void RemoveSelection() noexcept { --selections_; }

 protected:
  explicit GdiObject(ObjectKind kind) noexcept;

 private:
  ObjectKind kind_;
  int selections_ = 0;
};

using HGDIOBJ = GdiObject*;

// Frees any drawing object. False for nullptr and for an object selected into a device context.
GLINTRAIL_API bool DeleteObject(HGDIOBJ object) noexcept;

// Objects of one kind, or of every kind, that exist now.
GLINTRAIL_API std::int64_t LiveObjectCount(ObjectKind kind) noexcept;
GLINTRAIL_API std::int64_t LiveObjectCount() noexcept;

}  // namespace glintrail::gdi

#include <memory>

namespace glintrail::gdi {

// Owns one drawing object for the span of a scope; the usual way to hold temporaries.
struct GLINTRAIL_API ObjectDeleter {
  void operator()(GdiObject* object) const noexcept { DeleteObject(object); }
};
template <class T>
using UniqueObject = std::unique_ptr<T, ObjectDeleter>;

}  // namespace glintrail::gdi
