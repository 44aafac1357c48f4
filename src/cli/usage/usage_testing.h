// Test helpers of the usage module: flag values with a fixed list of values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command/flags.h"

namespace tarvix::usage::testutil {

// An enum flag value: one of a fixed list of names ("enum"), or a list of
// them ("enumSlice").
class EnumValue : public command::FlagValue {
 public:
  explicit EnumValue(std::vector<std::string> names, bool slice = false)
      : names_(std::move(names)), slice_(slice) {}
  std::string String() const override { return value_; }
  Error Set(std::string_view text) override {
    value_ = std::string(text);
    return nullptr;
  }
  std::string Type() const override { return slice_ ? "enumSlice" : "enum"; }
  std::optional<std::vector<std::string>> PossibleValuesSet() const override { return names_; }

 private:
  std::vector<std::string> names_;
  bool slice_;
  std::string value_;
};

// A value of any type name, for type-driven behaviour.
class TypedValue : public command::FlagValue {
 public:
  explicit TypedValue(std::string type) : type_(std::move(type)) {}
  std::string String() const override { return value_; }
  Error Set(std::string_view text) override {
    value_ = std::string(text);
    return nullptr;
  }
  std::string Type() const override { return type_; }

 private:
  std::string type_;
  std::string value_;
};

inline std::string sp(size_t n) { return std::string(n, ' '); }

}  // namespace tarvix::usage::testutil
