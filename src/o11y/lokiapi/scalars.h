// The text-valued parameter types of the log API: the enumerations
// Direction and CreateZORPCommandCommandType, and PrometheusDuration. The
// client sends them unchanged; their checks are there for callers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::lokiapi {

// The order of log entries: "backward", "forward", "BACKWARD", "FORWARD".
struct Direction : std::string {
  using std::string::string;
  Direction() = default;
  Direction(std::string s) : std::string(std::move(s)) {}

  static std::vector<Direction> AllValues();
  // The word's bytes; "invalid value: %q" for anything else.
  Result<std::string> MarshalText() const;
  // Takes exactly one of the words; else "invalid value: %q" and no change.
  errors::Error UnmarshalText(std::string_view text);
  // "invalid value: %v" unless one of the words (case counts).
  errors::Error Validate() const;
};

// The kind of command of CreateZORPCommand: "query" or "export".
struct CreateZORPCommandCommandType : std::string {
  using std::string::string;
  CreateZORPCommandCommandType() = default;
  CreateZORPCommandCommandType(std::string s) : std::string(std::move(s)) {}

  static std::vector<CreateZORPCommandCommandType> AllValues();
  Result<std::string> MarshalText() const;
  errors::Error UnmarshalText(std::string_view text);
  errors::Error Validate() const;
};

// A duration of the query language: digits and the letters s, m, h, d, w, y
// ("5m", "1h30m", "7d").
struct PrometheusDuration : std::string {
  using std::string::string;
  PrometheusDuration() = default;
  PrometheusDuration(std::string s) : std::string(std::move(s)) {}

  // "string: no regex match: ^[0-9smhdwy]+$" unless the whole text matches.
  errors::Error Validate() const;
};

}  // namespace tarvix::lokiapi
