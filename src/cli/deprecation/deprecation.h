// Marking a command deprecated with a notice built from the schema's
// deprecation details.
#pragma once

#include <string>

#include "cli/command/command.h"

namespace tarvix::cli {

// The details as given by the schema, parsed from their JSON text.
struct DeprecationDetails {
  std::string effectiveAt;
  std::string description;
  std::string descriptionCli;
};
// Field names in their JSON or schema form; unknown fields are an error.
Result<DeprecationDetails> ParseDeprecationDetails(const std::string& json);

// " and will be removed on <date>. <Sentence>." (parts as present); empty
// for text that does not parse.
std::string DeprecationInfoSuffix(const std::string& json);

// Annotates the command (`deprecated`, `deprecation_details`) and wraps its
// persistent pre-run hook so running it, or a descendant, warns first.
void DeprecateCommandWithDetails(command::Command& cmd, const std::string& json);

}  // namespace tarvix::cli
