/*
 * Sorts a method into a mode by its exact, case-sensitive name alone; its service and request type
 * play no part.
 */
#include "cli/api/inschema/method_mode.h"

#include <google/protobuf/descriptor.h>

namespace tarvix::inschema {

MethodMode MethodModeOf(const google::protobuf::MethodDescriptor& method) {
  const std::string& name = method.name();
  if (name == "Update" || name == "UpdateBulk") return MethodMode::Update;
  if (name == "Create") return MethodMode::Create;
  return MethodMode::Plain;
}

}  // namespace tarvix::inschema
