// Flag values that write into a field of a message through reflection, so
// one set of value kinds serves every request type of the schema.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/command/flags.h"
#include "cli/usage/flag_usage.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::engine {

// A singular scalar field (string, bytes as base64, integers, floats, bool)
// or a repeated string or int32 field (comma-separated, repeatable: the
// first use replaces, later uses append). Writes on Set only, so an
// untouched flag leaves the field unset.
std::shared_ptr<command::FlagValue> NewFieldValue(google::protobuf::Message* owner,
                                                  const google::protobuf::FieldDescriptor* field);

// Whether NewFieldValue serves the field.
bool IsBindableField(const google::protobuf::FieldDescriptor& field);

// A text flag that keeps its own value: the JSON list of a repeated message
// field. Its type reads "stringArray", which help shows as "json array",
// with the element's structure when one is set.
class JSONListValue : public command::FlagValue, public usage::JSONStructuredValue {
 public:
  std::string String() const override { return value_; }
  Error Set(std::string_view text) override {
    value_ = std::string(text);
    return nullptr;
  }
  std::string Type() const override { return "stringArray"; }
  const std::string& Value() const { return value_; }
  std::shared_ptr<const usage::Entry> JSONStructure() const override { return element_; }
  void SetElement(std::shared_ptr<const usage::Entry> element) { element_ = std::move(element); }

 private:
  std::string value_;
  std::shared_ptr<const usage::Entry> element_;
};

}  // namespace tarvix::engine
