// The shape of the schema's services at run time, without descriptors.
//
// Building the command tree and the address registry needs little of each
// service: its methods in order with their request and response types,
// whether their commands take an ID and whether they are deprecated, the
// address name it declares and its own deprecation. The build indexes
// exactly that, so start-up reads a few bytes per service instead of making
// protobuf build every schema file and its imports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvix::schemadocs {

struct MethodShape {
  std::string name;        // "GetByName"
  std::string inputType;   // full name, "tarvix.compute.v1.GetInstanceByNameRequest"
  std::string outputType;  // full name, "tarvix.compute.v1.Instance"
  bool takesID = false;    // the command takes the resource ID as its argument (see id_argument.h)
  bool returnsUnnamed = false;  // the output type is a resource without a name (see unnamed_resource.h)
  std::string deprecationDetails;  // see service_deprecation.h; empty for a method in use
};

struct ServiceShape {
  std::string fullName;        // "tarvix.compute.v1.InstanceService"
  std::string apiServiceName;  // the "tarvix.api_service_name" option; empty without it
  std::string deprecationDetails;  // see service_deprecation.h; empty for a service in use
  std::vector<MethodShape> methods;  // declaration order

  const MethodShape* Method(std::string_view name) const;
  // The service's resources have no names: some method answers with a
  // resource type marked so (only resource types carry the marking).
  bool ResourceUnnamed() const;
};

// The shape of the service with this full name: from the embedded index,
// which builds no descriptor; for a service outside the indexed schema (a
// test area linked into a test program) from the process-wide generated
// pool. Null when neither knows it. The result lives as long as the
// program. Safe to call from several threads.
const ServiceShape* FindServiceShape(std::string_view fullName);

// The same from the embedded index alone.
const ServiceShape* IndexedServiceShape(std::string_view fullName);

// The full names of every service in the embedded index, sorted. Reads the
// index's names only; no shape is parsed.
std::vector<std::string> IndexedServiceNames();

}  // namespace tarvix::schemadocs
