// The bodies that are a list of names or series and a status word: Labels,
// Values, Maps, Buckets and Workspaces.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "o11y/lokiapi/json_record.h"
#include "o11y/lokiapi/validate.h"

namespace tarvix::lokiapi {

template <class T, const char* Name>
struct DataList {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(std::optional<std::vector<T>>, Data)  // required
  LOKIAPI_FIELD(std::string, Status)                  // required; "success" by default

  void setDefaults() { Status = "success"; }

  // "data" (an empty array when null), then "status".
  void Encode(JsonWriter& w) const {
    w.ObjStart();
    encodeFields(w);
    w.ObjEnd();
  }
  void encodeFields(JsonWriter& w) const {
    w.FieldStart("data");
    w.ArrStart();
    if (Data) {
      for (const T& item : *Data) {
        if constexpr (std::is_same_v<T, std::string>) {
          w.Str(item);
        } else {
          item.Encode(w);
        }
      }
    }
    w.ArrEnd();
    w.FieldStart("status");
    w.Str(Status);
  }

  errors::Error Decode(JsonReader& r) {
    setDefaults();
    return DecodeRecord(r, Name, {"data", "status"}, 0b11, [&](JsonReader& r, size_t i) -> errors::Error {
      if (i == 1) return r.Str(Status);
      Data.emplace();
      return r.Arr([&](JsonReader& r) -> errors::Error {
        if constexpr (std::is_same_v<T, std::string>) {
          return r.Str(Data->emplace_back());
        } else {
          return Data->emplace_back().Decode(r);
        }
      });
    });
  }

  // A null Data fails with "nil is invalid value"; elements are not checked.
  errors::Error Validate() const {
    FieldErrors f;
    if (!Data) f.Add("data", NilIsInvalid());
    return f.Result();
  }
};

}  // namespace tarvix::lokiapi
