/*
 * The scalar overloads are what the OptScalar template calls, picked by the type of its value. The
 * OptNilStringArray methods move Value, Set and Null together, so a list is absent, null or
 * present, and the readers below rely on that.
 */
#include "o11y/lokiapi/optional.h"

namespace tarvix::lokiapi {

void WriteJSONValue(JsonWriter& w, bool v) { w.Bool(v); }
void WriteJSONValue(JsonWriter& w, int64_t v) { w.Int(v); }
void WriteJSONValue(JsonWriter& w, uint64_t v) { w.UInt(v); }
void WriteJSONValue(JsonWriter& w, double v) { w.Float64(v); }
errors::Error ReadJSONValue(JsonReader& r, bool& v) { return r.Bool(v); }
errors::Error ReadJSONValue(JsonReader& r, int64_t& v) { return r.Int64(v); }
errors::Error ReadJSONValue(JsonReader& r, uint64_t& v) { return r.UInt64(v); }
errors::Error ReadJSONValue(JsonReader& r, double& v) { return r.Float64(v); }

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
  // Null is tested as well as Set, since SetToNull leaves Set true.
  if (!Set || Null) return {{}, false};
  return {Value.value_or(std::vector<std::string>()), true};
}

std::vector<std::string> OptNilStringArray::Or(std::vector<std::string> fallback) const {
  if (!Set || Null) return fallback;
  return Value.value_or(std::vector<std::string>());
}

void OptNilStringArray::Encode(JsonWriter& w) const {
  // Nothing at all is written when unset, so a caller must test Set before writing the member's
  // name.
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
  // Starts from an empty list, so a second Decode replaces instead of appending, and "[]" gives a
  // present, empty list. After a failing element, Set stays true.
  Value.emplace();
  return r.Arr([&](JsonReader& r) -> errors::Error {
    std::string s;
    if (errors::Error err = r.Str(s)) return err;
    Value->push_back(std::move(s));
    return errors::Error();
  });
}

}  // namespace tarvix::lokiapi
