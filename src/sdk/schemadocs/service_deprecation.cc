/*
 * Turns the deprecation option of a service or a method into compact JSON, where an option that is
 * not set gives an empty string but one that is set with all its members empty gives "{}".
 */
#include "sdk/schemadocs/service_deprecation.h"

#include <google/protobuf/descriptor.h>

#include "nlohmann/json.hpp"
#include "tarvix/annotations.pb.h"

namespace tarvix::schemadocs {

std::string ServiceDeprecationDetailsJSON(const google::protobuf::ServiceDescriptor& service) {
  const auto& opts = service.options();
  if (!opts.HasExtension(tarvix::service_deprecation_details)) return "";
  return DeprecationDetailsJSON(opts.GetExtension(tarvix::service_deprecation_details));
}

std::string DeprecationDetailsJSON(const tarvix::DeprecationDetails& d) {
  // The ordered type keeps members in the order they are added, so effectiveAt comes first; the
  // plain json type would sort by key and begin with description.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (!d.effective_at().empty()) j["effectiveAt"] = d.effective_at();
  if (!d.description().empty()) j["description"] = d.description();
  if (!d.description_cli().empty()) j["descriptionCli"] = d.description_cli();
  return j.dump();
}

std::string MethodDeprecationDetailsJSON(const google::protobuf::MethodDescriptor& method) {
  const auto& opts = method.options();
  if (!opts.HasExtension(tarvix::method_deprecation_details)) return "";
  return DeprecationDetailsJSON(opts.GetExtension(tarvix::method_deprecation_details));
}

}  // namespace tarvix::schemadocs
