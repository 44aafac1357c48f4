// The address registry: which address name serves each API service. Each
// service package registers its services once at program start, through an
// explicit call from the start-up code, before any address is resolved.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sdk/conn/address.h"

namespace tarvix::conn {

// Records that id is served under addressName ("compute", "cpl.iam", ...).
// Registering an ID again replaces its name.
void RegisterAPIServiceName(const ServiceID& id, std::string addressName);

struct APIServiceNameEntry {
  std::string_view id;
  std::string_view addressName;
};

// Records a constant table of entries sorted by id, without copying it: the
// generated clients register every service this way, at no cost that grows
// with the schema. A table registered again is not added twice; names
// registered one by one take precedence.
void RegisterAPIServiceNames(std::span<const APIServiceNameEntry> sortedByID);

// The registered address name of id, or nothing.
std::optional<std::string> APIServiceName(std::string_view id);

}  // namespace tarvix::conn
