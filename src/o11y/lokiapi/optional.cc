#include "o11y/lokiapi/optional.h"

namespace tarvix::lokiapi {

void OptBool::Encode(JsonWriter& w) const {
  if (Set) w.Bool(Value);
}
errors::Error OptBool::Decode(JsonReader& r) {
  Set = true;
  return r.Bool(Value);
}

void OptInt::Encode(JsonWriter& w) const {
  if (Set) w.Int(Value);
}
errors::Error OptInt::Decode(JsonReader& r) {
  Set = true;
  return r.Int64(Value);
}

void OptUint64::Encode(JsonWriter& w) const {
  if (Set) w.UInt(Value);
}
errors::Error OptUint64::Decode(JsonReader& r) {
  Set = true;
  return r.UInt64(Value);
}

void OptFloat64::Encode(JsonWriter& w) const {
  if (Set) w.Float64(Value);
}
errors::Error OptFloat64::Decode(JsonReader& r) {
  Set = true;
  return r.Float64(Value);
}

void OptNilStringArray::Reset() {
  Value.reset();
  Set = false;
  Null = false;
}

void OptNilStringArray::SetTo(std::vector<std::string> v) {
  Value = std::move(v);
  Set = true;
  Null = false;
}

void OptNilStringArray::SetToNull() {
  Value.reset();
  Set = true;
  Null = true;
}

std::pair<std::vector<std::string>, bool> OptNilStringArray::Get() const {
  if (!Set || Null) return {{}, false};
  return {Value.value_or(std::vector<std::string>()), true};
}

std::vector<std::string> OptNilStringArray::Or(std::vector<std::string> fallback) const {
  if (!Set || Null) return fallback;
  return Value.value_or(std::vector<std::string>());
}

void OptNilStringArray::Encode(JsonWriter& w) const {
  if (!Set) return;
  if (Null) {
    w.Null();
    return;
  }
  w.ArrStart();
  if (Value) {
    for (const std::string& s : *Value) w.Str(s);
  }
  w.ArrEnd();
}

errors::Error OptNilStringArray::Decode(JsonReader& r) {
  if (r.Next() == JsonKind::Null) {
    SetToNull();
    return r.Null();
  }
  Set = true;
  Null = false;
  Value.emplace();
  return r.Arr([&](JsonReader& r) -> errors::Error {
    std::string s;
    if (errors::Error err = r.Str(s)) return err;
    Value->push_back(std::move(s));
    return errors::Error();
  });
}

}  // namespace tarvix::lokiapi
