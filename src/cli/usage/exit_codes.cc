/*
 * Keeps a command's extra exit codes as a JSON list in its annotations and renders them for help.
 * SetExitCodes writes the list, ExitCodesOf reads it back without throwing on text that does not
 * parse, and ExitCodesText lays the result out in two columns.
 */
#include "cli/usage/exit_codes.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "cli/usage/annotations.h"
#include "cli/usage/help_text.h"

namespace tarvix::usage {

void SetExitCodes(command::Command& cmd, const std::vector<ExitCode>& codes) {
  // Starting from an array makes an empty list store as [] rather than null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ExitCode& c : codes) list.push_back({{"code", c.Code}, {"description", c.Description}});
  cmd.annotations[kExitCodes] = list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<ExitCode> ExitCodesOf(const command::Command& cmd) {
  std::vector<ExitCode> out;
  auto it = cmd.annotations.find(kExitCodes);
  if (it == cmd.annotations.end()) return out;
  nlohmann::json doc = nlohmann::json::parse(it->second, nullptr, false);
  if (!doc.is_array()) return out;
  for (const auto& item : doc) {
    // One malformed item discards the whole list; a missing or null field just keeps its default.
    if (!item.is_object()) return {};
    ExitCode c;
    auto code = item.find("code");
    auto desc = item.find("description");
    if (code != item.end() && !code->is_null()) {
      if (!code->is_number_integer()) return {};
      c.Code = code->get<int>();
    }
    if (desc != item.end() && !desc->is_null()) {
      if (!desc->is_string()) return {};
      c.Description = desc->get<std::string>();
    }
    c.Description = FormatUsage(c.Description);
    out.push_back(std::move(c));
  }
  return out;
}

std::string ExitCodesText(const command::Command& cmd) {
  std::vector<ExitCode> codes = ExitCodesOf(cmd);
  if (codes.empty()) return std::string();
  size_t width = 0;
  // For codes 2 and 10 the width is 2, so 2 gets one extra blank.
  for (const ExitCode& c : codes) width = std::max(width, std::to_string(c.Code).size());
  std::string out;
  for (const ExitCode& c : codes) out += fmt::format("  {:<{}}  {}\n", c.Code, width, c.Description);
  return out + "  The CLI also uses its standard exit codes.";
}

}  // namespace tarvix::usage
