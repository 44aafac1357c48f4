/*
 * Builds the values and attributes of a record and unwraps LogValuers. Each factory stores its
 * value under a fixed index, and readers must use the same one, as group() does with the 9 that
 * GroupValue fills.
 */
#include "base/log/value.h"

namespace tarvix::log {

// Valid only for a group, so callers check kind() first, as appendAttr does.
const std::vector<Attr>& Value::group() const { return *std::get<9>(v_); }

Value Value::Resolve() const {
  // A LogValuer may return another LogValuer; bound the chain so that a
  // value returning itself cannot hang the logger.
  constexpr int kMaxSteps = 100;
  Value v = *this;
  for (int i = 0; i < kMaxSteps; ++i) {
    if (v.kind() != Kind::kLogValuer) return v;
    v = v.log_valuer().LogValue();
  }
  // The loop tests a value before each call, so the result of the hundredth call is tested here: a
  // chain of exactly 100 steps still resolves.
  if (v.kind() != Kind::kLogValuer) return v;
  return ErrorValue(errors::New("LogValue called too many times"));
}

Value StringValue(std::string v) { return Value::make<1>(std::move(v)); }
Value IntValue(int64_t v) { return Value::make<2>(v); }
Value Uint64Value(uint64_t v) { return Value::make<3>(v); }
Value Float64Value(double v) { return Value::make<4>(v); }
Value BoolValue(bool v) { return Value::make<5>(v); }
Value DurationValue(std::chrono::nanoseconds v) { return Value::make<6>(v); }
Value TimeValue(text::TimePoint v) { return Value::make<7>(v); }
Value ErrorValue(Error v) { return Value::make<8>(std::move(v)); }
Value GroupValue(std::vector<Attr> attrs) {
  // The list is shared and const, so copies of a group value need not copy its attributes.
  return Value::make<9>(std::make_shared<const std::vector<Attr>>(std::move(attrs)));
}
Value AnyValue(std::shared_ptr<const LogValuer> v) {
  // A null pointer becomes an empty value, written as <nil>, so Resolve never gets a null valuer
  // from here.
  if (!v) return Value();
  return Value::make<10>(std::move(v));
}

Attr String(std::string key, std::string value) { return {std::move(key), StringValue(std::move(value))}; }
Attr Int(std::string key, int64_t value) { return {std::move(key), IntValue(value)}; }
Attr Uint64(std::string key, uint64_t value) { return {std::move(key), Uint64Value(value)}; }
Attr Float64(std::string key, double value) { return {std::move(key), Float64Value(value)}; }
Attr Bool(std::string key, bool value) { return {std::move(key), BoolValue(value)}; }
Attr Duration(std::string key, std::chrono::nanoseconds value) { return {std::move(key), DurationValue(value)}; }
Attr Time(std::string key, text::TimePoint value) { return {std::move(key), TimeValue(value)}; }
Attr Err(Error err) { return {"error", ErrorValue(std::move(err))}; }
Attr Err(std::string key, Error err) { return {std::move(key), ErrorValue(std::move(err))}; }
Attr Group(std::string key, std::vector<Attr> attrs) { return {std::move(key), GroupValue(std::move(attrs))}; }
Attr Any(std::string key, std::shared_ptr<const LogValuer> value) {
  return {std::move(key), AnyValue(std::move(value))};
}
// The object is only borrowed, so LogValue runs at once, even if the record is later dropped for
// its level. The shared pointer form puts that call off.
Attr Any(std::string key, const LogValuer& value) { return {std::move(key), value.LogValue()}; }

}  // namespace tarvix::log
