/*
 * Builds list and map values for templates and reads values back as data, as a truth value or as
 * text. A Value holds a kind and a separate slot for each sort of payload; the accessors test the
 * slot, not the kind, so asking for the wrong type gives an empty result, not an error. Lists and
 * maps sit behind shared pointers to const data, so copies of a Value share them. Printing
 * recurses through nested items.
 */
#include "base/template/value.h"

namespace tarvix::tmpl {

namespace {
// The accessors return references, so their fallbacks need static storage; a local empty value
// would dangle.
const std::string kEmpty;
const Value::List kEmptyList;
const Value::Map kEmptyMap;
const Value kNil;
}  // namespace

Value Value::FromList(List items) {
  Value v;
  v.kind_ = Kind::kList;
  v.list_ = std::make_shared<const List>(std::move(items));
  return v;
}

Value Value::FromMap(Map entries, Value zero) {
  Value v;
  v.kind_ = Kind::kMap;
  // MapData is defined inside Value, where Value is still incomplete, so zero has to be held
  // through a pointer.
  v.map_ = std::make_shared<const MapData>(MapData{std::move(entries), std::make_shared<Value>(std::move(zero))});
  return v;
}

Value Value::FromMap(Map entries) { return FromMap(std::move(entries), Value()); }

const std::string& Value::AsString() const { return str_ ? *str_ : kEmpty; }
const Value::List& Value::AsList() const { return list_ ? *list_ : kEmptyList; }
const Value::Map& Value::AsMap() const { return map_ ? map_->entries : kEmptyMap; }
const Value& Value::MapZero() const { return map_ && map_->zero ? *map_->zero : kNil; }

bool Value::Truth() const {
  switch (kind_) {
    case Kind::kNil:
      return false;
    case Kind::kBool:
    case Kind::kInt:
      return int_ != 0;
    case Kind::kString:
      return !AsString().empty();
    case Kind::kList:
      return !AsList().empty();
    case Kind::kMap:
      return !AsMap().empty();
    case Kind::kObject:
      return obj_ != nullptr;
  }
  return false;
}

std::string Value::Print() const {
  switch (kind_) {
    case Kind::kNil:
      return "<no value>";
    case Kind::kBool:
      return int_ != 0 ? "true" : "false";
    case Kind::kInt:
      return std::to_string(int_);
    case Kind::kString:
      return AsString();
    case Kind::kList: {
      std::string out = "[";
      bool first = true;
      // Items are not quoted: a list of "a b" and "c" prints [a b c], the same as three items.
      for (const Value& item : AsList()) {
        if (!first) out += ' ';
        first = false;
        out += item.Print();
      }
      return out + "]";
    }
    case Kind::kMap: {
      std::string out = "map[";
      bool first = true;
      // The map iterates in key order, so the output does not depend on insertion: b=1, a=2 prints
      // map[a:2 b:1].
      for (const auto& [key, item] : AsMap()) {
        if (!first) out += ' ';
        first = false;
        out += key + ":" + item.Print();
      }
      return out + "]";
    }
    case Kind::kObject:
      return obj_ ? obj_->Print() : "<nil>";
  }
  return "";
}

std::string Value::TypeName() const {
  switch (kind_) {
    case Kind::kNil:
      return "nil";
    case Kind::kBool:
      return "bool";
    case Kind::kInt:
      return "int";
    case Kind::kString:
      return "string";
    case Kind::kList:
      return "list";
    case Kind::kMap:
      return "map";
    case Kind::kObject:
      return obj_ ? obj_->TypeName() : "nil";
  }
  return "";
}

}  // namespace tarvix::tmpl
