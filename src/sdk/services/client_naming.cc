/*
 * Decides from a schema's descriptors whether a service gets a client and what the client and its
 * methods are called. Names are looked up by full name in one constant table, and anything not
 * listed keeps its schema name.
 */
#include "sdk/services/client_naming.h"

#include <google/protobuf/descriptor.h>

#include <map>

#include "tarvix/annotations.pb.h"

namespace tarvix::services {
namespace {

constexpr char kNoMethod[] = "";

// Client names that differ from the schema's, by full name; kNoMethod
// leaves a method out of its client.
const std::map<std::string, std::string, std::less<>>& renames() {
  // Built on first use and never deleted, so it stays usable while other static objects are
  // destroyed at exit.
  static const auto* m = new std::map<std::string, std::string, std::less<>>{
      {"tarvix.example.compute.v1alpha1.CLIDisabledService", "ThisServiceIsRenamed"},
      {"tarvix.example.compute.v1alpha1.InstanceService.Get", "GetInstance"},
      {"tarvix.example.compute.v1alpha1.InstanceService.GetByName", "ByName"},
      {"tarvix.example.compute.v1alpha1.InstanceService.GetByInstanceName", "ByInstanceName"},
      {"tarvix.example.compute.v1alpha1.InstanceService.GetSecret", "InstanceSecret"},
      {"tarvix.example.compute.v1alpha1.InstanceService.Create", "CreateInstance"},
      {"tarvix.example.compute.v1alpha1.InstanceService.Update", "UpdateInstance"},
      {"tarvix.example.compute.v1alpha1.InstanceService.Delete", "DeleteInstance"},
      {"tarvix.example.compute.v1alpha1.InstanceService.NotInCLI", kNoMethod},
  };
  return *m;
}

}  // namespace

bool HasClient(const google::protobuf::ServiceDescriptor& service) {
  return !service.options().GetExtension(tarvix::api_service_name).empty();
}

// The leave-out marker is not checked here, so it is meant for method entries; whether a service
// has a client is decided by HasClient.
std::string ClientInterfaceName(const google::protobuf::ServiceDescriptor& service) {
  auto it = renames().find(service.full_name());
  return it == renames().end() ? service.name() : it->second;
}

std::optional<std::string> ClientMethodName(const google::protobuf::MethodDescriptor& method) {
  auto it = renames().find(method.full_name());
  if (it == renames().end()) return method.name();
  // Checked before the entry is returned, so the marker never comes out as a method name.
  if (it->second == kNoMethod) return std::nullopt;
  return it->second;
}

}  // namespace tarvix::services
