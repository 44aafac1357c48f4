// Values that text templates compute with: the data handed to a template,
// the results of field look-ups and of template functions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::tmpl {

class Value;

// A value with named fields, such as a command: `.Name`, `.Commands`.
class Object {
 public:
  virtual ~Object() = default;
  // The field's value; an error when the object has no such field.
  virtual Result<Value> Field(std::string_view name) const = 0;
  // For messages about the object.
  virtual std::string TypeName() const = 0;
  // How the object prints as action output.
  virtual std::string Print() const {
    std::string out(1, '{');
    out += TypeName();
    out += '}';
    return out;
  }
};

class Value {
 public:
  enum class Kind { kNil, kBool, kInt, kString, kList, kMap, kObject };
  using List = std::vector<Value>;
  using Map = std::map<std::string, Value, std::less<>>;

  Value() = default;
  Value(bool b) : kind_(Kind::kBool), int_(b ? 1 : 0) {}
  Value(int v) : kind_(Kind::kInt), int_(v) {}
  Value(int64_t v) : kind_(Kind::kInt), int_(v) {}
  Value(std::string s) : kind_(Kind::kString), str_(std::make_shared<std::string>(std::move(s))) {}
  Value(const char* s) : Value(std::string(s)) {}
  Value(std::shared_ptr<const Object> obj) : kind_(Kind::kObject), obj_(std::move(obj)) {}
  static Value FromList(List items);
  // A map whose missing keys read as zero (as a map of texts reads "").
  static Value FromMap(Map entries, Value zero);
  static Value FromMap(Map entries);

  Kind kind() const { return kind_; }
  bool IsNil() const { return kind_ == Kind::kNil; }
  bool AsBool() const { return int_ != 0; }
  int64_t AsInt() const { return int_; }
  const std::string& AsString() const;
  const List& AsList() const;
  const Map& AsMap() const;
  const Value& MapZero() const;
  const std::shared_ptr<const Object>& AsObject() const { return obj_; }

  // False, 0, nil, and empty texts, lists and maps are false.
  bool Truth() const;
  // The text an action prints for the value.
  std::string Print() const;
  // "string", "int", "bool", "list", "map", "nil" or the object's type name.
  std::string TypeName() const;

 private:
  struct MapData {
    Map entries;
    std::shared_ptr<Value> zero;
  };
  Kind kind_ = Kind::kNil;
  int64_t int_ = 0;
  std::shared_ptr<const std::string> str_;
  std::shared_ptr<const List> list_;
  std::shared_ptr<const MapData> map_;
  std::shared_ptr<const Object> obj_;
};

}  // namespace tarvix::tmpl
