/*
 * Writes the index, pattern and drill-down answers as JSON and reads them back, with one Encode
 * and Decode pair per record. Optional members go through encodeList or encodeOpt, which leave the
 * key out when there is nothing to write. The object records decode through DecodeRecord, handing
 * it their member names, a bit mask and a callback that reads the member at a given index, so
 * names, bits and callback branches must stay in the same order. Validate is a separate pass that
 * no Decode method here calls; it files failures under the JSON member names.
 */
#include "o11y/lokiapi/index_types.h"

#include <fmt/format.h>

#include "o11y/lokiapi/validate.h"

namespace tarvix::lokiapi {
namespace {

// An optional list member: written only when present.
template <class T>
void encodeList(JsonWriter& w, std::string_view key, const std::optional<std::vector<T>>& list) {
  // A present but empty list still gets its key and is written as [], which keeps it distinct from
  // an absent one.
  if (!list) return;
  w.FieldStart(key);
  w.ArrStart();
  for (const T& item : *list) item.Encode(w);
  w.ArrEnd();
}

// Only a JSON array is accepted; a null fails in Arr, which wants an opening bracket.
template <class T>
errors::Error decodeList(JsonReader& r, std::optional<std::vector<T>>& list) {
  // Emplacing first drops what the list held, so decoding into the same record again replaces the
  // items instead of appending to them. It also turns [] into a present, empty list.
  list.emplace();
  // Each item is added first and then decoded in place, so after a failure the list still ends
  // with the half-read item.
  return r.Arr([&](JsonReader& r) { return list->emplace_back().Decode(r); });
}

// Writes the key only when the wrapper is set; the form of the value is left to the wrapper's own
// Encode.
template <class O>
void encodeOpt(JsonWriter& w, std::string_view key, const O& opt) {
  if (!opt.Set) return;
  w.FieldStart(key);
  opt.Encode(w);
}

template <class O>
errors::Error decodeOpt(JsonReader& r, O& opt) {
  // Reset runs before Decode, so the wrapper starts from its reset state even when the record is
  // decoded into a second time.
  opt.Reset();
  return opt.Decode(r);
}

// A set, non-null list wrapper must hold a list.
errors::Error validateNilStringArray(const OptNilStringArray& a) {
  // An unset wrapper and an explicit null both pass.
  if (a.Set && !a.Null && !a.Value) return NilIsInvalid();
  return errors::Error();
}

}  // namespace

void IndexStats::Encode(JsonWriter& w) const {
  w.ObjStart();
  w.FieldStart("streams");
  w.Int(Streams);
  w.FieldStart("chunks");
  w.Int(Chunks);
  w.FieldStart("entries");
  w.Int(Entries);
  w.FieldStart("bytes");
  w.Int(Bytes);
  w.ObjEnd();
}

errors::Error IndexStats::Decode(JsonReader& r) {
  // The mask has one bit per name, lowest bit first, and marks the required members; Encode writes
  // all four without a condition, so all four bits are set.
  return DecodeRecord(r, "IndexStats", {"streams", "chunks", "entries", "bytes"}, 0b1111,
                      [&](JsonReader& r, size_t i) {
                        // The pointers follow the order of the names above: index 2 is "entries"
                        // and lands in Entries. Since the types are equal, reordering one list
                        // alone would swap counters without an error.
                        int64_t* fields[] = {&Streams, &Chunks, &Entries, &Bytes};
                        return r.Int64(*fields[i]);
                      });
}

// Written as a bare array, T before V: 5 and 7 give [5,7]. With no keys, position alone tells the
// two apart.
void PatternSample::Encode(JsonWriter& w) const {
  w.ArrStart();
  w.Int(T);
  w.Int(V);
  w.ArrEnd();
}

// One callback per position, in the order Encode writes them.
errors::Error PatternSample::Decode(JsonReader& r) {
  return DecodeTuple(
      r, [&](JsonReader& r) { return r.Int64(T); }, [&](JsonReader& r) { return r.Int64(V); });
}

void PatternSeries::Encode(JsonWriter& w) const {
  w.ObjStart();
  w.FieldStart("pattern");
  w.Str(Pattern);
  encodeList(w, "samples", Samples);
  w.FieldStart("level");
  w.Str(Level);
  w.ObjEnd();
}

errors::Error PatternSeries::Decode(JsonReader& r) {
  // 0b101 sets the bits of pattern (0) and level (2). Bit 1 stays clear because Encode leaves
  // samples out when the list is absent.
  return DecodeRecord(r, "PatternSeries", {"pattern", "samples", "level"}, 0b101,
                      [&](JsonReader& r, size_t i) -> errors::Error {
                        if (i == 0) return r.Str(Pattern);
                        if (i == 1) return decodeList(r, Samples);
                        // The last return takes every remaining index, so a newly added name needs
                        // its own branch above or its value would be read into Level.
                        return r.Str(Level);
                      });
}

void PatternsResponse::Encode(JsonWriter& w) const {
  w.ObjStart();
  w.FieldStart("status");
  w.Str(Status);
  encodeList(w, "data", Data);
  w.ObjEnd();
}

errors::Error PatternsResponse::Decode(JsonReader& r) {
  // The default goes in before the body is read, so that a status in the body overwrites it; set
  // afterwards, it would wipe out the value just read.
  setDefaults();
  return DecodeRecord(r, "PatternsResponse", {"status", "data"}, 0b01,
                      [&](JsonReader& r, size_t i) -> errors::Error {
                        if (i == 0) return r.Str(Status);
                        return decodeList(r, Data);
                      });
}

void DetectedField::Encode(JsonWriter& w) const {
  w.ObjStart();
  w.FieldStart("label");
  w.Str(Label);
  w.FieldStart("type");
  w.Str(Type);
  w.FieldStart("cardinality");
  w.Int(Cardinality);
  encodeOpt(w, "parsers", Parsers);
  w.ObjEnd();
}

errors::Error DetectedField::Decode(JsonReader& r) {
  // The clear top bit belongs to parsers, the one member that Encode may leave out.
  return DecodeRecord(r, "DetectedField", {"label", "type", "cardinality", "parsers"}, 0b0111,
                      [&](JsonReader& r, size_t i) -> errors::Error {
                        if (i == 0) return r.Str(Label);
                        if (i == 1) return r.Str(Type);
                        if (i == 2) return r.Int64(Cardinality);
                        return decodeOpt(r, Parsers);
                      });
}

errors::Error DetectedField::Validate() const {
  FieldErrors f;
  f.Add("parsers", validateNilStringArray(Parsers));
  return f.Result();
}

void DetectedFieldsResponse::Encode(JsonWriter& w) const {
  w.ObjStart();
  encodeList(w, "fields", Fields);
  encodeOpt(w, "limit", Limit);
  w.ObjEnd();
}

errors::Error DetectedFieldsResponse::Decode(JsonReader& r) {
  // No bit is set, as either member may be missing; with both absent Encode writes {}.
  return DecodeRecord(r, "DetectedFieldsResponse", {"fields", "limit"}, 0,
                      [&](JsonReader& r, size_t i) -> errors::Error {
                        if (i == 0) return decodeList(r, Fields);
                        return decodeOpt(r, Limit);
                      });
}

errors::Error DetectedFieldsResponse::Validate() const {
  FieldErrors f;
  // An absent list has nothing to check and must not be dereferenced.
  if (Fields) {
    FieldErrors items;
    // Item failures gather in their own collection under their position, so bad parsers in the
    // second field are filed under "parsers", within "[1]", within "fields". The loop does not
    // stop at the first failure, so later ones are reported too.
    for (size_t i = 0; i < Fields->size(); ++i) items.Add(fmt::format("[{}]", i), (*Fields)[i].Validate());
    f.Add("fields", items.Result());
  }
  return f.Result();
}

void DetectedFieldValuesResponse::Encode(JsonWriter& w) const {
  w.ObjStart();
  encodeOpt(w, "values", Values);
  encodeOpt(w, "limit", Limit);
  w.ObjEnd();
}

errors::Error DetectedFieldValuesResponse::Decode(JsonReader& r) {
  return DecodeRecord(r, "DetectedFieldValuesResponse", {"values", "limit"}, 0,
                      [&](JsonReader& r, size_t i) -> errors::Error {
                        if (i == 0) return decodeOpt(r, Values);
                        return decodeOpt(r, Limit);
                      });
}

errors::Error DetectedFieldValuesResponse::Validate() const {
  FieldErrors f;
  // Only the list wrapper has a state that can be invalid here; Limit is not checked.
  f.Add("values", validateNilStringArray(Values));
  return f.Result();
}

void DetectedLabel::Encode(JsonWriter& w) const {
  w.ObjStart();
  w.FieldStart("label");
  w.Str(Label);
  w.FieldStart("cardinality");
  w.Int(Cardinality);
  w.ObjEnd();
}

errors::Error DetectedLabel::Decode(JsonReader& r) {
  return DecodeRecord(r, "DetectedLabel", {"label", "cardinality"}, 0b11,
                      [&](JsonReader& r, size_t i) -> errors::Error {
                        if (i == 0) return r.Str(Label);
                        return r.Int64(Cardinality);
                      });
}

void DetectedLabelsResponse::Encode(JsonWriter& w) const {
  w.ObjStart();
  // The key is camel case, unlike "volume_enabled" below; it has to match the name given in Decode
  // exactly.
  encodeList(w, "detectedLabels", DetectedLabels);
  encodeOpt(w, "limit", Limit);
  w.ObjEnd();
}

errors::Error DetectedLabelsResponse::Decode(JsonReader& r) {
  return DecodeRecord(r, "DetectedLabelsResponse", {"detectedLabels", "limit"}, 0,
                      [&](JsonReader& r, size_t i) -> errors::Error {
                        if (i == 0) return decodeList(r, DetectedLabels);
                        return decodeOpt(r, Limit);
                      });
}

void DrilldownLimitsResponseLimits::Encode(JsonWriter& w) const {
  w.ObjStart();
  encodeOpt(w, "volume_enabled", VolumeEnabled);
  w.ObjEnd();
}

errors::Error DrilldownLimitsResponseLimits::Decode(JsonReader& r) {
  // With a single name there is only one member to read, so the index is ignored.
  return DecodeRecord(r, "DrilldownLimitsResponseLimits", {"volume_enabled"}, 0,
                      [&](JsonReader& r, size_t) { return decodeOpt(r, VolumeEnabled); });
}

void DrilldownLimitsResponse::Encode(JsonWriter& w) const {
  w.ObjStart();
  encodeOpt(w, "limits", Limits);
  encodeOpt(w, "pattern_ingester_enabled", PatternIngesterEnabled);
  w.FieldStart("version");
  w.Str(Version);
  w.ObjEnd();
}

errors::Error DrilldownLimitsResponse::Decode(JsonReader& r) {
  // 0b100 sets bit 2 alone: version is required although it comes last, while the two members
  // before it may be absent.
  return DecodeRecord(r, "DrilldownLimitsResponse", {"limits", "pattern_ingester_enabled", "version"}, 0b100,
                      [&](JsonReader& r, size_t i) -> errors::Error {
                        if (i == 0) return decodeOpt(r, Limits);
                        if (i == 1) return decodeOpt(r, PatternIngesterEnabled);
                        return r.Str(Version);
                      });
}

}  // namespace tarvix::lokiapi
