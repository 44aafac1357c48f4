/*
 * Builds the error values for object decoding: the context for one member and the combined report
 * of required members that never appeared.
 */
#include "o11y/lokiapi/json_record.h"

#include "o11y/lokiapi/quote.h"
#include "o11y/lokiapi/validate.h"

namespace tarvix::lokiapi {

errors::Error FieldContext(const errors::Error& cause, std::string_view key) {
  return errors::Wrap(cause, "decode field " + Quote(key));
}

errors::Error MissingFields(uint8_t seen, uint8_t required, std::initializer_list<std::string_view> keys) {
  FieldErrors fields;
  size_t i = 0;
  for (std::string_view k : keys) {
    uint8_t bit = static_cast<uint8_t>(1u << i++);
    // With required 0b101 and seen 0b001, only the third key is reported.
    if ((required & bit) && !(seen & bit)) fields.Add(std::string(k), errors::New("field required"));
  }
  return fields.Result();
}

}  // namespace tarvix::lokiapi
