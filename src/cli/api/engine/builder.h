// Builds the command of one API method from its shape in the service index
// and the service's table. Only the cheap part happens at once (Use, Short,
// Hidden, Aliases, Example, the argument rule and the cheap annotations),
// without any descriptor; the method's descriptor is built on first need
// through the framework's lazy initialisation, which adds the flags
// request, the proto flags, the family's extra flags, the completions and
// the heavy annotations.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command/command.h"
#include "cli/api/engine/command_state.h"
#include "cli/usage/flags_block.h"

namespace tarvix::schemadocs {
struct MethodShape;
}  // namespace tarvix::schemadocs

namespace tarvix::engine {

struct ServiceTable;

inline constexpr const char* kGeneratedFromProto = "generated_from_proto";
inline constexpr const char* kFlagAliases = "flag_aliases";
inline constexpr const char* kNonlocalAliasesUnprocessed = "nonlocal_aliases_unprocessed";
inline constexpr const char* kInputSchemaAnnotation = "tarvix_input_schema";
inline constexpr const char* kInputJSONSchemaAnnotation = "input_json_schema";
inline constexpr const char* kHelpOldTemplateAnnotation = "tarvix_help_old_template";

command::CommandPtr BuildMethodCommand(std::shared_ptr<const ServiceTable> table,
                                       const schemadocs::MethodShape& method);

// The help template of a generated command around its pre-rendered proto
// flag help, which the template shows as it is (braces included).
std::string HelpTemplate(std::string_view protoFlagsHelp);
// The same around the proto flag block (none: no flag help), printed into
// the template's text in place.
std::string HelpTemplate(const usage::FlagsUsageBlock* protoFlags);

// The help of the proto flags of a built state, and that help pre-rendered
// (none and "" when the state has no proto flag lines).
std::optional<usage::FlagsUsageBlock> ProtoFlagsBlock(const CommandState& state);
std::string ProtoFlagsHelp(const CommandState& state);

}  // namespace tarvix::engine
