// Value specs: a documented description of what a flag's value looks like,
// validated once when the command is built and shown by help in one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "cli/command/flags.h"

namespace tarvix::flags {

inline constexpr char kAnnotationValueSpec[] = "tarvix_annotation_value_spec";

struct ValueSpec {
  std::string Format;   // "quantity", "KEY=VALUE", ...
  std::string Pattern;  // a regular expression the whole value must match
  std::string Minimum;
  std::string Maximum;
  std::string Default;
  std::vector<std::string> Examples;

  // "Range: `1` to `9`; default: `3`"; empty when nothing is set.
  std::string Summary() const;
  // Checks the pattern (compiles, anchored, no named group) and that the
  // default and the examples match it. No pattern: nothing is checked.
  Error validate() const;
  // Compact JSON with the keys format, pattern, minimum, maximum, default,
  // examples; empty fields left out.
  std::string toJSON() const;
};

// Validates the spec and stores it on the named flag; a missing flag or an
// invalid spec stops start-up.
void SetValueSpec(command::FlagSet& flags, std::string_view name, const ValueSpec& spec);

// The spec stored on the flag; empty when there is none or it does not decode.
ValueSpec ValueSpecOf(const command::Flag& flag);

// True for a pattern whose top level runs from a start-of-text anchor ("^"
// or "\A") to an end-of-text anchor ("$" or "\z").
bool isAnchored(std::string_view pattern);

// The text as a Markdown inline code span: fenced by one backquote more than
// its longest run of backquotes, padded with spaces when it holds any.
std::string codeSpan(std::string_view text);

}  // namespace tarvix::flags
