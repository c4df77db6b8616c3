// Registration of the selection components.
#include "glintrail/components/Glintrail.h"

#include <array>
#include <climits>
#include <string_view>

#include "glintrail/components/uGLSelectionControl.h"

namespace glintrail {

// The order matches the numbers ColourIndex returns: entry 4 is navy, 7 silver, 8 gray, 9 red, 12
// blue, 13 magenta and 15 white. Moving an entry would give the palette pictures other colours.
const TColor kStandardPalette[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

namespace {

using vcl::EReadError;
using vcl::TComponent;
using vcl::TPropertyInfo;
using vcl::TPropertyValue;

// --- Values -------------------------------------------------------------------------------------

template <class E, std::size_t N>
E EnumValue(const TPropertyValue& v, const std::array<std::string_view, N>& names) {
  // The position of the matching name becomes the enum value, so each name table must keep the
  // order of its enum, counted from zero. With kDirections, "dReverse" is found at 1 and gives
  // E(1). The comparison is case-sensitive.
  if (v.kind == TPropertyValue::Identifier)
    for (std::size_t i = 0; i < N; ++i)
      if (names[i] == v.text) return E(i);
  // Reached both for a value that is not an identifier and for a name the table lacks.
  throw EReadError("Invalid property value " + v.text);
}

// Both limits are inclusive. The check is made in 64 bits before a caller narrows the result, so a
// PenWidth of 256 raises EReadError where a bare cast to eight bits would quietly turn it into 0.
std::int64_t IntValue(const TPropertyValue& v, std::int64_t lo, std::int64_t hi) {
  if (v.kind != TPropertyValue::Integer || v.integer < lo || v.integer > hi)
    throw EReadError("Invalid property value " +
                     (v.kind == TPropertyValue::Integer ? std::to_string(v.integer) : v.text));
  return v.integer;
}

// There is no conversion from numbers or names: an integer 1 is refused just like a misspelt word.
bool BoolValue(const TPropertyValue& v) {
  if (v.kind != TPropertyValue::Boolean) throw EReadError("Invalid property value " + v.text);
  return v.boolean;
}

// Five colours are known by name and the rest must be written as a number up to 0xFFFFFF. An
// unknown name falls through to IntValue, which throws because the value is not an integer.
TColor ColorValue(const TPropertyValue& v) {
  if (v.kind == TPropertyValue::Identifier) {
    if (v.text == "clBlack") return clBlack;
    if (v.text == "clWhite") return clWhite;
    if (v.text == "clRed") return clRed;
    if (v.text == "clLime") return clLime;
    if (v.text == "clBlue") return clBlue;
  }
  return TColor(IntValue(v, 0, 0xFFFFFF));
}

// Works like ColorValue: four names, then any number that fits 16 signed bits. The numeric way
// also lets a form use cursors that have no name here, and an unknown name ends in the exception
// from IntValue.
vcl::TCursor CursorValue(const TPropertyValue& v) {
  if (v.kind == TPropertyValue::Identifier) {
    if (v.text == "crDefault") return vcl::crDefault;
    if (v.text == "crArrow") return vcl::crArrow;
    if (v.text == "crCross") return vcl::crCross;
    if (v.text == "crSizeAll") return vcl::crSizeAll;
  }
  return vcl::TCursor(IntValue(v, -32768, 32767));
}

template <class T>
T* Reference(const TPropertyValue& v, const vcl::TComponentFinder& find) {
  // The cast of a null pointer is null, so a name that find answers with null ends in the same
  // exception as a component of another class. The setters that use this therefore get a real
  // object and cannot be used to clear a reference.
  auto* target = dynamic_cast<T*>(find(v.text));
  if (target == nullptr) throw EReadError("Component " + v.text + " is of the wrong class");
  return target;
}

// EnumValue turns positions into values, so "Dash_2px", third in the list, becomes
// TLinesPattern(2). A new name has to go where its enumerator stands.
constexpr std::array<std::string_view, 5> kPatterns{"Dot", "DotDash", "Dash_2px", "Dash_4px",
                                                    "Dash_8px"};
// Position 0 is forward and 1 is reverse, as EnumValue casts them to TDirection.
constexpr std::array<std::string_view, 2> kDirections{"dForward", "dReverse"};
// Positions run from 0 for "ssRectangle" to 7 for "ssPolygonLasso" and are cast to
// TSelectionShapeType, so the two lists have to change together.
constexpr std::array<std::string_view, 8> kShapes{"ssRectangle", "ssEllipse",     "ssSquare",
                                                  "ssCircle",    "ssRoundRect",   "ssRoundSquare",
                                                  "ssLasso",     "ssPolygonLasso"};
// The position is cast to vcl::TPenMode: "pmNot", the default given for PenMode, stands at 3.
constexpr std::array<std::string_view, 16> kPenModes{
    "pmBlack",       "pmWhite",      "pmNop",         "pmNot",        "pmCopy",  "pmNotCopy",
    "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge",
    "pmMask",        "pmNotMask",    "pmXor",         "pmNotXor"};

// A property setter on a component of class C.
template <class C, class F>
TPropertyInfo Property(std::string name, std::string defaultValue, F apply,
                       bool reference = false) {
  // Wraps a typed setter in the untyped form the registry stores. The setter is captured by value,
  // so it outlives the call that built the table.
  return {std::move(name), std::move(defaultValue),
          [apply](TComponent& self, const TPropertyValue& v, const vcl::TComponentFinder& find) {
            // A component that is not a C makes the reference cast throw std::bad_cast, so a
            // setter never runs on the wrong class.
            apply(dynamic_cast<C&>(self), v, find);
          },
          reference};
}

// --- Palette pictures ---------------------------------------------------------------------------

// Letters for the 16 colours: k black, r red, n navy, s silver, g gray, b blue, w white, m magenta.
std::uint8_t ColourIndex(char c) {
  // Letters without a case of their own, the dot of the pictures among them, end in the default
  // and become 13.
  switch (c) {
    case 'k':
      return 0;
    case 'n':
      return 4;
    case 's':
      return 7;
    case 'g':
      return 8;
    case 'r':
      return 9;
    case 'b':
      return 12;
    case 'w':
      return 15;
    default:
      return 13;  // magenta: transparent to the designer
  }
}

// Yields 24 * 24 = 576 indices, row by row from the top. A short row is filled up with dots, which
// ColourIndex makes magenta, and anything past column 24 is dropped. Rows left out of the array
// are empty views, so they too come out wholly magenta.
vcl::TPalettePicture Picture(const std::array<std::string_view, 24>& rows) {
  vcl::TPalettePicture p;
  for (std::string_view row : rows)
    for (std::size_t x = 0; x < 24; ++x)
      p.indices.push_back(ColourIndex(x < row.size() ? row[x] : '.'));
  return p;
}

// Every picture carries the same red zig-zag in its lower-left corner; the corner pixel itself
// stays magenta.
#define GLINTRAIL_ZIGZAG_ROWS \
  ".r.r.r..................", "r.r.r...................", "........................"

// Draws a window with a navy title bar and a dashed frame below it. The 21 rows here and the three
// of the zig-zag macro make up the 24 that Picture takes, so adding a row means removing another.
vcl::TPalettePicture ControlPicture() {
  return Picture(
      {"........................", "..nnnnnnnnnnnnnnnnnnnn..", "..nnnnnnnnnnnnnnnnwnwn..",
       "..nnnnnnnnnnnnnnnnnnnn..", "..k.k.k.k.k.k.k.k.k.k...", "..kwwwwwwwwwwwwwwwwwwk..",
       "...wwwwwwwwwwwwwwwwww...", "..kwwwwwwwwwwwwwwwwwwk..", "...wwwwwwwwwwwwwwwwww...",
       "..kwwwwwwwwwwwwwwwwwwk..", "...wwwwwwwwwwwwwwwwww...", "..kwwwwwwwwwwwwwwwwwwk..",
       "...wwwwwwwwwwwwwwwwww...", "..kwwwwwwwwwwwwwwwwwwk..", "...wwwwwwwwwwwwwwwwww...",
       "..kwwwwwwwwwwwwwwwwwwk..", "...wwwwwwwwwwwwwwwwww...", "..k.k.k.k.k.k.k.k.k.k...",
       "........................", "........................", "........................",
       GLINTRAIL_ZIGZAG_ROWS});
}

// Draws a dashed rectangle with an arrow pointer whose tip lies just below and right of its
// corner. Rows are counted as in ControlPicture: 21 plus the zig-zag.
vcl::TPalettePicture CreatorPicture() {
  return Picture(
      {"........................", "........................", "..k.k.k.k.k.k.k.........",
       "........................", "..k...........k.........", "........................",
       "..k...........k.........", "........................", "..k...........k.........",
       "........................", "..k.k.k.k.k.k.k.........", "...............k........",
       "...............kk.......", "...............kwk......", "...............kwwk.....",
       "...............kwwwk....", "...............kwwwwk...", "...............kwwkkkk..",
       "...............kkwk.....", "...............k.kwk....", "..................kk....",
       GLINTRAIL_ZIGZAG_ROWS});
}

// Draws the joint outline of two overlapping rectangles in alternating black and white. Inside,
// silver dots alternate with transparent ones and are shifted by one column from row to row, which
// gives a checkered fill.
vcl::TPalettePicture ManagerPicture() {
  return Picture(
      {"........................",  ".kwkwkwkwkwkw...........", ".w.s.s.s.s.sk...........",
       ".ks.s.s.s.s.w...........",  ".w.s.s.s.s.skwkwkw......", ".ks.s.s.s.s.w.s.s.sk....",
       ".w.s.s.s.s.s.s.s.s.sk...",  ".ks.s.s.s.s.s.s.s.s.sw..", ".w.s.s.s.s.s.s.s.s.s.k..",
       ".ks.s.s.s.s.s.s.s.s.sw..",  ".wkwkwkwkwks.s.s.s.s.k..", "..........w.s.s.s.s.w...",
       "...........ks.s.s.s.k....", "............wkwkwkw.....", "........................",
       "........................",  "........................", "........................",
       "........................",  "........................", "........................",
       GLINTRAIL_ZIGZAG_ROWS});
}

#undef GLINTRAIL_ZIGZAG_ROWS

// --- Classes ------------------------------------------------------------------------------------

vcl::TComponentClass ManagerClass() {
  using M = TSelectionManager;
  // Each entry pairs a property name with its default text and a setter; the setters go through
  // the component's own methods except Animate, which is a plain field. New instances are handed
  // out as raw pointers with the given owner.
  return {"TSelectionManager",
          [](TComponent* owner) { return new M(owner); },
          {Property<M>("Enabled", "",
                       [](M& m, const TPropertyValue& v, auto&) { m.SetEnabled(BoolValue(v)); }),
           Property<M>("Speed", "150",
                       [](M& m, const TPropertyValue& v, auto&) {
                         // The upper limit is the largest 32-bit unsigned value, held here in 64
                         // bits, so the cast loses nothing.
                         m.SetSpeed(std::uint32_t(IntValue(v, 0, 0xFFFFFFFF)));
                       }),
           Property<M>("LinesPattern", "",
                       [](M& m, const TPropertyValue& v, auto&) {
                         // Text outside kPatterns raises EReadError before the manager is touched.
                         m.SetLinesPattern(EnumValue<TLinesPattern>(v, kPatterns));
                       }),
           Property<M>("Direction", "",
                       [](M& m, const TPropertyValue& v, auto&) {
                         // The value is converted first, so a bad name leaves the direction as it
                         // was.
                         m.SetDirection(EnumValue<TDirection>(v, kDirections));
                       }),
           Property<M>("Animate", "True",
                       [](M& m, const TPropertyValue& v, auto&) { m.Animate = BoolValue(v); })},
          ManagerPicture()};
}

vcl::TComponentClass CreatorClass() {
  using C = TSelectionCreator;
  // Set up like ManagerClass; here SelectionShapeType is the plain field, and SelectionManager is
  // the one property that refers to another component.
  return {"TSelectionCreator",
          [](TComponent* owner) { return new C(owner); },
          {Property<C>("Enabled", "",
                       [](C& c, const TPropertyValue& v, auto&) { c.SetEnabled(BoolValue(v)); }),
           Property<C>("SelectionShapeType", "",
                       [](C& c, const TPropertyValue& v, auto&) {
                         // "ssLasso" stands at 6 in kShapes and so becomes TSelectionShapeType(6).
                         c.SelectionShapeType = EnumValue<TSelectionShapeType>(v, kShapes);
                       }),
           Property<C>("PenMode", "pmNot",
                       [](C& c, const TPropertyValue& v, auto&) {
                         // The table has sixteen names, and the cast relies on vcl::TPenMode
                         // listing its modes in the same order.
                         c.SetPenMode(EnumValue<vcl::TPenMode>(v, kPenModes));
                       }),
           Property<C>("PenWidth", "1",
                       [](C& c, const TPropertyValue& v, auto&) {
                         // The range check keeps the value within eight bits, so the cast cannot
                         // wrap.
                         c.SetPenWidth(std::uint8_t(IntValue(v, 0, 255)));
                       }),
           Property<C>("PenColor", "clBlack",
                       [](C& c, const TPropertyValue& v, auto&) { c.SetPenColor(ColorValue(v)); }),
           Property<C>("RoundValue", "3",
                       [](C& c, const TPropertyValue& v, auto&) {
                         // Limited to 0 to 255 for the same reason as PenWidth.
                         c.SetRoundValue(std::uint8_t(IntValue(v, 0, 255)));
                       }),
           Property<C>(
               "SelectionManager", "",
               [](C& c, const TPropertyValue& v, const vcl::TComponentFinder& find) {
                 // The manager is looked up by name when the setter runs, so it has to be known to
                 // find by then. The true that follows marks the property as a reference.
                 c.SetSelectionManager(Reference<TSelectionManager>(v, find));
               },
               true)},
          CreatorPicture()};
}

vcl::TComponentClass ControlClass() {
  using S = TSelectionControl;
  // Builds the four nested bounds properties from a name and a setter pointer. Each value goes in
  // separately, so bounds that start at 0 by 0 and read Width 100, then Height 50, build a region
  // of 100 by 0 and then one of 100 by 50.
  auto bounds = [](std::string name, void (TDrawingBounds::*set)(std::int32_t)) {
    return Property<S>("DrawingBounds." + name, "", [set](S& s, const TPropertyValue& v, auto&) {
      (s.DrawingBounds().*set)(std::int32_t(IntValue(v, INT32_MIN, INT32_MAX)));
    });
  };
  // The creator and manager are references to components of the two other classes, and WinControl
  // to any windowed control.
  return {
      "TSelectionControl",
      [](TComponent* owner) { return new S(owner); },
      {Property<S>(
           "SelectionCreator", "",
           [](S& s, const TPropertyValue& v, const vcl::TComponentFinder& find) {
             s.SetSelectionCreator(Reference<TSelectionCreator>(v, find));
           },
           true),
       Property<S>(
           "SelectionManager", "",
           [](S& s, const TPropertyValue& v, const vcl::TComponentFinder& find) {
             s.SetSelectionManager(Reference<TSelectionManager>(v, find));
           },
           true),
       Property<S>("CursorOver", "",
                   [](S& s, const TPropertyValue& v, auto&) { s.CursorOver = CursorValue(v); }),
       Property<S>(
           "CursorOverEnabled", "False",
           [](S& s, const TPropertyValue& v, auto&) { s.SetCursorOverEnabled(BoolValue(v)); }),
       bounds("StartLeft", &TDrawingBounds::SetStartLeft),
       bounds("StartTop", &TDrawingBounds::SetStartTop), bounds("Width", &TDrawingBounds::SetWidth),
       bounds("Height", &TDrawingBounds::SetHeight),
       Property<S>(
           "WinControl", "",
           [](S& s, const TPropertyValue& v, const vcl::TComponentFinder& find) {
             // This does more than store a pointer: SetWinControl replaces the window procedure of
             // the control and passes the control to the creator and manager attached at that
             // moment.
             s.SetWinControl(Reference<vcl::TWinControl>(v, find));
           },
           true),
       Property<S>("RunEngine", "",
                   [](S& s, const TPropertyValue& v, auto&) { s.SetRunEngine(BoolValue(v)); }),
       Property<S>("ZoomFactor", "",
                   [](S& s, const TPropertyValue& v, auto&) {
                     // The full signed range is allowed, because negative factors zoom out.
                     s.SetZoomFactor(std::int32_t(IntValue(v, INT32_MIN, INT32_MAX)));
                   }),
       Property<S>("HandleScrolling", "True",
                   [](S& s, const TPropertyValue& v, auto&) { s.HandleScrolling = BoolValue(v); })},
      ControlPicture()};
}

}  // namespace

// The manager is registered last, so finding its name means the other two went in before it and
// the call can end early. Keep ManagerClass last if this list grows.
void RegisterSelectionClasses() {
  vcl::TClassRegistry& registry = vcl::ComponentRegistry();
  if (registry.Find("TSelectionManager") != nullptr) return;
  registry.RegisterClass(ControlClass());
  registry.RegisterClass(CreatorClass());
  registry.RegisterClass(ManagerClass());
}

// The classes are registered first, so the names put on the palette page already stand for known
// classes.
void Register() {
  RegisterSelectionClasses();
  vcl::ComponentRegistry().RegisterComponents(
      kPalettePage, {"TSelectionControl", "TSelectionCreator", "TSelectionManager"});
  vcl::ComponentRegistry().SetPackageDescription(kPackageDescription);
}

}  // namespace glintrail
