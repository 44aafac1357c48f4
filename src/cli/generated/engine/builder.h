// Builds the command of one API method from its descriptor and the
// service's table. Only the cheap part happens at once (Use, Short,
// Hidden, Aliases, Example, the argument rule and the cheap annotations);
// the flags request, the proto flags, the family's extra flags, the
// completions and the heavy annotations are made on first need through the
// framework's lazy initialisation.
#pragma once

#include <memory>
#include <string>

#include "cli/command/command.h"
#include "cli/generated/engine/command_state.h"

namespace google::protobuf {
class MethodDescriptor;
}  // namespace google::protobuf

namespace tarvix::engine {

struct ServiceTable;

inline constexpr const char* kGeneratedFromProto = "generated_from_proto";
inline constexpr const char* kFlagAliases = "flag_aliases";
inline constexpr const char* kNonlocalAliasesUnprocessed = "nonlocal_aliases_unprocessed";
inline constexpr const char* kInputSchemaAnnotation = "tarvix_input_schema";
inline constexpr const char* kInputJSONSchemaAnnotation = "input_json_schema";
inline constexpr const char* kHelpOldTemplateAnnotation = "tarvix_help_old_template";

command::CommandPtr BuildMethodCommand(std::shared_ptr<const ServiceTable> table,
                                       const google::protobuf::MethodDescriptor& method);

// The help template of a generated command around its pre-rendered proto
// flag help.
std::string HelpTemplate(const std::string& protoFlagsHelp);

// The pre-rendered help of the proto flags of a built state.
std::string ProtoFlagsHelp(const CommandState& state);

}  // namespace tarvix::engine
