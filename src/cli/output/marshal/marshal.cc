/*
 * Encodes a message to JSON, YAML, one-line text or a generic JSON value. Except for text, the
 * result comes from EncodeMessage or EncodeField sending events to a sink: a writer that appends
 * to a string, or PlainValueBuilder, which grows a tree. An encoding error is returned in place of
 * the partial result. The marshalJSON and marshalYAML overloads with a bool just pack it into
 * ProtoJSONOptions.
 */
#include "cli/output/marshal/marshal.h"

#include <google/protobuf/message.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/output/marshal/json_writer.h"
#include "cli/output/marshal/proto_json.h"
#include "cli/output/marshal/proto_text.h"
#include "cli/output/marshal/yaml_writer.h"

namespace tarvix::marshal {
namespace {

// Builds a generic JSON value from events.
class PlainValueBuilder : public JSONSink {
 public:
  // Place returns the container at its final address in the tree, and that address stays on open_
  // until the matching end event.
  void BeginObject() override { open_.push_back(&Place(nlohmann::json::object())); }
  void Key(std::string_view key) override { key_ = key; }
  void EndObject() override { open_.pop_back(); }
  void BeginArray() override { open_.push_back(&Place(nlohmann::json::array())); }
  void EndArray() override { open_.pop_back(); }
  void Null() override { Place(nullptr); }
  void Bool(bool value) override { Place(value); }
  void String(std::string_view value) override { Place(std::string(value)); }

  // Integers stay integers; other numbers become doubles.
  void Number(std::string_view literal) override {
    const char* first = literal.data();
    const char* last = first + literal.size();
    // Without a point or exponent, int64 is tried first, then uint64: 18446744073709551615
    // overflows the first and fits the second. An integer too large for both goes on to the double
    // below.
    if (literal.find_first_of(".eE") == std::string_view::npos) {
      int64_t i;
      if (auto r = std::from_chars(first, last, i); r.ec == std::errc() && r.ptr == last) {
        Place(i);
        return;
      }
      uint64_t u;
      if (auto r = std::from_chars(first, last, u); r.ec == std::errc() && r.ptr == last) {
        Place(u);
        return;
      }
    }
    double d = 0;
    std::from_chars(first, last, d);
    Place(d);
  }

  nlohmann::json Take() { return std::move(root_); }

 private:
  nlohmann::json& Place(nlohmann::json value) {
    if (open_.empty()) {
      // With no container open the value is the root, as when FieldToPlainValue encodes a scalar
      // field.
      root_ = std::move(value);
      return root_;
    }
    // Values go to the innermost container only, so a parent array cannot grow, and move its
    // elements, while a child's pointer is on the stack.
    nlohmann::json& parent = *open_.back();
    // key_ is used here at once, so keys inside a nested object may overwrite it.
    if (parent.is_object()) return parent[key_] = std::move(value);
    parent.push_back(std::move(value));
    return parent.back();
  }

  nlohmann::json root_;
  std::vector<nlohmann::json*> open_;
  std::string key_;
};

// Room for the text of a message, so that a large output is not copied
// again and again as it grows: JSON and YAML take three to four times the
// wire size of typical resources. Untouched reserved pages cost nothing.
size_t TextCapacity(const google::protobuf::Message& message) {
  // 1000 wire bytes reserve 4064; the 64 leaves room for a message of size 0.
  return message.ByteSizeLong() * 4 + 64;
}

}  // namespace

Result<std::string> marshalJSON(const google::protobuf::Message& message, bool emitUnpopulated,
                                bool /*multiline*/) {
  // The options argument selects the other overload, so this does not call itself.
  return marshalJSON(message, ProtoJSONOptions{.emitUnpopulated = emitUnpopulated});
}

Result<std::string> marshalYAML(const google::protobuf::Message& message, bool emitUnpopulated) {
  return marshalYAML(message, ProtoJSONOptions{.emitUnpopulated = emitUnpopulated});
}

Result<std::string> marshalJSON(const google::protobuf::Message& message, const ProtoJSONOptions& options) {
  std::string out;
  out.reserve(TextCapacity(message));
  JSONWriter writer(out, JSONStyle{});
  TARVIX_RETURN_IF_ERROR(EncodeMessage(message, options, writer));
  return out;
}

Result<std::string> marshalYAML(const google::protobuf::Message& message, const ProtoJSONOptions& options) {
  std::string out;
  out.reserve(TextCapacity(message));
  YAMLWriter writer(out, 2);
  TARVIX_RETURN_IF_ERROR(EncodeMessage(message, options, writer));
  return out;
}

Result<std::string> marshalText(const google::protobuf::Message& message) {
  return MessageToText(message);
}

Result<nlohmann::json> MessageToPlainValue(const google::protobuf::Message& message,
                                           bool emitUnpopulated) {
  PlainValueBuilder builder;
  TARVIX_RETURN_IF_ERROR(
      EncodeMessage(message, ProtoJSONOptions{.emitUnpopulated = emitUnpopulated}, builder));
  return builder.Take();
}

Result<nlohmann::json> FieldToPlainValue(const google::protobuf::Message& message,
                                         const google::protobuf::FieldDescriptor* field, int index,
                                         bool emitUnpopulated) {
  // One builder serves one encoding, since Take moves the tree out of it.
  PlainValueBuilder builder;
  TARVIX_RETURN_IF_ERROR(
      EncodeField(message, field, index, ProtoJSONOptions{.emitUnpopulated = emitUnpopulated}, builder));
  return builder.Take();
}

}  // namespace tarvix::marshal
