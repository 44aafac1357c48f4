// The values that templates read: a tree of maps, lists, texts, booleans and
// numbers. Lists and maps are shared and immutable, so copying a value (as
// lookups and loops do) never copies a subtree.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvix::liquid {

class Value {
 public:
  enum class Kind { kNil, kBool, kInt, kFloat, kString, kList, kMap };
  using List = std::vector<Value>;
  using Map = std::map<std::string, Value, std::less<>>;

  // Nil: what an undefined variable reads as.
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : v_(v) {}
  Value(int v) : v_(int64_t{v}) {}
  Value(int64_t v) : v_(v) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(List v) : v_(std::make_shared<const List>(std::move(v))) {}
  Value(Map v) : v_(std::make_shared<const Map>(std::move(v))) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsNil() const { return kind() == Kind::kNil; }
  bool IsNumber() const { return kind() == Kind::kInt || kind() == Kind::kFloat; }

  // Accessors for the kind held; calling one for another kind is a
  // programming error.
  bool AsBool() const { return std::get<1>(v_); }
  int64_t AsInt() const { return std::get<2>(v_); }
  double AsFloat() const { return std::get<3>(v_); }
  const std::string& AsString() const { return std::get<4>(v_); }
  const List& AsList() const { return *std::get<5>(v_); }
  const Map& AsMap() const { return *std::get<6>(v_); }
  // An int or float as a double.
  double AsNumber() const { return kind() == Kind::kInt ? static_cast<double>(AsInt()) : AsFloat(); }

  // Only nil and false are false; empty texts and zero are true.
  bool Truthy() const { return !IsNil() && !(kind() == Kind::kBool && !AsBool()); }

  // The member of a map, or nullptr (also for any other kind).
  const Value* Find(std::string_view key) const;

  // Deep equality; an int and a float compare by number, other kinds never
  // equal each other.
  friend bool operator==(const Value& a, const Value& b);

  // "nil", "boolean", "number", "string", "list" or "map", for messages.
  std::string_view KindName() const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<const List>,
               std::shared_ptr<const Map>>
      v_;
};

}  // namespace tarvix::liquid
