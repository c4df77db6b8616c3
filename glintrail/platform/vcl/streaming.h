// Registered component classes with their published properties, the component palette, and a
// reader of stored forms.
//
// A stored form is text:
//
//   object Form1: TForm
//     object SelectionManager1: TSelectionManager
//       Speed = 150
//       LinesPattern = Dash_4px
//     end
//     object SelectionControl1: TSelectionControl
//       SelectionManager = SelectionManager1
//       DrawingBounds.Width = 300
//     end
//   end
//
// The outer object stands for the root component the form is read into; every inner object is
// created from its registered class, owned by the root, and named. Values are integers, 'quoted
// strings' ('' for a quote), True or False, or identifiers: enumeration values or names of
// components of the root. Loading follows the usual order: every component is marked loading,
// properties are set in stored order, references are resolved by name, then Loaded runs on each
// component in the order they were read.
#pragma once

#include "glintrail/platform/gdi/export.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "glintrail/platform/vcl/components.h"

namespace glintrail::vcl {

struct GLINTRAIL_API TPropertyValue {
  enum Kind : std::uint8_t { Integer, Boolean, String, Identifier };
  Kind kind = Integer;
  std::int64_t integer = 0;
  bool boolean = false;
  std::string text;  // the string, or the identifier
};

// Finds a component of the form being read by name (nullptr: none).
using TComponentFinder = std::function<TComponent*(const std::string& name)>;

struct GLINTRAIL_API TPropertyInfo {
  std::string name;          // a sub-object's property is "Object.Property"
  std::string defaultValue;  // the declared default as it would be stored; empty: none declared
  // Sets the value; throws EReadError for a value of the wrong kind.
  std::function<void(TComponent& self, const TPropertyValue& value, const TComponentFinder& find)>
      set;
  bool reference = false;  // names another component: set once every component exists
};

// A palette picture: 24 x 24 indices into the standard 16-colour palette.
struct GLINTRAIL_API TPalettePicture {
  static constexpr int kSize = 24;
  std::vector<std::uint8_t> indices;  // row by row
};

struct GLINTRAIL_API TComponentClass {
  std::string name;
  std::function<TComponent*(TComponent* owner)> create;
  std::vector<TPropertyInfo> properties;
  TPalettePicture picture;
};

class GLINTRAIL_API EReadError : public Exception {
 public:
  using Exception::Exception;
};

// The component registry: classes by name, and the designer's palette pages.
class GLINTRAIL_API TClassRegistry {
 public:
  void RegisterClass(TComponentClass componentClass);
  const TComponentClass* Find(const std::string& name) const;
  // Puts registered classes on a palette page, in order.
  void RegisterComponents(const std::string& page, const std::vector<std::string>& classNames);
  const std::vector<std::string>& Palette(const std::string& page) const;
  void SetPackageDescription(std::string text) { description_ = std::move(text); }
  const std::string& PackageDescription() const { return description_; }

 private:
  std::map<std::string, TComponentClass> classes_;
  std::map<std::string, std::vector<std::string>> pages_;
  std::string description_;
};

GLINTRAIL_API TClassRegistry& ComponentRegistry();

// Reads a stored form into root: creates, names and sets up its components, then calls Loaded
// on each. Throws EReadError naming the line for an unknown class or property or a bad value.
// Components created before an error are destroyed again.
GLINTRAIL_API std::vector<TComponent*> ReadComponents(std::string_view text, TComponent& root);

}  // namespace glintrail::vcl
