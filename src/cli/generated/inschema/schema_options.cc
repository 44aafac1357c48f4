#include "cli/generated/inschema/schema_options.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>

#include "tarvix/annotations.pb.h"
#include "tarvix/common/v1/preflight_check.pb.h"

namespace tarvix::inschema {

namespace {

// A service's preflight check: the method named PreflightCheck whose request
// carries the check's context.
bool isPreflightCheck(const google::protobuf::MethodDescriptor& method) {
  if (method.name() != "PreflightCheck") return false;
  const google::protobuf::FieldDescriptor* context = method.input_type()->FindFieldByName("context");
  return context != nullptr && !context->is_repeated() &&
         context->message_type() == common::v1::PreflightCheckContext::descriptor();
}

}  // namespace

SchemaOptions SchemaOptionsFor(const google::protobuf::MethodDescriptor& method) {
  SchemaOptions opts;
  opts.mode = MethodModeOf(method);
  const std::string& name = method.name();
  opts.parentFilled = name == "GetByName" || name == "List" || name == "ListAggregated";
  opts.preflight = isPreflightCheck(method);
  opts.resourceUnnamed = ResourceUnnamed(*method.service());
  return opts;
}

bool ResourceUnnamed(const google::protobuf::ServiceDescriptor& service) {
  for (int i = 0; i < service.method_count(); ++i) {
    const auto& behaviors = service.method(i)->output_type()->options().GetRepeatedExtension(tarvix::resource_behavior);
    if (std::find(behaviors.begin(), behaviors.end(), tarvix::UNNAMED) != behaviors.end()) return true;
  }
  return false;
}

}  // namespace tarvix::inschema
