/*
 * Recognises the two carrier types by full name and gets at what they pack by reflection, so the
 * code works on a plain Message without the generated Any or Status classes. Unpack resolves the
 * type through schemadocs, and StatusDetails finds the list whose elements can then go to Unpack.
 */
#include "sdk/proto/redact/packed.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <string>

#include "sdk/schemadocs/schema_pool.h"

namespace tarvix::redact {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

bool IsAny(const Descriptor& type) { return type.full_name() == "google.protobuf.Any"; }

bool IsStatus(const Descriptor& type) { return type.full_name() == "google.rpc.Status"; }

std::unique_ptr<Message> Unpack(const Message& any) {
  const FieldDescriptor* url = any.GetDescriptor()->FindFieldByNumber(1);
  const FieldDescriptor* value = any.GetDescriptor()->FindFieldByNumber(2);
  if (url == nullptr || value == nullptr) return nullptr;
  const auto& r = *any.GetReflection();
  const std::string typeURL = r.GetString(any, url);
  const size_t slash = typeURL.rfind('/');
  // Only the part after the last slash names the type: "type.googleapis.com/google.rpc.Status"
  // gives "google.rpc.Status". A URL without a slash is taken whole as the name.
  const std::string name = slash == std::string::npos ? typeURL : typeURL.substr(slash + 1);
  const Descriptor* type = schemadocs::FindMessageType(name);
  const Message* prototype = type ? schemadocs::GeneratedPrototype(*type) : nullptr;
  if (prototype == nullptr) return nullptr;
  std::unique_ptr<Message> inner(prototype->New());
  if (!inner->ParseFromString(r.GetString(any, value))) return nullptr;
  return inner;
}

const FieldDescriptor* StatusDetails(const Descriptor& status) {
  const FieldDescriptor* details = status.FindFieldByName("details");
  // The cpp_type test must precede message_type(), which has a descriptor only for message fields.
  if (details == nullptr || !details->is_repeated() || details->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE ||
      !IsAny(*details->message_type())) {
    return nullptr;
  }
  return details;
}

}  // namespace tarvix::redact
