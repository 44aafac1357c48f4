// Values of rule expressions: the CEL types the validator needs, with schema
// messages seen through reflection (never copied).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/errors/errors.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::validation::cel {

struct Value;
using List = std::vector<Value>;
using MapEntries = std::vector<std::pair<Value, Value>>;

struct Null {};
struct Bytes {
  std::string data;
};
// google.protobuf.Duration and Timestamp, as CEL has them as types of their own.
struct Duration {
  int64_t seconds = 0;
  int32_t nanos = 0;
};
struct Timestamp {
  int64_t seconds = 0;
  int32_t nanos = 0;
};
struct MessageRef {
  const google::protobuf::Message* message = nullptr;
};

struct Value {
  std::variant<Null, bool, int64_t, uint64_t, double, std::string, Bytes, std::shared_ptr<const List>,
               std::shared_ptr<const MapEntries>, MessageRef, Duration, Timestamp>
      v;

  Value() = default;
  template <class T>
  Value(T x) : v(std::move(x)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(int x) : v(static_cast<int64_t>(x)) {}

  template <class T>
  bool Is() const { return std::holds_alternative<T>(v); }
  template <class T>
  const T& As() const { return std::get<T>(v); }
};

// The CEL type name of a value ("int", "string", "list", ...), for messages.
std::string TypeName(const Value& v);

// A message as a value: well-known wrapper, duration and timestamp messages
// become their CEL values, any other message a reference to it.
Value MessageValue(const google::protobuf::Message& m);
// The value of a field of a message (a list for a repeated field, a map for a
// map field; an unset message field reads as its default instance).
Value FieldValue(const google::protobuf::Message& m, const google::protobuf::FieldDescriptor* f);
// One element of a repeated (non-map) field.
Value ElementValue(const google::protobuf::Message& m, const google::protobuf::FieldDescriptor* f, int i);
// CEL presence: a set message, oneof member or optional field; a non-empty
// list or map; a scalar that differs from its zero value.
bool HasField(const google::protobuf::Message& m, const google::protobuf::FieldDescriptor* f);

// CEL equality: numbers compare across int, uint and double; values of
// different kinds are unequal.
bool Equal(const Value& a, const Value& b);
// Ordering: -1, 0 or 1; an error for kinds that do not order or do not match.
Result<int> Compare(const Value& a, const Value& b);

// A short text form for reports, as a literal of the value.
std::string Format(const Value& v);

}  // namespace tarvix::validation::cel
