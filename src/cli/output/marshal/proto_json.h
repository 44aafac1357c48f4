// The JSON mapping of protocol-buffer messages, as events for a JSONSink: both
// the JSON and the YAML output are written from them.
//
// - Field names as written in the schema (snake case), in declaration order;
//   set extensions follow as "[full.name]", ordered by name.
// - Map entries ordered by key: false before true, integers by value,
//   strings by bytes. Keys are always JSON strings.
// - Enum values by name (a number the schema does not know stays a number);
//   google.protobuf.NullValue is null.
// - 64-bit integers as strings; float and double in the shortest form that
//   reads back as the same value, NaN and infinities as "NaN", "Infinity",
//   "-Infinity"; bytes as standard base64 with padding.
// - Well-known types in their JSON forms: Timestamp as RFC 3339 in UTC with
//   0, 3, 6 or 9 fraction digits ("2024-05-01T10:00:00.500Z"); Duration as
//   seconds with 0, 3, 6 or 9 fraction digits ("1.500s", "-0.000001s");
//   wrappers as their value; Struct, Value and ListValue as plain JSON;
//   FieldMask as comma-joined lowerCamelCase paths; Empty as {}; Any as an
//   object with "@type" first, then the packed message's fields, or, when the
//   packed type has a JSON form of its own, its "value". Packed types are
//   looked up among the messages compiled into the program.
// - Unset fields are left out. With emitUnpopulated every field that is not
//   part of a oneof is written: scalars with their zero value, repeated fields
//   as [], maps as {}, and singular message fields (and proto2 scalars) as
//   null, which reads back as "not set". Unset oneof members, proto3
//   `optional` fields included, stay out, since their absence is their value.
// - Unknown fields are dropped.
// - Fields the options leave out are not written, set or not.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include "base/errors/errors.h"
#include "cli/output/marshal/json_sink.h"
#include "cli/output/marshal/node.h"

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::marshal {

struct ProtoJSONOptions {
  bool emitUnpopulated = false;
  // When set, the fields for which it holds are left out of every message,
  // as if the schema had none of them (extensions included).
  std::function<bool(const google::protobuf::FieldDescriptor&)> leaveOut = nullptr;
};

// Sends the message's JSON form to the sink. Fails on a message the mapping
// cannot express: a missing required field, a string that is not UTF-8, an
// Any whose type is unknown or whose bytes do not parse, an out-of-range
// Timestamp or Duration, a Value with no kind or a non-finite number, a
// FieldMask path that is not a field path. After a failure the sink has seen
// part of the message; its output is to be dropped.
Error EncodeMessage(const google::protobuf::Message& message, const ProtoJSONOptions& options,
                    JSONSink& sink);

// The events EncodeMessage sends for the value of one member of the message:
// the field's value (index < 0), which is null for an unset message field
// and [] or {} for an empty list or map, or one element of a repeated field.
Error EncodeField(const google::protobuf::Message& message, const google::protobuf::FieldDescriptor* field,
                  int index, const ProtoJSONOptions& options, JSONSink& sink);

// A quick verdict on EncodeMessage with the default options, for many
// messages of one type. It reads only what can make the encoding fail (text
// that must be UTF-8, the well-known types that cannot express every value,
// required fields) and passes over the fields and subtrees that hold none of
// it, which is most of a typical resource; what it cannot judge cheaply (an
// Any with contents, extensions) it leaves undecided. Yes means the encoding
// succeeds; no means it may fail, and EncodeMessage then gives the verdict
// and the error.
class EncodeCheck {
 public:
  explicit EncodeCheck(const google::protobuf::Descriptor* type);
  ~EncodeCheck();
  EncodeCheck(const EncodeCheck&) = delete;
  EncodeCheck& operator=(const EncodeCheck&) = delete;

  // False for a message of another type than the one given.
  bool SurelyEncodes(const google::protobuf::Message& message) const;

 private:
  struct Plan;
  Plan* planOf(const google::protobuf::Descriptor* type);
  bool fine(const Plan& plan, const google::protobuf::Message& message) const;

  // A plan for each type reachable from the first, made at the start.
  std::unordered_map<const google::protobuf::Descriptor*, std::unique_ptr<Plan>> plans_;
  const google::protobuf::Descriptor* type_;
  const Plan* root_;
};

// The message's JSON form as a tree.
Result<Node> MessageToNode(const google::protobuf::Message& message,
                           const ProtoJSONOptions& options = {});

}  // namespace tarvix::marshal
