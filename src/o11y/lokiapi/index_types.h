// The answers of the index statistics, pattern and drill-down operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "o11y/lokiapi/headers.h"
#include "o11y/lokiapi/json_record.h"
#include "o11y/lokiapi/optional.h"

namespace tarvix::lokiapi {

// Four required counters, written even when they are zero.
struct IndexStats {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(int64_t, Streams)
  LOKIAPI_FIELD(int64_t, Chunks)
  LOKIAPI_FIELD(int64_t, Entries)
  LOKIAPI_FIELD(int64_t, Bytes)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

// A pair of integers, passed through without a unit.
struct PatternSample {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(int64_t, T)
  LOKIAPI_FIELD(int64_t, V)

  void Encode(JsonWriter& w) const;
  // Reads an array, not an object: [5,7] sets T to 5 and V to 7.
  errors::Error Decode(JsonReader& r);
};

// An absent Samples and an empty one differ on output: the first writes no key, the second writes
// [].
struct PatternSeries {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(std::string, Pattern)
  LOKIAPI_FIELD(std::optional<std::vector<PatternSample>>, Samples)  // optional
  LOKIAPI_FIELD(std::string, Level)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

struct PatternsResponse {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(std::string, Status)  // required; "success" by default
  LOKIAPI_FIELD(std::optional<std::vector<PatternSeries>>, Data)  // optional

  void setDefaults() { Status = "success"; }
  void Encode(JsonWriter& w) const;
  // Sets Status to "success" before reading, so after a failed read Status may say "success"
  // although the body never did. Check the returned error first.
  errors::Error Decode(JsonReader& r);
};

// Parsers can be absent, null or a list, and its Set and Null flags tell these apart.
struct DetectedField {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(std::string, Label)
  LOKIAPI_FIELD(std::string, Type)
  LOKIAPI_FIELD(int64_t, Cardinality)
  LOKIAPI_FIELD(OptNilStringArray, Parsers)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  // Looks at Parsers only. Decode does not run it, so a caller that wants the check has to ask for
  // it.
  errors::Error Validate() const;
};

struct DetectedFieldsResponse {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(std::optional<std::vector<DetectedField>>, Fields)  // optional
  LOKIAPI_FIELD(OptUint64, Limit)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  // Checks every field through DetectedField::Validate; an absent list passes.
  errors::Error Validate() const;
};

// Values is a wrapper with a null state, whereas Fields in DetectedFieldsResponse is a plain
// optional list, for which a null in the body is a read error.
struct DetectedFieldValuesResponse {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(OptNilStringArray, Values)
  LOKIAPI_FIELD(OptUint64, Limit)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  // Reached through Validate of the ResponseHeaders record around it, which files a failure under
  // "Response".
  errors::Error Validate() const;
};

// Both members are required and always written.
struct DetectedLabel {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(std::string, Label)
  LOKIAPI_FIELD(int64_t, Cardinality)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

// DetectedLabels may be absent or empty, but a null in its place fails to decode.
struct DetectedLabelsResponse {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(std::optional<std::vector<DetectedLabel>>, DetectedLabels)  // optional
  LOKIAPI_FIELD(OptUint64, Limit)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

// Used inside an optional wrapper, so missing limits stay distinct from an empty {} object, in
// which only VolumeEnabled is unset.
struct DrilldownLimitsResponseLimits {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(OptBool, VolumeEnabled)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};
using OptDrilldownLimitsResponseLimits = OptRecord<DrilldownLimitsResponseLimits>;

// Version is the sole required member; the other two are written only when set.
struct DrilldownLimitsResponse {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(OptDrilldownLimitsResponseLimits, Limits)
  LOKIAPI_FIELD(OptBool, PatternIngesterEnabled)
  LOKIAPI_FIELD(std::string, Version)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

using IndexStatsHeaders = ResponseHeaders<IndexStats>;
using PatternsResponseHeaders = ResponseHeaders<PatternsResponse>;
using DetectedFieldsResponseHeaders = ResponseHeaders<DetectedFieldsResponse>;
using DetectedFieldValuesResponseHeaders = ResponseHeaders<DetectedFieldValuesResponse>;
using DetectedLabelsResponseHeaders = ResponseHeaders<DetectedLabelsResponse>;
using DrilldownLimitsResponseHeaders = ResponseHeaders<DrilldownLimitsResponse>;

}  // namespace tarvix::lokiapi
