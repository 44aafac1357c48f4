#include "base/liquid/value.h"

namespace tarvix::liquid {

const Value* Value::Find(std::string_view key) const {
  if (kind() != Kind::kMap) return nullptr;
  const Map& m = AsMap();
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

bool operator==(const Value& a, const Value& b) {
  if (a.IsNumber() && b.IsNumber()) {
    if (a.kind() == Value::Kind::kInt && b.kind() == Value::Kind::kInt) return a.AsInt() == b.AsInt();
    return a.AsNumber() == b.AsNumber();
  }
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::kNil:
      return true;
    case Value::Kind::kBool:
      return a.AsBool() == b.AsBool();
    case Value::Kind::kString:
      return a.AsString() == b.AsString();
    case Value::Kind::kList:
      return a.AsList() == b.AsList();
    case Value::Kind::kMap:
      return a.AsMap() == b.AsMap();
    default:
      return false;  // numbers are handled above
  }
}

std::string_view Value::KindName() const {
  switch (kind()) {
    case Kind::kNil:
      return "nil";
    case Kind::kBool:
      return "boolean";
    case Kind::kInt:
    case Kind::kFloat:
      return "number";
    case Kind::kString:
      return "string";
    case Kind::kList:
      return "list";
    case Kind::kMap:
      return "map";
  }
  return "value";
}

}  // namespace tarvix::liquid
