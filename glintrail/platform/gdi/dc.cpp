// Device contexts: the state, selection and attributes.
#include "glintrail/platform/gdi/dc_p.h"

namespace glintrail::gdi {

// A null surface is valid: the context then has no target until a bitmap is selected.
DeviceContext::DeviceContext(Surface* surface)
    : GdiObject(ObjectKind::DeviceContext), surface_(surface) {}

// Each occupied slot holds one selection added by Replace, and it is given back here. The casts
// give the braced list a single element type.
DeviceContext::~DeviceContext() {
  for (GdiObject* object : {static_cast<GdiObject*>(bitmap), static_cast<GdiObject*>(pen),
                            static_cast<GdiObject*>(brush), static_cast<GdiObject*>(font)})
    if (object != nullptr) object->RemoveSelection();
}

// A selected bitmap takes precedence over the surface given at construction. The result is null
// when there is neither, so callers must check it.
Surface* DeviceContext::Target() const {
  return bitmap != nullptr ? &bitmap->Pixels() : surface_;
}

namespace {

// Puts object in the slot; returns what the slot held.
template <class T>
GdiObject* Replace(T*& slot, GdiObject* object) {
  T* old = slot;
  if (old != nullptr) old->RemoveSelection();
  // The cast is unchecked: Select must have matched the object's kind to T before coming here.
  slot = static_cast<T*>(object);
  slot->AddSelection();
  return old;
}

}  // namespace

// A null result means either that the slot held its default or that nothing was selected. Passing
// null does not empty a slot; ResetSelection does that.
HGDIOBJ DeviceContext::Select(HGDIOBJ object) {
  if (object == nullptr) return nullptr;
  switch (object->Kind()) {
    case ObjectKind::Bitmap:
      return Replace(bitmap, object);
    case ObjectKind::Pen:
      return Replace(pen, object);
    case ObjectKind::Brush:
      return Replace(brush, object);
    case ObjectKind::Font:
      return Replace(font, object);
    default:
      return nullptr;
  }
}

int SelectClipRgn(HDC dc, HRGN region) {
  if (dc == nullptr) return ERROR;
  if (region == nullptr) {
    dc->clip.reset();
    return SIMPLEREGION;
  }
  // Scale 1 with zero offsets gives a plain copy. It is made before the old clip is released, so a
  // failure leaves that clip in force and the region passed may be the context's own clip.
  UniqueRgn copy(CreateScaledRgn(region, 1, 0, 0));
  if (!copy) return ERROR;
  dc->clip = std::move(copy);
  return GetRgnBox(dc->clip.get(), nullptr);
}

HDC CreateCompatibleDC(HDC) {
  return new DeviceContext(nullptr);
}
HDC CreateSurfaceDC(Surface* surface) {
  return new DeviceContext(surface);
}
bool DeleteDC(HDC dc) {
  return DeleteObject(dc);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  return dc ? dc->Select(object) : nullptr;
}

void ResetSelection(HDC dc, ObjectKind kind) {
  if (dc == nullptr) return;
  auto clear = [](auto*& slot) {
    if (slot != nullptr) slot->RemoveSelection();
    // Null stands for the default object, which EffectivePen and EffectiveBrush supply when
    // drawing.
    slot = nullptr;
  };
  switch (kind) {
    case ObjectKind::Bitmap:
      clear(dc->bitmap);
      break;
    case ObjectKind::Pen:
      clear(dc->pen);
      break;
    case ObjectKind::Brush:
      clear(dc->brush);
      break;
    case ObjectKind::Font:
      clear(dc->font);
      break;
    default:
      break;
  }
}

namespace {
// Gives the setters below their result, the previous value, which a caller can pass back later to
// restore the state.
template <class T>
T Exchange(T& field, T value) {
  const T old = field;
  field = value;
  return old;
}
}  // namespace

int SetROP2(HDC dc, int mode) {
  // Valid modes run from 1 to 16, so a result of 0 can only mean a rejected call.
  if (dc == nullptr || mode < R2_BLACK || mode > R2_WHITE) return 0;
  return Exchange(dc->rop2, mode);
}
int GetROP2(HDC dc) {
  return dc ? dc->rop2 : 0;
}
int SetBkMode(HDC dc, int mode) {
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return Exchange(dc->bkMode, mode);
}
TColor SetBkColor(HDC dc, TColor color) {
  return dc ? Exchange(dc->bkColor, color) : CLR_INVALID;
}
TColor SetTextColor(HDC dc, TColor color) {
  return dc ? Exchange(dc->textColor, color) : CLR_INVALID;
}
int SetPolyFillMode(HDC dc, int mode) {
  if (dc == nullptr || (mode != ALTERNATE && mode != WINDING)) return 0;
  return Exchange(dc->polyFillMode, mode);
}
int GetPolyFillMode(HDC dc) {
  return dc ? dc->polyFillMode : 0;
}
int SetGraphicsMode(HDC dc, int mode) {
  // The one accepted mode is also the field's initial value.
  if (dc == nullptr || mode != GM_COMPATIBLE) return 0;
  return Exchange(dc->graphicsMode, mode);
}

namespace detail {

PenSpec EffectivePen(const DeviceContext& dc) {
  if (dc.pen == nullptr) return {};
  return {dc.pen->style, dc.pen->width, dc.pen->color};
}

// An explicit brush wins over the selected one; with neither, the LOGBRUSH defaults give solid
// white.
LOGBRUSH EffectiveBrush(const DeviceContext& dc, HBRUSH override) {
  if (override != nullptr) return override->brush;
  if (dc.brush != nullptr) return dc.brush->brush;
  return {};
}

// Works on whole pixel words, so one formula handles all three channels at once. XOR with white,
// for example, turns 0xFF336699 into 0xFFCC9966, and a second pass restores it.
Pixel Mix(int rop2, Pixel p, Pixel d) {
  Pixel r;
  switch (rop2) {
    case R2_BLACK:
      r = 0;
      break;
    case R2_NOTMERGEPEN:
      r = ~(d | p);
      break;
    case R2_MASKNOTPEN:
      r = d & ~p;
      break;
    case R2_NOTCOPYPEN:
      r = ~p;
      break;
    case R2_MASKPENNOT:
      r = p & ~d;
      break;
    case R2_NOT:
      r = ~d;
      break;
    case R2_XORPEN:
      r = d ^ p;
      break;
    case R2_NOTMASKPEN:
      r = ~(d & p);
      break;
    case R2_MASKPEN:
      r = d & p;
      break;
    case R2_NOTXORPEN:
      r = ~(d ^ p);
      break;
    case R2_NOP:
      r = d;
      break;
    case R2_MERGENOTPEN:
      r = d | ~p;
      break;
    case R2_MERGEPENNOT:
      r = p | ~d;
      break;
    case R2_MERGEPEN:
      r = d | p;
      break;
    case R2_WHITE:
      r = ~Pixel{0};
      break;
    // Unlisted modes also copy the pen.
    default:
      r = p;
      break;  // R2_COPYPEN
  }
  // The operations above can clear or invert the top byte, so it is dropped and set opaque again.
  return kOpaque | (r & kRgbMask);
}

}  // namespace detail
}  // namespace glintrail::gdi
