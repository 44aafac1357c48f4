/*
 * Writes, reads and checks the answer to a query. Decoding runs from QueryResponse to
 * QueryResponseData, which finds the result kind and hands the same object to one QueryResult
 * variant, which in turn reads its list or point and the statistics. Encode walks the same tree
 * the other way. Validate is a separate pass that the Decode methods here do not run, so a caller
 * wanting the checks calls it after decoding or before encoding. The template bodies live here and
 * are instantiated explicitly for the types in use.
 */
#include "o11y/lokiapi/query_types.h"

#include <fmt/format.h>

#include <charconv>

#include "o11y/lokiapi/quote.h"
#include "o11y/lokiapi/validate.h"

namespace tarvix::lokiapi {
namespace {

// Each element's check, failures named "[i]"; nil when all pass.
template <class T>
errors::Error validateElements(const std::vector<T>& items) {
  // The loop does not stop at a failure, so each bad element is recorded under its zero-based
  // index: if the second and fourth fail, the names are "[1]" and "[3]".
  FieldErrors f;
  for (size_t i = 0; i < items.size(); ++i) f.Add(fmt::format("[{}]", i), items[i].Validate());
  return f.Result();
}

// Only nullopt is refused. An empty list passes, since the loop then adds no failure.
template <class List>
errors::Error validateRequiredList(const List& list) {
  if (!list.has_value()) return NilIsInvalid();
  return validateElements(*list);
}

void encodeLabelSetMember(JsonWriter& w, std::string_view key, const OptLabelSet& labels) {
  // Must come before FieldStart: Encode of an unset wrapper writes nothing, which would leave a
  // key without a value.
  if (!labels.Set) return;
  w.FieldStart(key);
  labels.Encode(w);
}

}  // namespace

// LogEntry

void LogEntry::Encode(JsonWriter& w) const {
  // The largest uint64_t, 18446744073709551615, has 20 digits, so to_chars always fits here and
  // its error code can go unread. It adds no terminating zero, hence the length taken from the end
  // pointer.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, T).ptr;
  w.ArrStart();
  // The time goes out as a string because present-day nanosecond counts exceed 2^53, beyond which
  // readers that hold JSON numbers as doubles lose digits.
  w.Str(std::string_view(digits, end - digits));
  w.Str(V);
  w.ArrEnd();
}

errors::Error LogEntry::Decode(JsonReader& r) {
  return DecodeTuple(
      r,
      [&](JsonReader& r) -> errors::Error {
        std::string text;
        if (errors::Error err = r.Str(text)) return err;
        return JsonReader::ParseUInt64(text, T);
      },
      [&](JsonReader& r) { return r.Str(V); });
}

// FPoint

void FPoint::Encode(JsonWriter& w) const {
  w.ArrStart();
  w.Float64(T);
  w.Str(V);
  w.ArrEnd();
}

errors::Error FPoint::Decode(JsonReader& r) {
  return DecodeTuple(
      r, [&](JsonReader& r) { return r.Float64(T); }, [&](JsonReader& r) { return r.Str(V); });
}

errors::Error FPoint::Validate() const {
  FieldErrors f;
  // V is kept as text and not inspected, so a caller that needs a number has to parse it and
  // handle failure.
  f.Add("T", ValidateFloat(T));
  return f.Result();
}

// Stream

void Stream::Encode(JsonWriter& w) const {
  w.ObjStart();
  encodeLabelSetMember(w, "stream", Stream);
  // Written even when Values is null, as "[]", because Decode requires this member.
  w.FieldStart("values");
  w.ArrStart();
  if (Values) {
    for (const LogEntry& e : *Values) e.Encode(w);
  }
  w.ArrEnd();
  w.ObjEnd();
}

errors::Error Stream::Decode(JsonReader& r) {
  // Bit i of the mask marks name i as required: 0b10 demands "values" and lets "stream" be absent.
  // The callback gets the same index, so names, mask and branches must change together.
  return DecodeRecord(r, "Stream", {"stream", "values"}, 0b10, [&](JsonReader& r, size_t i) -> errors::Error {
    if (i == 0) return Stream.Decode(r);
    // Clears entries from an earlier read and makes "[]" a present list, which Validate accepts,
    // as opposed to a missing one.
    Values.emplace();
    return r.Arr([&](JsonReader& r) { return Values->emplace_back().Decode(r); });
  });
}

errors::Error Stream::Validate() const {
  FieldErrors f;
  if (!Values) f.Add("values", NilIsInvalid());
  return f.Result();
}

// Series

void Series::Encode(JsonWriter& w) const {
  w.ObjStart();
  encodeLabelSetMember(w, "metric", Metric);
  // Unlike in Stream, the member is optional: null leaves the key out, while an empty list is
  // written as "[]".
  if (Values) {
    w.FieldStart("values");
    w.ArrStart();
    for (const FPoint& p : *Values) p.Encode(w);
    w.ArrEnd();
  }
  w.ObjEnd();
}

errors::Error Series::Decode(JsonReader& r) {
  return DecodeRecord(r, "Series", {"metric", "values"}, 0, [&](JsonReader& r, size_t i) -> errors::Error {
    if (i == 0) return Metric.Decode(r);
    Values.emplace();
    return r.Arr([&](JsonReader& r) { return Values->emplace_back().Decode(r); });
  });
}

errors::Error Series::Validate() const {
  FieldErrors f;
  // An absent list is valid here; only the points of a present one are checked.
  if (Values) f.Add("values", validateElements(*Values));
  return f.Result();
}

// Sample

void Sample::Encode(JsonWriter& w) const {
  w.ObjStart();
  encodeLabelSetMember(w, "metric", Metric);
  w.FieldStart("value");
  Value.Encode(w);
  w.ObjEnd();
}

errors::Error Sample::Decode(JsonReader& r) {
  return DecodeRecord(r, "Sample", {"metric", "value"}, 0b10, [&](JsonReader& r, size_t i) -> errors::Error {
    if (i == 0) return Metric.Decode(r);
    return Value.Decode(r);
  });
}

errors::Error Sample::Validate() const {
  FieldErrors f;
  f.Add("value", Value.Validate());
  return f.Result();
}

// StatsSummary

void StatsSummary::Encode(JsonWriter& w) const {
  w.ObjStart();
  // A generic lambda, because the members are a mix of OptInt and OptFloat64.
  auto member = [&](std::string_view key, const auto& opt) {
    if (!opt.Set) return;
    w.FieldStart(key);
    opt.Encode(w);
  };
  member("bytesProcessedPerSecond", BytesProcessedPerSecond);
  member("execTime", ExecTime);
  member("linesProcessedPerSecond", LinesProcessedPerSecond);
  member("queueTime", QueueTime);
  member("totalBytesProcessed", TotalBytesProcessed);
  member("totalLinesProcessed", TotalLinesProcessed);
  w.ObjEnd();
}

errors::Error StatsSummary::Decode(JsonReader& r) {
  return DecodeRecord(r, "StatsSummary",
                      {"bytesProcessedPerSecond", "execTime", "linesProcessedPerSecond", "queueTime",
                       "totalBytesProcessed", "totalLinesProcessed"},
                      0, [&](JsonReader& r, size_t i) -> errors::Error {
                        // The case numbers are positions in the name list above, with default
                        // standing for index 5; a new name needs its own case. Reset comes first
                        // because the scalar Decode sets Set before reading and does not clear the
                        // old Value.
                        switch (i) {
                          case 0: BytesProcessedPerSecond.Reset(); return BytesProcessedPerSecond.Decode(r);
                          case 1: ExecTime.Reset(); return ExecTime.Decode(r);
                          case 2: LinesProcessedPerSecond.Reset(); return LinesProcessedPerSecond.Decode(r);
                          case 3: QueueTime.Reset(); return QueueTime.Decode(r);
                          case 4: TotalBytesProcessed.Reset(); return TotalBytesProcessed.Decode(r);
                          default: TotalLinesProcessed.Reset(); return TotalLinesProcessed.Decode(r);
                        }
                      });
}

errors::Error StatsSummary::Validate() const {
  FieldErrors f;
  // Only the floating-point members need a check, and an unset one is skipped.
  if (ExecTime.Set) f.Add("execTime", ValidateFloat(ExecTime.Value));
  if (QueueTime.Set) f.Add("queueTime", ValidateFloat(QueueTime.Value));
  return f.Result();
}

// Stats

void Stats::Encode(JsonWriter& w) const {
  w.ObjStart();
  if (Summary.Set) {
    w.FieldStart("summary");
    Summary.Encode(w);
  }
  w.ObjEnd();
}

errors::Error Stats::Decode(JsonReader& r) {
  return DecodeRecord(r, "Stats", {"summary"}, 0, [&](JsonReader& r, size_t) { return Summary.Decode(r); });
}

errors::Error Stats::Validate() const {
  FieldErrors f;
  if (Summary.Set) f.Add("summary", Summary.Value.Validate());
  return f.Result();
}

// Named lists

template <class T>
void NamedList<T>::Encode(JsonWriter& w) const {
  w.ArrStart();
  if (this->has_value()) {
    for (const T& item : **this) {
      // Has to be if constexpr: std::string has no Encode, so the other branch must be discarded
      // at compile time.
      if constexpr (std::is_same_v<T, std::string>) {
        w.Str(item);
      } else {
        item.Encode(w);
      }
    }
  }
  w.ArrEnd();
}

template <class T>
errors::Error NamedList<T>::Decode(JsonReader& r) {
  // Elements gather in a local list, so when one fails the list held before stays untouched.
  std::vector<T> items;
  errors::Error err = r.Arr([&](JsonReader& r) -> errors::Error {
    if constexpr (std::is_same_v<T, std::string>) {
      return r.Str(items.emplace_back());
    } else {
      return items.emplace_back().Decode(r);
    }
  });
  if (err) return errors::Wrap(err, "alias");
  this->emplace(std::move(items));
  return errors::Error();
}

// A new element type needs a line here, or code using its Encode or Decode will not link.
template struct NamedList<lokiapi::Stream>;
template struct NamedList<Series>;
template struct NamedList<Sample>;
template struct NamedList<std::string>;

errors::Error Streams::Validate() const { return validateRequiredList(*this); }
errors::Error Matrix::Validate() const { return validateRequiredList(*this); }
errors::Error Vector::Validate() const { return validateRequiredList(*this); }

// The four result kinds

template <class R, const char* Name>
void QueryResult<R, Name>::encodeFields(JsonWriter& w) const {
  // Writes no braces, so that QueryResponseData can put "resultType" in front within the same
  // object.
  w.FieldStart("result");
  Result.Encode(w);
  if (Stats.Set) {
    w.FieldStart("stats");
    Stats.Encode(w);
  }
}

template <class R, const char* Name>
void QueryResult<R, Name>::Encode(JsonWriter& w) const {
  w.ObjStart();
  encodeFields(w);
  w.ObjEnd();
}

template <class R, const char* Name>
errors::Error QueryResult<R, Name>::Decode(JsonReader& r) {
  // Only "result" is required. When called from QueryResponseData::Decode, the object also holds
  // "resultType", which is not listed, so this relies on DecodeRecord passing over unlisted names.
  return DecodeRecord(r, Name, {"result", "stats"}, 0b01, [&](JsonReader& r, size_t i) -> errors::Error {
    if (i == 0) return Result.Decode(r);
    return Stats.Decode(r);
  });
}

template <class R, const char* Name>
errors::Error QueryResult<R, Name>::Validate() const {
  FieldErrors f;
  f.Add("result", Result.Validate());
  if (Stats.Set) f.Add("stats", Stats.Value.Validate());
  return f.Result();
}

template struct QueryResult<Streams, kStreamsResultName>;
template struct QueryResult<Matrix, kMatrixResultName>;
template struct QueryResult<Vector, kVectorResultName>;
template struct QueryResult<FPoint, kScalarResultName>;

// QueryResponseData

void QueryResponseData::SetStreamsResult(lokiapi::StreamsResult v) {
  Type = "streams";
  StreamsResult = std::move(v);
}
void QueryResponseData::SetScalarResult(lokiapi::ScalarResult v) {
  Type = "scalar";
  ScalarResult = std::move(v);
}
void QueryResponseData::SetVectorResult(lokiapi::VectorResult v) {
  Type = "vector";
  VectorResult = std::move(v);
}
void QueryResponseData::SetMatrixResult(lokiapi::MatrixResult v) {
  Type = "matrix";
  MatrixResult = std::move(v);
}

void QueryResponseData::Encode(JsonWriter& w) const {
  w.ObjStart();
  // An empty or unknown Type gives "{}", which Decode will not take back, as it needs a
  // "resultType".
  if (IsStreamsResult() || IsScalarResult() || IsVectorResult() || IsMatrixResult()) {
    w.FieldStart("resultType");
    w.Str(Type);
    if (IsStreamsResult()) StreamsResult.encodeFields(w);
    if (IsScalarResult()) ScalarResult.encodeFields(w);
    if (IsVectorResult()) VectorResult.encodeFields(w);
    if (IsMatrixResult()) MatrixResult.encodeFields(w);
  }
  w.ObjEnd();
}

errors::Error QueryResponseData::Decode(JsonReader& r) {
  JsonKind kind = r.Next();
  if (kind != JsonKind::Object) return errors::New("unexpected json type " + Quote(JsonKindName(kind)));
  // Look ahead for the first "resultType", wherever it stands, then read the
  // same object again as the variant it names.
  bool found = false;
  std::string word;
  errors::Error err = r.Capture([&](JsonReader& r) {
    return r.Obj([&](JsonReader& r, std::string_view key) -> errors::Error {
      // The first "resultType" wins and later ones are skipped. For
      // {"result":[],"resultType":"matrix"} this pass skips "result", notes "matrix", and
      // MatrixResult.Decode then reads the list.
      if (found || key != "resultType") return r.Skip();
      found = true;
      if (errors::Error err = r.Str(word)) return err;
      if (word != "streams" && word != "scalar" && word != "vector" && word != "matrix") {
        return errors::New("unknown type " + word);
      }
      return errors::Error();
    });
  });
  if (err) return errors::Wrap(err, "capture");
  if (!found) return errors::New("unable to detect sum type variant");
  // Set before the variant is read, so after a failure Type already names a variant that may be
  // only partly filled.
  Type = word;
  if (word == "streams") return StreamsResult.Decode(r);
  if (word == "scalar") return ScalarResult.Decode(r);
  if (word == "vector") return VectorResult.Decode(r);
  // Needs no test: the look-ahead has rejected all words but the four, and three are handled
  // above.
  return MatrixResult.Decode(r);
}

errors::Error QueryResponseData::Validate() const {
  if (IsStreamsResult()) return StreamsResult.Validate();
  if (IsScalarResult()) return ScalarResult.Validate();
  if (IsVectorResult()) return VectorResult.Validate();
  if (IsMatrixResult()) return MatrixResult.Validate();
  // Reached also by a default-built value, whose Type is empty.
  return errors::New("invalid type " + Quote(Type));
}

// QueryResponse

void QueryResponse::Encode(JsonWriter& w) const {
  w.ObjStart();
  w.FieldStart("status");
  w.Str(Status);
  w.FieldStart("data");
  Data.Encode(w);
  if (Warnings.has_value()) {
    w.FieldStart("warnings");
    Warnings.Encode(w);
  }
  w.ObjEnd();
}

errors::Error QueryResponse::Decode(JsonReader& r) {
  // The mask requires "status" and "data", so a successful read replaces this default; it remains
  // only if decoding fails before "status" is read.
  setDefaults();
  return DecodeRecord(r, "QueryResponse", {"status", "data", "warnings"}, 0b011,
                      [&](JsonReader& r, size_t i) -> errors::Error {
                        if (i == 0) return r.Str(Status);
                        if (i == 1) return Data.Decode(r);
                        return Warnings.Decode(r);
                      });
}

errors::Error QueryResponse::Validate() const {
  FieldErrors f;
  // Status is not checked, so any word passes. Failures nest by name: a bad matrix point is
  // reported under "data", "result", the series index, "values" and the point index.
  f.Add("data", Data.Validate());
  return f.Result();
}

}  // namespace tarvix::lokiapi
