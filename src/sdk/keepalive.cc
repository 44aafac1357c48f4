/*
 * Turns three environment variables into connection keepalive settings, or into an empty optional
 * when keepalive is off. Each variable is looked up, trimmed and parsed in turn, and the first
 * malformed one ends the work with an error that names it. Time and timeout are weighed against
 * each other only after all three have parsed, so a malformed timeout is reported even when
 * keepalive is off.
 */
#include "sdk/keepalive.h"

#include <fmt/format.h>

#include "base/text/duration.h"
#include "base/text/quote.h"
#include "base/text/strings.h"

namespace tarvix::sdk {
namespace {

// Accepts the same spellings as Go's strconv.ParseBool, so mixed forms such as "tRUE" and words
// such as "yes" are errors.
Result<bool> parseBool(std::string_view name, std::string_view value) {
  if (value == "1" || value == "t" || value == "T" || value == "TRUE" || value == "true" || value == "True") {
    return true;
  }
  if (value == "0" || value == "f" || value == "F" || value == "FALSE" || value == "false" || value == "False") {
    return false;
  }
  return errors::Wrap(errors::New(fmt::format("strconv.ParseBool: parsing {}: invalid syntax", text::Quote(value))),
                      fmt::format("parse {}", name));
}

}  // namespace

std::optional<std::string> lookupKeepaliveEnv(const env::Env& env, std::string_view name) {
  auto value = env.Lookup(name);
  if (!value) return std::nullopt;
  std::string trimmed(text::TrimSpace(*value));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

Result<std::chrono::nanoseconds> parseKeepaliveDurationEnv(std::string_view name, std::string_view value) {
  // Zero is accepted without a unit; whether it is allowed is left to the caller, since it means
  // something different for time and for timeout.
  if (value == "0") return std::chrono::nanoseconds::zero();
  auto d = text::ParseDuration(value);
  if (!d) return errors::Wrap(d.error(), fmt::format("parse {}", name));
  if (*d < std::chrono::nanoseconds::zero()) return errors::New(fmt::format("{} must not be negative", name));
  return *d;
}

Result<std::optional<conn::KeepaliveParams>> keepaliveConfigFromEnv(const env::Env& env) {
  std::chrono::nanoseconds time = std::chrono::seconds(20);
  std::chrono::nanoseconds timeout = std::chrono::seconds(10);
  bool permitWithoutStream = true;
  if (auto v = lookupKeepaliveEnv(env, kKeepaliveTimeEnv)) {
    auto d = parseKeepaliveDurationEnv(kKeepaliveTimeEnv, *v);
    if (!d) return d.error();
    time = *d;
  }
  if (auto v = lookupKeepaliveEnv(env, kKeepaliveTimeoutEnv)) {
    auto d = parseKeepaliveDurationEnv(kKeepaliveTimeoutEnv, *v);
    if (!d) return d.error();
    timeout = *d;
  }
  if (auto v = lookupKeepaliveEnv(env, kKeepalivePermitWithoutStreamEnv)) {
    auto b = parseBool(kKeepalivePermitWithoutStreamEnv, *v);
    if (!b) return b.error();
    permitWithoutStream = *b;
  }
  // Tested before the timeout, so that time 0 with timeout 0 means off and is not an error.
  if (time == std::chrono::nanoseconds::zero()) return std::optional<conn::KeepaliveParams>();
  if (timeout == std::chrono::nanoseconds::zero()) {
    return errors::New(fmt::format("{} must be positive when keepalive is enabled", kKeepaliveTimeoutEnv));
  }
  // gRPC counts keepalive in whole milliseconds; round up so that a small
  // positive value never becomes zero.
  auto ms = [](std::chrono::nanoseconds d) { return std::chrono::ceil<std::chrono::milliseconds>(d); };
  // A timeout of 1ns passes the zero check and becomes 1 ms here, while 1.5s is exactly 1500 ms.
  return std::optional<conn::KeepaliveParams>(conn::KeepaliveParams{ms(time), ms(timeout), permitWithoutStream});
}

}  // namespace tarvix::sdk
