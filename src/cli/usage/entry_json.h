// The JSON form of an input structure, for documents that embed it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "cli/usage/json_sample.h"

namespace tarvix::usage {

// Keys "name", "is_list", "type", "tags", "comments", "oneofs", "children"
// (in key order) and "enum_values", in that order; empty ones left out.
nlohmann::ordered_json EntryJSON(const Entry& entry);

}  // namespace tarvix::usage
