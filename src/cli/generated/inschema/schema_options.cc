#include "cli/generated/inschema/schema_options.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>

#include "tarvix/annotations.pb.h"

namespace tarvix::inschema {

SchemaOptions SchemaOptionsFor(const google::protobuf::MethodDescriptor& method) {
  SchemaOptions opts;
  opts.mode = MethodModeOf(method);
  const std::string& name = method.name();
  opts.parentFilled = name == "GetByName" || name == "List" || name == "ListAggregated";
  if (const google::protobuf::MethodDescriptor* get = method.service()->FindMethodByName("Get")) {
    const auto& behaviors = get->output_type()->options().GetRepeatedExtension(tarvix::resource_behavior);
    opts.resourceUnnamed = std::find(behaviors.begin(), behaviors.end(), tarvix::UNNAMED) != behaviors.end();
  }
  return opts;
}

}  // namespace tarvix::inschema
