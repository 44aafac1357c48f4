// A message as the document of a JSONPath template: it reads as the
// message's JSON form (MessageToPlainValue) without that tree being built,
// so a template over a list of thousands of resources visits only what it
// selects.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "base/jsonpath/document.h"

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::output {

// The message is to be checked first (EncodeMessage into a NullSink): its
// values are made when they are reached, and a value that cannot be made
// reads as null, with the failure kept.
class MessageDocument : public jsonpath::Document {
 public:
  MessageDocument(const google::protobuf::Message& message, bool emitUnpopulated);

  // The first value that could not be made; nil when none.
  const Error& Failure() const { return failure_; }

  jsonpath::Ref Root() const override;
  nlohmann::json::value_t Type(const jsonpath::Ref& value) const override;
  bool Member(const jsonpath::Ref& object, std::string_view name, jsonpath::Ref& out) const override;
  void Children(const jsonpath::Ref& value, std::vector<jsonpath::Ref>& out) const override;
  size_t Size(const jsonpath::Ref& array) const override;
  jsonpath::Ref Element(const jsonpath::Ref& array, size_t index) const override;
  nlohmann::json ToJSON(const jsonpath::Ref& value) const override;

 private:
  using Fields = std::vector<std::pair<std::string_view, const google::protobuf::FieldDescriptor*>>;

  // A message's object, a field's value (index < 0) or an element.
  jsonpath::Ref MessageRef(const google::protobuf::Message& m) const;
  jsonpath::Ref FieldRef(const google::protobuf::Message& m, const google::protobuf::FieldDescriptor* fd,
                         int index) const;
  // The value held as JSON, made once.
  jsonpath::Ref Made(const google::protobuf::Message& m, const google::protobuf::FieldDescriptor* fd,
                     int index) const;
  bool IsMember(const google::protobuf::Message& m, const google::protobuf::FieldDescriptor* fd) const;
  const Fields& FieldsByName(const google::protobuf::Descriptor* d) const;

  const google::protobuf::Message& message_;
  bool emitUnpopulated_;
  mutable std::unordered_map<const google::protobuf::Descriptor*, Fields> fields_;
  mutable std::map<std::tuple<const void*, const void*, int>, nlohmann::json> made_;
  mutable Error failure_;
};

}  // namespace tarvix::output
