/*
 * Writes and reads the two answers that are plain pairs of strings. Both types pass their keys and
 * fields to one shared encoder and decoder, so a key must be spelled alike in Encode and Decode.
 */
#include "o11y/lokiapi/bucket_types.h"

namespace tarvix::lokiapi {
namespace {

// An object of two required strings.
void encodePair(JsonWriter& w, std::string_view k1, const std::string& v1, std::string_view k2,
                const std::string& v2) {
  w.ObjStart();
  w.FieldStart(k1);
  w.Str(v1);
  w.FieldStart(k2);
  w.Str(v2);
  w.ObjEnd();
}

errors::Error decodePair(JsonReader& r, std::string_view type, std::string_view k1, std::string& v1,
                         std::string_view k2, std::string& v2) {
  // The mask has one bit per key, so 0b11 requires both. The index follows the key list: 0 fills
  // v1, 1 fills v2.
  return DecodeRecord(r, type, {k1, k2}, 0b11, [&](JsonReader& r, size_t i) { return r.Str(i == 0 ? v1 : v2); });
}

}  // namespace

void CreateZORPCommandOK::Encode(JsonWriter& w) const {
  encodePair(w, "command", Command, "description", Description);
}

errors::Error CreateZORPCommandOK::Decode(JsonReader& r) {
  return decodePair(r, "CreateZORPCommandOK", "command", Command, "description", Description);
}

void CreateYTQueryOK::Encode(JsonWriter& w) const { encodePair(w, "query_id", QueryID, "query_url", QueryURL); }

errors::Error CreateYTQueryOK::Decode(JsonReader& r) {
  return decodePair(r, "CreateYTQueryOK", "query_id", QueryID, "query_url", QueryURL);
}

}  // namespace tarvix::lokiapi
