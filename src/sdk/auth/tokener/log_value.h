// Structured log forms of the credential objects. The SDK logger takes
// text attributes, so a group is a list of attributes that is written
// flattened under its key ("tokener.type=FileTokener tokener.path=...").
// No form ever holds a token whole or a private key.
#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "sdk/logging/logger.h"

namespace tarvix::auth {

using LogGroup = std::vector<sdklog::Attr>;

// An object that knows its log form.
class LogValuer {
 public:
  virtual ~LogValuer() = default;
  virtual LogGroup LogValue() const = 0;
};

// An object that has a display text.
class Stringer {
 public:
  virtual ~Stringer() = default;
  virtual std::string String() const = 0;
};

// The attributes of group under key: "key.member" for each member; an empty
// group becomes the attribute key with an empty value.
void AppendGroup(LogGroup& out, const std::string& key, const LogGroup& group);
sdklog::Attr TextAttr(std::string key, std::string value);

// The demangled name of a type, for objects without a log form.
std::string TypeName(const std::type_info& type);

// The log form of any object: its own log form when it has one, otherwise
// its display text, otherwise the name of its type; an absent object logs
// as an empty value.
template <class T>
void AppendObject(LogGroup& out, const std::string& key, const T* object) {
  if (object == nullptr) {
    out.push_back({key, ""});
    return;
  }
  if (const auto* valuer = dynamic_cast<const LogValuer*>(object)) {
    AppendGroup(out, key, valuer->LogValue());
  } else if (const auto* stringer = dynamic_cast<const Stringer*>(object)) {
    out.push_back({key, stringer->String()});
  } else {
    out.push_back({key, TypeName(typeid(*object))});
  }
}

// The display text of an object for "%v": its own text, else its type name.
template <class T>
std::string DisplayText(const T* object) {
  if (object == nullptr) return "<nil>";
  if (const auto* stringer = dynamic_cast<const Stringer*>(object)) return stringer->String();
  return TypeName(typeid(*object));
}

}  // namespace tarvix::auth
