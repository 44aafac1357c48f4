// Writing a document as JSON or YAML for programs that read the CLI's help
// and input schemas: the document's own key order, two blanks of
// indentation, "<", ">" and "&" and non-ASCII text written as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/errors/errors.h"

namespace tarvix::usage {

// Takes a document as it is walked: an object is BeginObject, then Key and
// a value for each member, then EndObject; an array, its values between
// BeginArray and EndArray. The document is described once, in the calls;
// the writer chosen decides its form.
class StructuredWriter {
 public:
  virtual ~StructuredWriter() = default;
  virtual void BeginObject() = 0;
  virtual void EndObject() = 0;
  virtual void BeginArray() = 0;
  virtual void EndArray() = 0;
  virtual void Key(std::string_view key) = 0;
  virtual void String(std::string_view s) = 0;
  // A null, a boolean or a number, written as given (JSON and YAML write
  // them alike).
  virtual void Literal(std::string_view text) = 0;
  // The text written, which the writer no longer holds.
  virtual std::string Take() = 0;

  void Bool(bool b) { Literal(b ? "true" : "false"); }
  void Int(int64_t n);
  // A member of text; a member of a list of texts.
  void Field(std::string_view key, std::string_view value) {
    Key(key);
    String(value);
  }
  void Field(std::string_view key, const std::vector<std::string>& values);
};

// The writer of "json" or "yaml", which writes a document as EncodeStructured
// does (JSON as the JSON library's indented dump; see there); null for any
// other format.
std::unique_ptr<StructuredWriter> NewStructuredWriter(std::string_view format);

// Walks value into w.
void WriteValue(const nlohmann::ordered_json& value, StructuredWriter& w);

// "json": indented JSON and one line break; "yaml": one YAML document
// without start or end marker. Any other format: the error "the structured
// help does not support the <format> format".
Result<std::string> EncodeStructured(const std::string& format, const nlohmann::ordered_json& value);
// That error.
Error UnsupportedStructuredFormat(std::string_view format);

// The YAML form alone.
std::string ToYAML(const nlohmann::ordered_json& value);

}  // namespace tarvix::usage
