// How a generated client describes one of its methods: the call path and
// what the schema says happens before the call. The generated tables are
// constant data, so they cost nothing at program start.
#pragma once

#include <span>
#include <string_view>

namespace tarvix::services {

// Which parent field a method fills from the configured IDs.
enum class FillKind {
  None,
  TopLevel,  // the request's parent_id
  Metadata,  // metadata.parent_id
};

struct MethodSpec {
  const char* path;  // "/tarvix.compute.v1.DiskService/List"
  FillKind fill;
  // The resource types the filled field accepts (empty: any well-formed ID).
  std::span<const std::string_view> fillTypes;
  bool update;  // sends the reset mask
};

// A generated client's methods, in the order of its interface.
struct ClientMethods {
  std::string_view service;  // "tarvix.compute.v1.DiskService"
  std::span<const MethodSpec> methods;
};

// Every generated client. Defined by the generated code, in a file of its
// own that only what calls this links.
std::span<const ClientMethods> AllClientMethods();

}  // namespace tarvix::services
