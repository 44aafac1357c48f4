// Proto flags: one command-line flag per settable field of a request,
// grouped by message and by oneof branch, with the annotations that help,
// the reset mask and the run functions read.
#pragma once

#include "cli/api/engine/command_state.h"

namespace tarvix::engine {

// Allocates state.request with the nested messages and oneof wrappers that
// give flags, and builds state.root and state.protoFlags. state.method,
// state.mode and state.entry (suppressed and hidden flags) must be set.
void BuildProtoFlags(CommandState& state);

// The flags-request preparation of a run: stores the values that flags keep
// themselves into the request, selects the oneof member whose flags were
// given ("only one field from oneOf can be set" when several were), and
// removes the nested messages none of whose flags was given. Deprecation
// notices of the given flags are appended to notices.
Error PrepareFlagsRequest(CommandState& state, std::vector<std::string>& notices);

// The flag annotation holding a flag's deprecation details.
inline constexpr const char* kDeprecationDetailsAnnotation = "deprecation_details";

// Escapes <, > and & in a JSON text as \u003c, \u003e and \u0026, so the
// text stays inert wherever an annotation is pasted.
std::string EscapeJSONForAnnotation(std::string_view json);

}  // namespace tarvix::engine
