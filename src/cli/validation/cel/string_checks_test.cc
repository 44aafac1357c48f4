/*
 * Runs the string checks over a table of named inputs and compares each answer with the expected
 * one. The rows pair accepted forms with near misses, so that a rule which becomes looser or
 * stricter shows up as a wrong answer. A new case needs just one more row.
 */
#include "cli/validation/cel/string_checks.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvix::validation::cel {
namespace {

TEST(StringChecks, WellKnownForms) {
  struct Case {
    std::string name;
    // Each row wraps its check in a lambda, which fixes the version, strict or port argument and
    // gives functions with different parameters one common signature. Default arguments are not
    // part of a function's type, so the functions could not be stored here directly.
    std::function<bool(std::string_view)> check;
    std::string input;
    bool want;
  };
  const std::vector<Case> cases = {
      {"hostname", [](auto s) { return IsHostname(s); }, "web-1.example.com", true},
      {"hostname trailing dot", [](auto s) { return IsHostname(s); }, "example.com.", true},
      {"hostname label starts with hyphen", [](auto s) { return IsHostname(s); }, "-a.com", false},
      {"hostname numeric top label", [](auto s) { return IsHostname(s); }, "1.2.3.4", false},
      {"hostname empty label", [](auto s) { return IsHostname(s); }, "a..b", false},
      {"email", [](auto s) { return IsEmail(s); }, "x+y@example.org", true},
      {"email two ats", [](auto s) { return IsEmail(s); }, "a@b@c", false},
      {"email dot at start", [](auto s) { return IsEmail(s); }, ".a@b.c", false},
      {"ipv4", [](auto s) { return IsIp(s, 4); }, "192.168.0.1", true},
      {"ipv4 leading zero", [](auto s) { return IsIp(s, 4); }, "192.168.00.1", false},
      {"ipv6 as v4", [](auto s) { return IsIp(s, 4); }, "::1", false},
      {"ipv6", [](auto s) { return IsIp(s, 6); }, "fe80::1", true},
      {"ipv6 zone", [](auto s) { return IsIp(s); }, "fe80::1%eth0", false},
      {"prefix lax host bits", [](auto s) { return IsIpPrefix(s); }, "10.0.0.1/8", true},
      {"prefix strict host bits", [](auto s) { return IsIpPrefix(s, 0, true); }, "10.0.0.1/8", false},
      {"prefix strict", [](auto s) { return IsIpPrefix(s, 4, true); }, "10.0.0.0/8", true},
      {"prefix without length", [](auto s) { return IsIpPrefix(s); }, "10.0.0.0", false},
      {"with prefixlen plain", [](auto s) { return IsIpWithPrefixLen(s); }, "10.0.0.1", true},
      {"uuid", [](auto s) { return IsUuid(s); }, "123e4567-e89b-12d3-a456-426614174000", true},
      {"uuid without dashes", [](auto s) { return IsUuid(s); }, "123e4567e89b12d3a456426614174000", false},
      {"trimmed uuid", [](auto s) { return IsTrimmedUuid(s); }, "123e4567e89b12d3a456426614174000", true},
      {"host and port", [](auto s) { return IsHostAndPort(s, true); }, "example.com:443", true},
      {"host and port v6", [](auto s) { return IsHostAndPort(s, true); }, "[::1]:80", true},
      {"host and port missing port", [](auto s) { return IsHostAndPort(s, true); }, "example.com", false},
      {"host and port too large", [](auto s) { return IsHostAndPort(s, true); }, "a.com:65536", false},
      {"uri", [](auto s) { return IsUri(s); }, "https://user@example.com:8080/a/b?q=1#f", true},
      {"uri without scheme", [](auto s) { return IsUri(s); }, "/a/b", false},
      {"uri with space", [](auto s) { return IsUri(s); }, "https://a b", false},
      {"uri ref relative", [](auto s) { return IsUriRef(s); }, "../a?b", true},
      {"uri ref bad escape", [](auto s) { return IsUriRef(s); }, "a%zz", false},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports all wrong rows, and the streamed
  // name and input tell which row failed.
  for (const Case& c : cases) EXPECT_EQ(c.check(c.input), c.want) << c.name << ": " << c.input;
}

}  // namespace
}  // namespace tarvix::validation::cel
