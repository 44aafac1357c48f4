// Optional values of the log API: a value and a flag telling an absent value
// from a present one that happens to be empty. The wrappers of body members
// also have a JSON form; those of parameters and headers have none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "o11y/lokiapi/json_record.h"
#include "o11y/lokiapi/scalars.h"

namespace tarvix::lokiapi {

template <class T>
struct Opt {
  T Value{};
  bool Set = false;

  bool IsSet() const { return Set; }
  void Reset() {
    Value = T();
    Set = false;
  }
  void SetTo(T v) {
    Value = std::move(v);
    Set = true;
  }
  // (value, true) when set, else (empty value, false).
  std::pair<T, bool> Get() const {
    if (Set) return {Value, true};
    return {T(), false};
  }
  T Or(T fallback) const { return Set ? Value : fallback; }
};

using OptString = Opt<std::string>;
using OptDirection = Opt<Direction>;
using OptPrometheusDuration = Opt<PrometheusDuration>;

void WriteJSONValue(JsonWriter& w, bool v);
void WriteJSONValue(JsonWriter& w, int64_t v);
void WriteJSONValue(JsonWriter& w, uint64_t v);
void WriteJSONValue(JsonWriter& w, double v);
errors::Error ReadJSONValue(JsonReader& r, bool& v);
errors::Error ReadJSONValue(JsonReader& r, int64_t& v);
errors::Error ReadJSONValue(JsonReader& r, uint64_t& v);
errors::Error ReadJSONValue(JsonReader& r, double& v);

// The wrapper of a JSON scalar. Encode writes nothing when unset; Decode
// marks the wrapper set, then reads the value (a JSON null is not accepted).
template <class T>
struct OptScalar : Opt<T> {
  LOKIAPI_JSON_METHODS
  void Encode(JsonWriter& w) const {
    if (this->Set) WriteJSONValue(w, this->Value);
  }
  errors::Error Decode(JsonReader& r) {
    this->Set = true;
    return ReadJSONValue(r, this->Value);
  }
};

using OptBool = OptScalar<bool>;
using OptInt = OptScalar<int64_t>;
using OptUint64 = OptScalar<uint64_t>;
using OptFloat64 = OptScalar<double>;

// A list of strings that may be absent, JSON null, or a list (maybe empty).
struct OptNilStringArray {
  LOKIAPI_JSON_METHODS
  std::optional<std::vector<std::string>> Value;
  bool Set = false;
  bool Null = false;

  bool IsSet() const { return Set; }
  bool IsNull() const { return Null; }
  void Reset();
  void SetTo(std::vector<std::string> v);
  void SetToNull();
  // Null counts as absent: (list, true) only when set and not null.
  std::pair<std::vector<std::string>, bool> Get() const;
  std::vector<std::string> Or(std::vector<std::string> fallback) const;

  // "null" when null, else the array.
  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

// The wrapper of a record type with Encode and Decode (OptStats and the like).
template <class T>
struct OptRecord : Opt<T> {
  LOKIAPI_JSON_METHODS
  void Encode(JsonWriter& w) const {
    if (this->Set) this->Value.Encode(w);
  }
  errors::Error Decode(JsonReader& r) {
    this->Set = true;
    this->Value = T();
    return this->Value.Decode(r);
  }
};

}  // namespace tarvix::lokiapi
