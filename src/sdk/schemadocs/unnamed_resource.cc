/*
 * Searches the repeated resource_behavior option of the method's output message for UNNAMED; an
 * output type without the option has an empty list and gives false.
 */
#include "sdk/schemadocs/unnamed_resource.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>

#include "tarvix/annotations.pb.h"

namespace tarvix::schemadocs {

bool ReturnsUnnamedResource(const google::protobuf::MethodDescriptor& method) {
  const auto& behaviors = method.output_type()->options().GetRepeatedExtension(::tarvix::resource_behavior);
  return std::find(behaviors.begin(), behaviors.end(), ::tarvix::UNNAMED) != behaviors.end();
}

}  // namespace tarvix::schemadocs
