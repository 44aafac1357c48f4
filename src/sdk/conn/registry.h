// The address registry: which address name serves each API service. Each
// service package registers its services once at program start, through an
// explicit call from the start-up code, before any address is resolved.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/conn/address.h"

namespace tarvix::conn {

// Records that id is served under addressName ("compute", "cpl.iam", ...).
// Registering an ID again replaces its name.
void RegisterAPIServiceName(const ServiceID& id, std::string addressName);

// The registered address name of id, or nothing.
std::optional<std::string> APIServiceName(std::string_view id);

}  // namespace tarvix::conn
