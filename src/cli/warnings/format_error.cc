#include "cli/warnings/format_error.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "cli/warnings/filters.h"
#include "sdk/serviceerror/serviceerror.h"

namespace tarvix::warnings {

std::vector<std::string> violationFields(const std::vector<std::string>& relatedFields, const std::string& field) {
  std::vector<std::string> out;
  auto add = [&out](const std::string& f) {
    if (!f.empty() && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  for (const std::string& f : relatedFields) add(f);
  add(field);
  return out;
}

std::string formatBadRequest(const serviceerror::Detail& detail, const FieldMapper& mapper) {
  const auto* badRequest = detail.As<serviceerror::BadRequest>();
  std::vector<std::string> lines;
  if (badRequest != nullptr) {
    for (const auto& v : badRequest->violations) {
      std::vector<std::string> fields = violationFields(v.relatedFields, v.field);
      if (fields.empty()) {
        lines.push_back(v.message);
        continue;
      }
      for (std::string& f : fields) {
        std::string mapped = mapper ? mapper(f) : std::string();
        if (!mapped.empty()) f = std::move(mapped);
      }
      std::string line = fmt::format("{}", fmt::join(fields, ", "));
      if (!v.message.empty()) line += ": " + v.message;
      lines.push_back(std::move(line));
    }
  }
  std::string text = fmt::format("{}", fmt::join(lines, "\n  "));
  if (!text.empty()) text = "  " + text;
  return fmt::format("Bad Request {}: service {}, violations:\n{}", detail.code, detail.service, text);
}

std::string formatServiceDetail(const serviceerror::Detail& detail, const FieldMapper& mapper) {
  if (detail.As<serviceerror::BadRequest>() == nullptr) return "";
  return formatBadRequest(detail, mapper);
}

std::pair<std::string, bool> FormatError(command::Command* cmd, const Error& err) {
  const auto* serviceErr = errors::As<serviceerror::Error>(err);
  if (serviceErr == nullptr) return {"", false};
  FieldMapper mapper = [cmd](const std::string& path) -> std::string {
    if (cmd == nullptr) return path;
    auto found = flagNameAndJSONPathByFieldPath(*cmd, path);
    if (!found.ok() || found->FlagName.empty()) return path;
    return found->FlagName;
  };
  bool formatted = false;
  std::string text = serviceErr->FormatDetails([&](const serviceerror::Detail& d) {
    std::string s = formatServiceDetail(d, mapper);
    if (!s.empty()) formatted = true;
    return s;
  });
  return {std::move(text), formatted};
}

}  // namespace tarvix::warnings
