// The text of a service error for the error report, with the request field
// paths of bad-request violations shown as the command's flags.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::command {
class Command;
}  // namespace tarvix::command
namespace tarvix::serviceerror {
struct Detail;
}  // namespace tarvix::serviceerror

namespace tarvix::warnings {

// A request field path to what the user should read instead (a flag name);
// an empty result keeps the path.
using FieldMapper = std::function<std::string(const std::string&)>;

// The service error in err (if any) formatted with flag names, and true when
// a bad-request detail was formatted that way; otherwise the caller uses the
// error's own text. cmd may be null: paths then stay as they are. The
// server's texts are quoted (a flag name is the CLI's own).
std::pair<errors::QuotedText, bool> FormatError(command::Command* cmd, const Error& err);

// A bad request's text with mapped fields; empty for every other detail, so
// that its own text is used.
errors::QuotedText formatServiceDetail(const serviceerror::Detail& detail, const FieldMapper& mapper);

// "Bad Request <code>: service <service>, violations:\n  <line>..." with one
// line per violation; detail must hold a bad request.
errors::QuotedText formatBadRequest(const serviceerror::Detail& detail, const FieldMapper& mapper);

// The non-empty related fields, each once and in order, then the field
// itself unless empty or already there.
std::vector<std::string> violationFields(const std::vector<std::string>& relatedFields, const std::string& field);

}  // namespace tarvix::warnings
