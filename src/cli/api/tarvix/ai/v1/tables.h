// The per-service tables of ai v1. Listing and creation of every service
// are commands of their own, written by hand, so the schema's List and
// Create methods get none here.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/api/engine/service_table.h"

namespace tarvix::api::ai::v1 {

// The entries every AI service starts from: no List and no Create command.
inline std::vector<engine::MethodEntry> WithoutListAndCreate(std::vector<engine::MethodEntry> entries) {
  entries.push_back({.method = "List", .skip = true});
  entries.push_back({.method = "Create", .skip = true});
  return entries;
}

engine::ServiceTable WorkbayService();
engine::ServiceTable EndpointService();
engine::ServiceTable JobService();

}  // namespace tarvix::api::ai::v1
