// The warnings that the calls of one invocation collected: after the
// command, the ones meant for this client are cleaned, de-duplicated,
// rendered as templates over the configuration and the command's flags and
// printed on the command's error stream. A service saying that this version
// of the client is deprecated is printed as an error, and the caller is told
// so that it can offer an update.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/liquid/template.h"
#include "base/log/logger.h"

namespace tarvix::common::v1 {
class Warning;
}  // namespace tarvix::common::v1
namespace tarvix::command {
class Command;
}  // namespace tarvix::command
namespace tarvix::headers {
class Container;
}  // namespace tarvix::headers

namespace tarvix::warnings {

// Warnings are copied out of the container and then changed in place; an
// entry may be null (a warning that is not there).
using WarningPtr = std::shared_ptr<common::v1::Warning>;
using WarningList = std::vector<WarningPtr>;

// Prints the container's warnings for cmd (a null container holds none).
// True when a service's deprecated-version warning was printed as an error.
bool ProcessWarnings(command::Command& cmd, const headers::Container* container);

// The cleaned warnings of all trailer records, split into the services'
// deprecated-version warnings and all others (the client's own
// new-release notice among them), each in record order.
std::pair<WarningList, WarningList> collectWarnings(const headers::Container& container);

// Keeps the warnings present, meant for this client and with some text.
WarningList filterWarnings(const WarningList& list);

// Moves fallbacks into empty texts, clears fallbacks equal to their texts,
// drops warnings left without a summary and repeats of an earlier warning.
WarningList cleanWarnings(const WarningList& list);

// Prints the warnings (yellow) and then the deprecations (red) on cmd's
// error stream; true when there was a deprecation to print.
bool processWarnings(command::Command& cmd, const WarningList& deprecations, const WarningList& others);

// The text of one warning: prefix, summary, a line break, the details
// indented by two blanks; trailing blanks cut. The summary and the details
// are the server's texts, quoted. Empty for an absent warning or one meant
// for another client.
errors::QuotedText warningStringCommon(const log::Logger& logger, const common::v1::Warning* warning,
                                       const liquid::Engine& engine, const liquid::Value& bindings,
                                       std::string_view prefix);
errors::QuotedText warningString(const log::Logger& logger, const common::v1::Warning* warning,
                                 const liquid::Engine& engine, const liquid::Value& bindings);
errors::QuotedText errorString(const log::Logger& logger, const common::v1::Warning* warning,
                               const liquid::Engine& engine, const liquid::Value& bindings);

// The rendered template; the fallback for an empty template or when parsing
// or rendering fails (logged at error level).
std::string applyTemplate(const log::Logger& logger, const std::string& tmpl, const std::string& fallback,
                          const liquid::Engine& engine, const liquid::Value& bindings);

// Every line of a non-empty text indented by width blanks.
std::string textWithIdent(std::string_view text, size_t width);

}  // namespace tarvix::warnings
