// What the log API's JSON types share: MarshalJSON/UnmarshalJSON over
// Encode/Decode, fields with a getter and a setter, and the reading of an
// object type (members by key, unknown keys skipped, contexts, the check of
// required members).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/errors/errors.h"
#include "o11y/lokiapi/json_reader.h"
#include "o11y/lokiapi/json_writer.h"

namespace tarvix::lokiapi {

// The byte buffer forms of a type with Encode(JsonWriter&) and
// Decode(JsonReader&). Nothing after the value is checked by UnmarshalJSON:
// the response decoders do that.
template <class T>
std::string MarshalJSONOf(const T& v) {
  JsonWriter w;
  v.Encode(w);
  return w.Take();
}
template <class T>
errors::Error UnmarshalJSONOf(T& v, std::string_view data) {
  JsonReader r(data);
  return v.Decode(r);
}

// Declares MarshalJSON and UnmarshalJSON in a type with Encode and Decode
// (a macro rather than a base class, so the types stay plain aggregates).
#define LOKIAPI_JSON_METHODS                                                                \
  std::string MarshalJSON() const { return ::tarvix::lokiapi::MarshalJSONOf(*this); }      \
  ::tarvix::errors::Error UnmarshalJSON(std::string_view data) {                             \
    return ::tarvix::lokiapi::UnmarshalJSONOf(*this, data);                                 \
  }

// A public field with its getter and setter.
#define LOKIAPI_FIELD(Type, Name)                            \
  Type Name{};                                               \
  const Type& Get##Name() const { return Name; }             \
  void Set##Name(Type value) { Name = std::move(value); }

// The member context: "decode field \"key\"".
errors::Error FieldContext(const errors::Error& cause, std::string_view key);

// The required-member check: one "field required" error per key whose bit
// is in required but not in seen, in bit order; nil when none is missing.
errors::Error MissingFields(uint8_t seen, uint8_t required, std::initializer_list<std::string_view> keys);

// Reads one object of a record type named type_name whose members are keys
// (bit i for keys[i]). on_member(reader, i) reads the value of member i;
// its failure gets the member context. Unknown keys are skipped. A failure
// inside the object gets the context "decode <type_name>"; missing required
// members give a validation error without that context.
template <class F>
errors::Error DecodeRecord(JsonReader& r, std::string_view type_name, std::initializer_list<std::string_view> keys,
                           uint8_t required, F&& on_member) {
  uint8_t seen = 0;
  errors::Error err = r.Obj([&](JsonReader& r, std::string_view key) -> errors::Error {
    size_t i = 0;
    for (std::string_view k : keys) {
      if (k == key) {
        seen |= static_cast<uint8_t>(1u << i);
        return FieldContext(on_member(r, i), k);
      }
      ++i;
    }
    return r.Skip();
  });
  if (err) return errors::Wrap(err, std::string("decode ") + std::string(type_name));
  return MissingFields(seen, required, keys);
}

// The tuple rule: exactly two elements, read by first(reader) and
// second(reader); "expected 2 elements, got %d" otherwise.
template <class F1, class F2>
errors::Error DecodeTuple(JsonReader& r, F1&& first, F2&& second) {
  int n = 0;
  errors::Error err = r.Arr([&](JsonReader& r) -> errors::Error {
    ++n;
    if (n == 1) return first(r);
    if (n == 2) return second(r);
    return errors::New("expected 2 elements, got " + std::to_string(n));
  });
  if (err) return err;
  if (n != 2) return errors::New("expected 2 elements, got " + std::to_string(n));
  return errors::Error();
}

}  // namespace tarvix::lokiapi

namespace tarvix::lokiapi {

// A map of strings read from an object whose members are all strings
// (LabelSet, MapsDataItem). Decode adds to what is there; a value that is
// not a string fails in the member context, everything in "decode <Name>".
template <const char* Name>
struct StringMap : std::map<std::string, std::string> {
  LOKIAPI_JSON_METHODS
  void Encode(JsonWriter& w) const {
    w.ObjStart();
    for (const auto& [k, v] : *this) {
      w.FieldStart(k);
      w.Str(v);
    }
    w.ObjEnd();
  }
  errors::Error Decode(JsonReader& r) {
    errors::Error err = r.Obj([&](JsonReader& r, std::string_view key) -> errors::Error {
      std::string value;
      if (errors::Error err = r.Str(value)) return FieldContext(err, key);
      this->insert_or_assign(std::string(key), std::move(value));
      return errors::Error();
    });
    return errors::Wrap(err, std::string("decode ") + Name);
  }
};

// A string with a JSON form of its own (Bucket, Workspace, Error): a failure
// to read it comes in the context "alias".
template <const char* Name>
struct StringAlias : std::string {
  LOKIAPI_JSON_METHODS
  using std::string::string;
  StringAlias() = default;
  StringAlias(std::string s) : std::string(std::move(s)) {}

  void Encode(JsonWriter& w) const { w.Str(*this); }
  errors::Error Decode(JsonReader& r) { return errors::Wrap(r.Str(*this), "alias"); }
};

}  // namespace tarvix::lokiapi
