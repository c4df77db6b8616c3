// The component registry and the stored-form reader.
#include "glintrail/platform/vcl/streaming.h"

#include <cctype>
#include <memory>
#include <typeinfo>
#include <unordered_map>

namespace glintrail::vcl {

// Keeps component classes by name and builds the components of a stored form from them.
// ReadComponents walks the text line by line with a stack of open objects, asks the registry for
// each class, turns each value into a TPropertyValue through ParseValue and hands it to the
// property's setter. References to other components wait in a list until the whole text has been
// read. Classes must therefore be registered before a form that uses them is read, and before they
// go on a palette page.
void TClassRegistry::RegisterClass(TComponentClass componentClass) {
  const std::string name = componentClass.name;
  // A second registration under the same name replaces the first within its map entry, so pointers
  // from Find stay valid but then show the new class.
  classes_[name] = std::move(componentClass);
}

const TComponentClass* TClassRegistry::Find(const std::string& name) const {
  const auto c = classes_.find(name);
  return c != classes_.end() ? &c->second : nullptr;
}

void TClassRegistry::RegisterComponents(const std::string& page,
                                        const std::vector<std::string>& classNames) {
  // The page comes into being here, even for an empty list. Names ahead of an unregistered one are
  // already on the page when the exception leaves.
  std::vector<std::string>& entries = pages_[page];
  for (const std::string& name : classNames) {
    if (Find(name) == nullptr) throw Exception("Class " + name + " is not registered");
    // A name listed twice keeps its first place.
    if (std::find(entries.begin(), entries.end(), name) == entries.end()) entries.push_back(name);
  }
}

const std::vector<std::string>& TClassRegistry::Palette(const std::string& page) const {
  // The result is a reference, so an unknown page needs an empty list that outlives the call;
  // find, unlike operator[], does not create the page.
  static const std::vector<std::string> none;
  const auto p = pages_.find(page);
  return p != pages_.end() ? p->second : none;
}

TClassRegistry& ComponentRegistry() {
  // Built on the first call, so registrations that run during static initialisation find it ready.
  static TClassRegistry registry;
  return registry;
}

namespace {

std::string Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  // The cast matters: isspace is undefined for negative char values, which bytes above 127 can be.
  // Text of nothing but spaces ends with a == b and gives an empty string.
  while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
    ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
    --b;
  return std::string(s.substr(a, b - a));
}

// The first character chooses the form: a quote, then the exact words True and False, then a digit
// or minus, and an identifier last. A lower-case true is thus an identifier, not a boolean.
TPropertyValue ParseValue(const std::string& text, int line) {
  auto fail = [&]() -> TPropertyValue {
    throw EReadError("Line " + std::to_string(line) + ": invalid property value " + text);
  };
  if (text.empty()) return fail();
  TPropertyValue v;
  if (text.front() == '\'') {
    if (text.size() < 2 || text.back() != '\'') return fail();
    v.kind = TPropertyValue::String;
    // Goes over the characters between the outer quotes. For 'it''s' the quote at index 3 is added
    // once and its twin at 4 skipped, giving it's; the bound i + 2 keeps the closing quote from
    // serving as a twin.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      v.text += text[i];
      if (text[i] == '\'') {
        if (i + 2 >= text.size() || text[i + 1] != '\'') return fail();
        ++i;
      }
    }
    return v;
  }
  if (text == "True" || text == "False") {
    v.kind = TPropertyValue::Boolean;
    v.boolean = text == "True";
    return v;
  }
  if (text.front() == '-' || std::isdigit(static_cast<unsigned char>(text.front()))) {
    std::size_t used = 0;
    try {
      // Base 0 takes the C prefixes, so 0x10 is 16 and 010 is 8. Numbers out of range and a lone
      // minus throw, and become read errors like the rest.
      v.integer = std::stoll(text, &used, 0);
    } catch (const std::exception&) {
      return fail();
    }
    // Rejects trailing characters: 1.5 stops after one of its three characters. The kind needs no
    // setting, since Integer is the default.
    if (used != text.size()) return fail();
    return v;
  }
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return fail();
  v.kind = TPropertyValue::Identifier;
  v.text = text;
  return v;
}

// A reference property put off until every component exists. The property pointer leads into the
// registry's class, so that class must not be registered anew during the read; the line is kept
// for the error message.
struct PendingReference {
  TComponent* component;
  const TPropertyInfo* property;
  TPropertyValue value;
  int line;
};

}  // namespace

std::vector<TComponent*> ReadComponents(std::string_view text, TComponent& root) {
  std::vector<TComponent*> created;
  std::vector<PendingReference> references;
  // What was created is destroyed again if reading fails.
  struct Guard {
    std::vector<TComponent*>& created;
    TComponent& root;
    bool done = false;
    // Runs on every way out. Later components go first, and properties already set on the root are
    // not put back.
    ~Guard() {
      if (done) return;
      for (auto c = created.rbegin(); c != created.rend(); ++c)
        delete *c;
      root.SetLoading(false);
    }
  } guard{created, root};

  // The names in the root's family, for finding components by name in constant time.
  std::unordered_map<std::string, TComponent*> names;
  for (TComponent* c : root.Components())
    if (!c->Name().empty()) names.emplace(c->Name(), c);
  // A property whose class does not fit the object (a root of another class) is a read error.
  auto setProperty = [](const TPropertyInfo& property, TComponent& target,
                        const TPropertyValue& value, const TComponentFinder& find, int line) {
    try {
      property.set(target, value, find);
    } catch (const std::bad_cast&) {
      throw EReadError("Line " + std::to_string(line) + ": property " + property.name +
                       " does not belong to this object's class");
    }
  };
  std::vector<TComponent*> stack;  // the objects being read, root first
  std::vector<const TComponentClass*> classes;
  int lineNumber = 0;
  std::size_t pos = 0;
  // The bound includes text.size() so that a last line without a newline is read: "a\nb" gives
  // lines at 0 and 2, then pos becomes 4 and the loop ends.
  while (pos <= text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNumber;
    auto error = [&](const std::string& what) {
      return EReadError("Line " + std::to_string(lineNumber) + ": " + what);
    };
    if (line.empty() || line.starts_with("//")) continue;
    if (line.starts_with("object ")) {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) throw error("expected object Name: TClass");
      const std::string name = Trim(line.substr(7, colon - 7)),
                        className = Trim(line.substr(colon + 1));
      const TComponentClass* cls = ComponentRegistry().Find(className);
      // The root exists already, so its stored name is ignored and an unregistered class is let
      // through; with no class, its first property line fails as unknown.
      if (stack.empty()) {  // the root itself
        root.SetLoading(true);
        stack.push_back(&root);
        classes.push_back(cls);
        continue;
      }
      if (cls == nullptr) throw error("class " + className + " not found");
      if (!name.empty() && names.contains(name))
        throw error("a component named " + name + " already exists");
      // The root owns each component however deep the object is nested; nesting only decides which
      // object the property lines belong to.
      TComponent* component = cls->create(&root);
      // Recorded before anything else can throw, so that the guard knows of it.
      created.push_back(component);
      component->SetName(name);
      if (!name.empty()) names.emplace(name, component);
      component->SetLoading(true);
      stack.push_back(component);
      classes.push_back(cls);
      continue;
    }
    if (line == "end") {
      if (stack.empty()) throw error("end without object");
      stack.pop_back();
      classes.pop_back();
      continue;
    }
    // Splits at the first equals sign, so a quoted value may hold more of them.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || stack.empty()) throw error("expected Property = Value");
    const std::string name = Trim(line.substr(0, equals));
    const TComponentClass* cls = classes.back();
    const TPropertyInfo* property = nullptr;
    if (cls != nullptr)
      for (const TPropertyInfo& p : cls->properties)
        if (p.name == name) property = &p;
    if (property == nullptr) throw error("property " + name + " does not exist");
    // Parsed now even for a reference, so a malformed value is reported before any reference is
    // resolved.
    const TPropertyValue value = ParseValue(Trim(line.substr(equals + 1)), lineNumber);
    // A reference may name a component further down the text. Plain properties get an empty
    // finder, which their setters must not call.
    if (property->reference)
      references.push_back({stack.back(), property, value, lineNumber});
    else
      setProperty(*property, *stack.back(), value, nullptr, lineNumber);
  }
  if (!stack.empty()) throw EReadError("The form ends inside an object");

  const TComponentFinder find = [&names](const std::string& name) {
    const auto c = names.find(name);
    return c != names.end() ? c->second : nullptr;
  };
  for (const PendingReference& r : references) {
    if (r.value.kind != TPropertyValue::Identifier || find(r.value.text) == nullptr)
      throw EReadError("Line " + std::to_string(r.line) + ": no component named " + r.value.text);
    setProperty(*r.property, *r.component, r.value, find, r.line);
  }
  for (TComponent* c : created)
    c->Loaded();
  root.Loaded();
  // Set only after every Loaded has returned: an exception from one of them still destroys what
  // was created.
  guard.done = true;
  return created;
}

}  // namespace glintrail::vcl
