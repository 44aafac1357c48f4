/*
 * Turns deprecation details in JSON into a notice and attaches it to a command. The JSON is parsed
 * into fields, the fields become a suffix, and the suffix completes a message that is stored as an
 * annotation and printed by a wrapped pre-run hook. Details that do not parse give an empty
 * suffix, so the command is still marked, with the bare notice.
 */
#include "cli/deprecation/deprecation.h"

#include <nlohmann/json.hpp>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "cli/globalflags/globalflags.h"
#include "cli/output/print/print.h"

namespace tarvix::cli {

namespace {

// Adds a full stop only when the text does not end in one, so "use v2" and "use v2." both give
// "Use v2.".
std::string sentence(std::string s) {
  if (s.empty() || s.back() != '.') s += '.';
  return text::CapitalizeFirst(s);
}

}  // namespace

Result<DeprecationDetails> ParseDeprecationDetails(const std::string& json) {
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return errors::New("deprecation details are not a JSON object");
  DeprecationDetails d;
  for (const auto& [key, value] : doc.items()) {
    // Both spellings of a name share one field. If both are present, the underscore form wins,
    // since the parser's object iterates in key order and "A" sorts before "_".
    std::string* field = nullptr;
    if (key == "effectiveAt" || key == "effective_at") field = &d.effectiveAt;
    if (key == "description") field = &d.description;
    if (key == "descriptionCli" || key == "description_cli") field = &d.descriptionCli;
    if (field == nullptr) return errors::New("unknown field " + text::Quote(key) + " in deprecation details");
    // A null counts as absent and leaves the field empty, but only under a known name.
    if (value.is_null()) continue;
    if (!value.is_string()) return errors::New("field " + text::Quote(key) + " is not a string");
    *field = value.get<std::string>();
  }
  return d;
}

std::string DeprecationInfoSuffix(const std::string& json) {
  auto details = ParseDeprecationDetails(json);
  if (!details.ok()) return "";
  std::string out;
  if (!details->effectiveAt.empty()) out = " and will be removed on " + details->effectiveAt;
  // The CLI text replaces the general description; the two are not joined.
  std::string s = !details->descriptionCli.empty() ? details->descriptionCli : details->description;
  if (s.empty()) return out;
  return out + ". " + sentence(s);
}

void DeprecateCommandWithDetails(command::Command& cmd, const std::string& json) {
  std::string message = "command " + cmd.Name() + " is deprecated" + DeprecationInfoSuffix(json);
  // The annotation gets a closing full stop, while the warning uses the message as it is. With a
  // date alone, only the annotation ends in one.
  cmd.annotations["deprecated"] = sentence(message);
  cmd.annotations["deprecation_details"] = json;
  std::string warning = "Warning: " + message;
  // Copied before the hook is replaced, so the wrapper calls the earlier hook and not itself.
  command::RunEFunc previous = cmd.persistentPreRunE;
  cmd.persistentPreRunE = [warning, previous](command::Command& running, const command::Args& args) -> Error {
    // The annotation is looked up on the command being run, which may be a descendant of the
    // deprecated one; the value "true" silences the warning there.
    auto it = running.annotations.find("tarvix_service_command");
    if (it == running.annotations.end() || it->second != "true") {
      output::PrintWarnCMD(running, ColorEnabled(), warning);
    }
    if (previous) return previous(running, args);
    return Error();
  };
}

}  // namespace tarvix::cli
