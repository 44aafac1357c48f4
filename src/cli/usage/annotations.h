// The command and flag annotation keys that help, usage and the input schema
// read and write. Commands and their flag definitions write them; the help
// forms only read them, except where a function below says otherwise.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command/command.h"
#include "cli/usage/json_sample.h"

namespace tarvix::usage {

// The command's annotation, or "" when it has none.
inline std::string AnnotationOf(const command::Command& cmd, const char* key) {
  auto it = cmd.annotations.find(key);
  return it == cmd.annotations.end() ? std::string() : it->second;
}

// An annotation that is costly to make and read by few runs (the classic
// help template of a generated command, its stored input schema) can be
// made on first need: DeferAnnotation keeps the maker, and ResolveAnnotation
// runs it once and stores its text as the command's annotation. A reader of
// such an annotation resolves it first. Setting the annotation directly
// drops a pending maker's text in favour of the one set.
void DeferAnnotation(command::Command& cmd, const std::string& key, std::function<std::string()> make);
void ResolveAnnotation(command::Command& cmd, const std::string& key);

// A generated command carries its input structure as a tree: help prints
// from it, and its "input_json_schema" text (EntryText, two blanks a level)
// is made from it when first read. The tree stands for that annotation
// only while the annotation is the text made from it: setting the
// annotation directly before it is read sets the tree aside.
void SetInputStructure(command::Command& cmd, std::shared_ptr<const Entry> structure);
// The tree set for cmd, or null.
std::shared_ptr<const Entry> InputStructureOf(const command::Command& cmd);

// The values of the flag's annotation key, or null. A flag has few
// annotations: they are scanned in key order, with no key text made.
const std::vector<std::string>* FlagAnnotation(const command::Flag& flag, std::string_view key);

// --- command annotations ---
inline constexpr const char* kDeprecated = "deprecated";
inline constexpr const char* kDeprecationDetails = "deprecation_details";
inline constexpr const char* kInputJSONSchema = "input_json_schema";
inline constexpr const char* kPositionalArgs = "tarvix_annotation_positional_args";
inline constexpr const char* kExitCodes = "tarvix_annotation_exit_codes";
inline constexpr const char* kFlagAliases = "flag_aliases";
inline constexpr const char* kHelpOldTemplate = "tarvix_help_old_template";
inline constexpr const char* kInputSchema = "tarvix_input_schema";
inline constexpr const char* kDisabledInputSchema = "tarvix_disabled_input_schema";
inline constexpr const char* kCommandInput = "tarvix_command_input";
inline constexpr const char* kHelpOnly = "help_only";

// --- command and flag annotations ---
// "true" on generated commands and on the flags made from the API schema.
inline constexpr const char* kGeneratedFromProto = "generated_from_proto";
// "true" on the group of a generated service; its description is the
// service's schema comment.
inline constexpr const char* kServiceCommand = "tarvix_service_command";

// --- flag annotations ---
inline constexpr const char* kJSONSchema = "json_schema";
inline constexpr const char* kRequiredFlag = "tarvix_annotation_required_flag";
inline constexpr const char* kMutuallyExclusiveFlag = "tarvix_annotation_mutually_exclusive_flag";
inline constexpr const char* kValueSpec = "tarvix_annotation_value_spec";
inline constexpr const char* kCommandFormats = "tarvix_command_formats";

// The framework's marks of the two flag-group kinds that it does not
// enforce itself (its required mark and its mutually exclusive groups are
// command::kRequiredFlagAnnotation and command::kMutuallyExclusiveAnnotation):
// each holds the group texts, the member names separated by blanks.
inline constexpr const char* kOneRequiredGroup = "command_one_required";
inline constexpr const char* kRequiredTogetherGroup = "command_required_together";

}  // namespace tarvix::usage
