#include "cli/api/inschema/schema_options.h"

#include <google/protobuf/descriptor.h>

#include "sdk/schemadocs/schema_pool.h"
#include "sdk/schemadocs/service_shape.h"
#include "sdk/schemadocs/unnamed_resource.h"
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
  opts.bulkElements = name == "UpdateBulk";
  opts.resourceUnnamed = ResourceUnnamed(*method.service());
  return opts;
}

bool ResourceUnnamed(const google::protobuf::ServiceDescriptor& service) {
  // The service index knows the answer without the output types' files;
  // a service of another pool is judged by its own descriptors.
  if (schemadocs::InGeneratedPool(*service.file())) {
    if (const schemadocs::ServiceShape* shape = schemadocs::FindServiceShape(service.full_name())) {
      return shape->ResourceUnnamed();
    }
  }
  for (int i = 0; i < service.method_count(); ++i) {
    if (schemadocs::ReturnsUnnamedResource(*service.method(i))) return true;
  }
  return false;
}

}  // namespace tarvix::inschema
