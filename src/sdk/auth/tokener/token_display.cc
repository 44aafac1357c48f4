/*
 * Renders tokens for people and for logs. Token text passes through the sanitizer in both forms,
 * and the expiry is added only when the token has one: as local time plus time left for display,
 * as RFC 3339 for logs.
 */
#include "sdk/auth/tokener/token_display.h"

#include <time.h>

#include <fmt/format.h>

#include "base/text/duration.h"
#include "base/text/rfc3339.h"
#include "sdk/proto/tokensanitizer/tokensanitizer.h"

namespace tarvix::auth {
namespace {

// "2006-01-02 15:04:05.999999999 -0700 MST" in the local zone.
std::string defaultTimeText(std::chrono::system_clock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  time_t secs = static_cast<time_t>(ns / 1000000000);
  long frac = static_cast<long>(ns % 1000000000);
  // Division truncates toward zero, so times before 1970 can leave a negative remainder: -0.5 s
  // gives 0 and -500000000, corrected to -1 and 500000000.
  if (frac < 0) {
    frac += 1000000000;
    --secs;
  }
  struct tm tm {};
  localtime_r(&secs, &tm);
  char date[64];
  strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &tm);
  std::string out = date;
  if (frac != 0) {
    // Padding to nine digits keeps the leading zeros before the trailing ones are cut: 50 ms gives
    // 050000000, then .05.
    std::string digits = fmt::format("{:09d}", frac);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    out += "." + digits;
  }
  char zone[32];
  strftime(zone, sizeof zone, " %z %Z", &tm);
  return out + zone;
}

}  // namespace

std::string SanitizedToken(const std::string& token) {
  return tokensanitizer::AccessTokenSanitizer().Sanitize(token);
}

std::string TokenString(const BearerToken& token, std::chrono::system_clock::time_point now) {
  if (token.Empty()) return "Token(<empty>)";
  std::string out = "Token(" + SanitizedToken(token.Token);
  if (token.HasExpiry()) {
    // Rounds to the nearest second, ties to even; negative for a token that expired more than half
    // a second ago.
    const auto left = std::chrono::round<std::chrono::seconds>(token.ExpiresAt - now);
    out += ", expires at " + defaultTimeText(token.ExpiresAt) + ", in " + text::FormatDuration(left);
  }
  return out + ")";
}

std::string ExpiryText(const BearerToken& token) {
  if (!token.HasExpiry()) return "";
  return text::FormatRFC3339Nano(std::chrono::time_point_cast<std::chrono::nanoseconds>(token.ExpiresAt));
}

LogGroup TokenLogValue(const BearerToken& token) {
  LogGroup group = {{"token", SanitizedToken(token.Token)}};
  if (token.HasExpiry()) group.push_back({"expires_at", ExpiryText(token)});
  return group;
}

}  // namespace tarvix::auth
