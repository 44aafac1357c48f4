// Environment variables behind a small interface, so that code reading them
// can be tested with a fixed set instead of the process environment.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvix::env {

class Env {
 public:
  virtual ~Env() = default;
  // The value of name, or nothing when it is not set (set but empty is "").
  virtual std::optional<std::string> Lookup(std::string_view name) const = 0;
  // The value of name, or "" when it is not set.
  std::string Get(std::string_view name) const { return Lookup(name).value_or(std::string()); }
};

// The process environment, read at each call.
std::shared_ptr<const Env> ProcessEnv();

// A fixed set of variables (tests, child-process set-ups).
class MapEnv : public Env {
 public:
  MapEnv() = default;
  MapEnv(std::initializer_list<std::pair<const std::string, std::string>> vars) : vars_(vars) {}

  std::optional<std::string> Lookup(std::string_view name) const override;
  void Set(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }
  void Unset(std::string_view name);

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

// Variables of its own over a base environment, which stays unchanged: what
// a child process is given beside the environment it inherits.
class OverlayEnv : public Env {
 public:
  OverlayEnv(std::shared_ptr<const Env> base, std::map<std::string, std::string, std::less<>> vars)
      : base_(std::move(base)), vars_(std::move(vars)) {}

  std::optional<std::string> Lookup(std::string_view name) const override;
  const std::map<std::string, std::string, std::less<>>& Own() const { return vars_; }

 private:
  std::shared_ptr<const Env> base_;
  std::map<std::string, std::string, std::less<>> vars_;
};

}  // namespace tarvix::env
