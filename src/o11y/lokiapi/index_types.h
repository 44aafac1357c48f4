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

struct IndexStats : JsonMethods<IndexStats> {
  LOKIAPI_FIELD(int64_t, Streams)
  LOKIAPI_FIELD(int64_t, Chunks)
  LOKIAPI_FIELD(int64_t, Entries)
  LOKIAPI_FIELD(int64_t, Bytes)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

// A pair of integers, passed through without a unit.
struct PatternSample : JsonMethods<PatternSample> {
  LOKIAPI_FIELD(int64_t, T)
  LOKIAPI_FIELD(int64_t, V)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

struct PatternSeries : JsonMethods<PatternSeries> {
  LOKIAPI_FIELD(std::string, Pattern)
  LOKIAPI_FIELD(std::optional<std::vector<PatternSample>>, Samples)  // optional
  LOKIAPI_FIELD(std::string, Level)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

struct PatternsResponse : JsonMethods<PatternsResponse> {
  LOKIAPI_FIELD(std::string, Status)  // required; "success" by default
  LOKIAPI_FIELD(std::optional<std::vector<PatternSeries>>, Data)  // optional

  void setDefaults() { Status = "success"; }
  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

struct DetectedField : JsonMethods<DetectedField> {
  LOKIAPI_FIELD(std::string, Label)
  LOKIAPI_FIELD(std::string, Type)
  LOKIAPI_FIELD(int64_t, Cardinality)
  LOKIAPI_FIELD(OptNilStringArray, Parsers)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};

struct DetectedFieldsResponse : JsonMethods<DetectedFieldsResponse> {
  LOKIAPI_FIELD(std::optional<std::vector<DetectedField>>, Fields)  // optional
  LOKIAPI_FIELD(OptUint64, Limit)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};

struct DetectedFieldValuesResponse : JsonMethods<DetectedFieldValuesResponse> {
  LOKIAPI_FIELD(OptNilStringArray, Values)
  LOKIAPI_FIELD(OptUint64, Limit)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};

struct DetectedLabel : JsonMethods<DetectedLabel> {
  LOKIAPI_FIELD(std::string, Label)
  LOKIAPI_FIELD(int64_t, Cardinality)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

struct DetectedLabelsResponse : JsonMethods<DetectedLabelsResponse> {
  LOKIAPI_FIELD(std::optional<std::vector<DetectedLabel>>, DetectedLabels)  // optional
  LOKIAPI_FIELD(OptUint64, Limit)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

struct DrilldownLimitsResponseLimits : JsonMethods<DrilldownLimitsResponseLimits> {
  LOKIAPI_FIELD(OptBool, VolumeEnabled)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};
using OptDrilldownLimitsResponseLimits = OptRecord<DrilldownLimitsResponseLimits>;

struct DrilldownLimitsResponse : JsonMethods<DrilldownLimitsResponse> {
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
