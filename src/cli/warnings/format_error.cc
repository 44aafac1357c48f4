/*
 * Formats a service error for the user, with the command's flags in place of request field paths.
 * FormatError finds the service error, builds the mapper from path to flag, and passes
 * FormatDetails a callback that sends bad requests on to formatBadRequest and gives empty text for
 * other details. The server's words go in through Quote and the CLI's own through Add, a split
 * that any change here must keep.
 */
#include "cli/warnings/format_error.h"

#include <algorithm>

#include "cli/warnings/filters.h"
#include "sdk/serviceerror/serviceerror.h"

namespace tarvix::warnings {

std::vector<std::string> violationFields(const std::vector<std::string>& relatedFields, const std::string& field) {
  std::vector<std::string> out;
  auto add = [&out](const std::string& f) {
    // Keeps the order of first appearance: related fields a, b, a with the field b give a, b.
    if (!f.empty() && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
  };
  for (const std::string& f : relatedFields) add(f);
  add(field);
  return out;
}

errors::QuotedText formatBadRequest(const serviceerror::Detail& detail, const FieldMapper& mapper) {
  errors::QuotedText text =
      errors::QuoteInto("Bad Request {}: service {}, violations:\n", {detail.code, detail.service});
  const auto* badRequest = detail.As<serviceerror::BadRequest>();
  if (badRequest == nullptr) return text;
  for (size_t i = 0; i < badRequest->violations.size(); ++i) {
    const auto& v = badRequest->violations[i];
    text.Add(i == 0 ? "  " : "\n  ");
    const std::vector<std::string> fields = violationFields(v.relatedFields, v.field);
    for (size_t k = 0; k < fields.size(); ++k) {
      if (k > 0) text.Add(", ");
      // A flag name is the CLI's; a path it has none for, the server's.
      const std::string mapped = mapper ? mapper(fields[k]) : std::string();
      // A mapper that gives back the path itself counts as having no flag for it, which is what
      // FormatError's mapper does without a command or a match.
      if (mapped.empty() || mapped == fields[k]) {
        text.Quote(fields[k]);
      } else {
        text.Add(mapped);
      }
    }
    // The colon is left out when either side is empty, so a violation without fields shows its
    // message alone.
    if (!fields.empty() && !v.message.empty()) text.Add(": ");
    text.Quote(v.message);
  }
  return text;
}

errors::QuotedText formatServiceDetail(const serviceerror::Detail& detail, const FieldMapper& mapper) {
  if (detail.As<serviceerror::BadRequest>() == nullptr) return {};
  return formatBadRequest(detail, mapper);
}

std::pair<errors::QuotedText, bool> FormatError(command::Command* cmd, const Error& err) {
  const auto* serviceErr = errors::As<serviceerror::Error>(err);
  if (serviceErr == nullptr) return {errors::QuotedText{}, false};
  FieldMapper mapper = [cmd](const std::string& path) -> std::string {
    if (cmd == nullptr) return path;
    auto found = flagNameAndJSONPathByFieldPath(*cmd, path);
    if (!found.ok() || found->FlagName.empty()) return path;
    // The rest of the path is dropped: spec.labels.team shows as --spec-labels when that flag sets
    // spec.labels.
    return found->FlagName;
  };
  bool formatted = false;
  errors::QuotedText text = serviceErr->FormatDetails([&](const serviceerror::Detail& d) {
    errors::QuotedText s = formatServiceDetail(d, mapper);
    // Only a bad request gives text here, so one such detail among several is enough to report
    // true.
    if (!s.text.empty()) formatted = true;
    return s;
  });
  return {std::move(text), formatted};
}

}  // namespace tarvix::warnings
