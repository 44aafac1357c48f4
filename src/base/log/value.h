// The values of structured log attributes. A value is a small tagged union;
// a type that knows how it should appear in logs (typically with secrets
// hidden) implements LogValuer, and handlers ask it for its value only when
// a record is actually written.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/errors/errors.h"
#include "base/text/rfc3339.h"

namespace tarvix::log {

struct Attr;
class LogValuer;

class Value {
 public:
  // The order of the alternatives of the storage below.
  enum class Kind {
    kEmpty,  // no value; written as <nil>
    kString,
    kInt64,
    kUint64,
    kFloat64,
    kBool,
    kDuration,
    kTime,
    kError,
    kGroup,
    kLogValuer,
  };

  Value() = default;

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  const std::string& str() const { return std::get<1>(v_); }
  int64_t int64() const { return std::get<2>(v_); }
  uint64_t uint64() const { return std::get<3>(v_); }
  double float64() const { return std::get<4>(v_); }
  bool boolean() const { return std::get<5>(v_); }
  std::chrono::nanoseconds duration() const { return std::get<6>(v_); }
  text::TimePoint time() const { return std::get<7>(v_); }
  const Error& error() const { return std::get<8>(v_); }
  const std::vector<Attr>& group() const;
  const LogValuer& log_valuer() const { return *std::get<10>(v_); }

  // The value with every LogValuer replaced by the value it gives (a chain
  // is followed for at most 100 steps, then an error value stands in).
  Value Resolve() const;

 private:
  friend Value StringValue(std::string);
  friend Value IntValue(int64_t);
  friend Value Uint64Value(uint64_t);
  friend Value Float64Value(double);
  friend Value BoolValue(bool);
  friend Value DurationValue(std::chrono::nanoseconds);
  friend Value TimeValue(text::TimePoint);
  friend Value ErrorValue(Error);
  friend Value GroupValue(std::vector<Attr>);
  friend Value AnyValue(std::shared_ptr<const LogValuer>);

  using Storage = std::variant<std::monostate, std::string, int64_t, uint64_t, double, bool, std::chrono::nanoseconds,
                               text::TimePoint, Error, std::shared_ptr<const std::vector<Attr>>,
                               std::shared_ptr<const LogValuer>>;
  template <size_t I, class T>
  static Value make(T&& v) {
    Value out;
    out.v_.template emplace<I>(std::forward<T>(v));
    return out;
  }

  Storage v_;
};

class LogValuer {
 public:
  virtual ~LogValuer() = default;
  // How the object appears in logs; called only when a record is written.
  virtual Value LogValue() const = 0;
};

struct Attr {
  // The code's own name for the value (a literal, or one made of literals),
  // never a text from elsewhere: that belongs in the value.
  std::string key;
  Value value;
};

Value StringValue(std::string v);
Value IntValue(int64_t v);
Value Uint64Value(uint64_t v);
Value Float64Value(double v);
Value BoolValue(bool v);
Value DurationValue(std::chrono::nanoseconds v);
Value TimeValue(text::TimePoint v);
// A nil error is written as <nil>.
Value ErrorValue(Error v);
// Attributes written as "<key>.<member>=..."; an empty group is left out.
Value GroupValue(std::vector<Attr> attrs);
// Resolved through LogValue() when written; a null pointer is an empty value.
Value AnyValue(std::shared_ptr<const LogValuer> v);

// Attribute builders.
Attr String(std::string key, std::string value);
Attr Int(std::string key, int64_t value);
Attr Uint64(std::string key, uint64_t value);
Attr Float64(std::string key, double value);
Attr Bool(std::string key, bool value);
Attr Duration(std::string key, std::chrono::nanoseconds value);
Attr Time(std::string key, text::TimePoint value);
// The attribute "error" (or key) holding the error's message.
Attr Err(Error err);
Attr Err(std::string key, Error err);
Attr Group(std::string key, std::vector<Attr> attrs);
// Lazy: LogValue() runs only when a handler writes the record.
Attr Any(std::string key, std::shared_ptr<const LogValuer> value);
// Eager: LogValue() runs now, for objects that do not outlive the call.
Attr Any(std::string key, const LogValuer& value);

}  // namespace tarvix::log
