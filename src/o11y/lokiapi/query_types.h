// The answer to a log or metric query: a status word, the result data (log
// streams, a matrix, a vector or a scalar, told by "resultType") and
// optional warnings.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "o11y/lokiapi/headers.h"
#include "o11y/lokiapi/json_record.h"
#include "o11y/lokiapi/optional.h"

namespace tarvix::lokiapi {

// The labels of a stream or series: name to value.
inline constexpr char kLabelSetName[] = "LabelSet";
using LabelSet = StringMap<kLabelSetName>;
using OptLabelSet = OptRecord<LabelSet>;

// One log line: its time in nanoseconds since the Unix epoch (a decimal
// string in JSON) and the line.
struct LogEntry {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(uint64_t, T)
  LOKIAPI_FIELD(std::string, V)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
};

// One point: its time in seconds since the Unix epoch and the value as the
// server wrote it.
struct FPoint {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(double, T)
  LOKIAPI_FIELD(std::string, V)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};

struct Stream {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(OptLabelSet, Stream)
  LOKIAPI_FIELD(std::optional<std::vector<LogEntry>>, Values)  // required

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};

struct Series {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(OptLabelSet, Metric)
  LOKIAPI_FIELD(std::optional<std::vector<FPoint>>, Values)  // optional

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};

struct Sample {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(OptLabelSet, Metric)
  LOKIAPI_FIELD(FPoint, Value)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};

struct StatsSummary {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(OptInt, BytesProcessedPerSecond)
  LOKIAPI_FIELD(OptFloat64, ExecTime)
  LOKIAPI_FIELD(OptInt, LinesProcessedPerSecond)
  LOKIAPI_FIELD(OptFloat64, QueueTime)
  LOKIAPI_FIELD(OptInt, TotalBytesProcessed)
  LOKIAPI_FIELD(OptInt, TotalLinesProcessed)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};
using OptStatsSummary = OptRecord<StatsSummary>;

struct Stats {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(OptStatsSummary, Summary)

  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};
using OptStats = OptRecord<Stats>;

// A JSON array that may be null: nullopt stands for null, which a decoded
// value never is but one built in code may be.
template <class T>
struct NamedList : std::optional<std::vector<T>> {
  LOKIAPI_JSON_METHODS
  using std::optional<std::vector<T>>::optional;
  using std::optional<std::vector<T>>::operator=;
  // An array; "[]" when null.
  void Encode(JsonWriter& w) const;
  // A fresh list replaces the old one; failures in the context "alias".
  errors::Error Decode(JsonReader& r);
};

struct Streams : NamedList<lokiapi::Stream> {
  using NamedList::NamedList;
  using NamedList::operator=;
  errors::Error Validate() const;
};
struct Matrix : NamedList<Series> {
  using NamedList::NamedList;
  using NamedList::operator=;
  errors::Error Validate() const;
};
struct Vector : NamedList<Sample> {
  using NamedList::NamedList;
  using NamedList::operator=;
  errors::Error Validate() const;
};
struct QueryResponseWarnings : NamedList<std::string> {
  using NamedList::NamedList;
  using NamedList::operator=;
};

// One kind of query result: "result" (the list, or a point for a scalar)
// and optional "stats".
template <class R, const char* Name>
struct QueryResult {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(R, Result)
  LOKIAPI_FIELD(OptStats, Stats)

  void Encode(JsonWriter& w) const;
  // The members without braces (the sum type writes its own).
  void encodeFields(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};

inline constexpr char kStreamsResultName[] = "StreamsResult";
inline constexpr char kMatrixResultName[] = "MatrixResult";
inline constexpr char kVectorResultName[] = "VectorResult";
inline constexpr char kScalarResultName[] = "ScalarResult";
using StreamsResult = QueryResult<Streams, kStreamsResultName>;
using MatrixResult = QueryResult<Matrix, kMatrixResultName>;
using VectorResult = QueryResult<Vector, kVectorResultName>;
using ScalarResult = QueryResult<FPoint, kScalarResultName>;

// "streams", "scalar", "vector" or "matrix"; empty while no variant is held.
struct QueryResponseDataType : std::string {
  using std::string::string;
  QueryResponseDataType() = default;
  QueryResponseDataType(std::string s) : std::string(std::move(s)) {}
};

// The result data: one of four kinds, chosen by the member "resultType",
// which may stand anywhere in the object. Only the variant named by Type
// has meaning.
struct QueryResponseData {
  LOKIAPI_JSON_METHODS
  QueryResponseDataType Type;
  lokiapi::StreamsResult StreamsResult;
  lokiapi::ScalarResult ScalarResult;
  lokiapi::VectorResult VectorResult;
  lokiapi::MatrixResult MatrixResult;

  bool IsStreamsResult() const { return Type == "streams"; }
  bool IsScalarResult() const { return Type == "scalar"; }
  bool IsVectorResult() const { return Type == "vector"; }
  bool IsMatrixResult() const { return Type == "matrix"; }
  // Stores the variant and names it in Type; the others stay as they are.
  void SetStreamsResult(lokiapi::StreamsResult v);
  void SetScalarResult(lokiapi::ScalarResult v);
  void SetVectorResult(lokiapi::VectorResult v);
  void SetMatrixResult(lokiapi::MatrixResult v);
  // The variant when Type names it, else nullptr.
  const lokiapi::StreamsResult* GetStreamsResult() const { return IsStreamsResult() ? &StreamsResult : nullptr; }
  const lokiapi::ScalarResult* GetScalarResult() const { return IsScalarResult() ? &ScalarResult : nullptr; }
  const lokiapi::VectorResult* GetVectorResult() const { return IsVectorResult() ? &VectorResult : nullptr; }
  const lokiapi::MatrixResult* GetMatrixResult() const { return IsMatrixResult() ? &MatrixResult : nullptr; }

  // "{}" when no variant is held.
  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};

struct QueryResponse {
  LOKIAPI_JSON_METHODS
  LOKIAPI_FIELD(std::string, Status)  // required; "success" by default
  LOKIAPI_FIELD(QueryResponseData, Data)
  LOKIAPI_FIELD(QueryResponseWarnings, Warnings)  // written only when not null

  void setDefaults() { Status = "success"; }
  void Encode(JsonWriter& w) const;
  errors::Error Decode(JsonReader& r);
  errors::Error Validate() const;
};

using QueryResponseHeaders = QueryIDResponseHeaders<QueryResponse>;

}  // namespace tarvix::lokiapi
