/*
 * Pins down the text FormatError builds for service errors and the order in which violationFields
 * merges field paths. One table builds errors from the badRequest and quota details, formats them
 * with or without the create command of a testing::Tree, and compares both the text and the ok
 * result. The command supplies the flags that field paths are translated to. A last check after
 * the table covers which parts of the text are quoted.
 */
#include "cli/warnings/format_error.h"

#include <gtest/gtest.h>

#include "cli/warnings/testing.h"
#include "sdk/serviceerror/serviceerror.h"

namespace tarvix::warnings {
namespace {

using serviceerror::BadRequest;
using serviceerror::Detail;
using serviceerror::QuotaFailure;
using serviceerror::RetryType;

// All violations share one detail, so the cases differ just in each violation's three values:
// field path, message and related fields.
Detail badRequest(std::vector<BadRequest::Violation> violations) {
  return Detail{"compute", "BR1", RetryType::Unspecified, BadRequest{std::move(violations)}};
}

// In the expected texts 8 comes out as the limit and 16 as the requested amount; eu-north1 does
// not show up.
Detail quota() {
  return Detail{"compute", "Q1", RetryType::Nothing, QuotaFailure{{{"cpu", "too many", "8", "16", "eu-north1"}}}};
}

TEST(FormatErrorTest, BadRequestsShowFlags) {
  // Its text heads the expected output even in the wrapped case: "create" from errors::Wrap does
  // not appear.
  const Error base = errors::New("call failed");
  testing::Tree tree;
  struct Case {
    std::string name;
    Error err;
    bool withCommand = true;
    std::string want;
    // Independent of the text: without a bad request ok is false although the quota text is filled
    // in, while a plain error gives false with an empty text.
    bool wantOK = true;
  };
  // Related fields "a", "b", "", "a" with field "a" give "a, b": the blank and the repeat go, and
  // the field is already listed. Neither has a flag in the tree, so both stay paths. With an empty
  // message the line ends after the fields, without a colon.
  const std::vector<Case> cases = {
      {"not a service error", errors::New("plain"), true, "", false},
      {"field mapped to its flag", serviceerror::NewError(base, {badRequest({{"spec.name", "is required", {}}})}, ""),
       true,
       "call failed\ncaused by service error:\n"
       "  Bad Request BR1: service compute, violations:\n"
       "    --spec-name: is required"},
      {"found through wrapping",
       errors::Wrap(serviceerror::NewError(base, {badRequest({{"spec.size", "too small", {}}})}, "req-1"), "create"),
       true,
       "call failed\nrequest = req-1\ncaused by service error:\n"
       "  Bad Request BR1: service compute, violations:\n"
       "    --spec-size: too small"},
      {"related fields first, the field once",
       serviceerror::NewError(base, {badRequest({{"a", "conflict", {"a", "b", "", "a"}}})}, ""), true,
       "call failed\ncaused by service error:\n"
       "  Bad Request BR1: service compute, violations:\n"
       "    a, b: conflict"},
      {"fields without message, message without fields, several lines",
       serviceerror::NewError(base, {badRequest({{"spec.size", "", {"spec.name"}}, {"", "bad request", {}}})}, ""),
       true,
       "call failed\ncaused by service error:\n"
       "  Bad Request BR1: service compute, violations:\n"
       "    --spec-name, --spec-size\n"
       "    bad request"},
      {"without a command paths stay",
       serviceerror::NewError(base, {badRequest({{"spec.name", "is required", {}}})}, ""), false,
       "call failed\ncaused by service error:\n"
       "  Bad Request BR1: service compute, violations:\n"
       "    spec.name: is required"},
      {"quota failure keeps its own text",
       serviceerror::NewError(base, {badRequest({{"spec.size", "too big", {}}}), quota()}, ""), true,
       "call failed\ncaused by service errors:\n"
       "  Bad Request BR1: service compute, violations:\n"
       "    --spec-size: too big\n"
       "  Quota failure Q1: service compute, violations:\n"
       "    cpu (limit 8, requested 16): too many"},
      {"no bad request: the caller's text", serviceerror::NewError(base, {quota()}, ""), true,
       "call failed\ncaused by service error:\n"
       "  Quota failure Q1: service compute, violations:\n"
       "    cpu (limit 8, requested 16): too many",
       false},
      {"unknown field path stays", serviceerror::NewError(base, {badRequest({{"metadata.id", "bad", {}}})}, ""), true,
       "call failed\ncaused by service error:\n"
       "  Bad Request BR1: service compute, violations:\n"
       "    metadata.id: bad"},
      {"no violations", serviceerror::NewError(base, {badRequest({})}, ""), true,
       "call failed\ncaused by service error:\n"
       "  Bad Request BR1: service compute, violations:\n  "},
  };
  for (const Case& c : cases) {
    auto [text, ok] = FormatError(c.withCommand ? tree.create.get() : nullptr, c.err);
    EXPECT_EQ(text.text, c.want) << c.name;
    EXPECT_EQ(ok, c.wantOK) << c.name;
  }
  // A flag's name is the CLI's own; a path it has none for and the message
  // are the server's texts.
  auto [text, ok] = FormatError(
      tree.create.get(), serviceerror::NewError(base, {badRequest({{"spec.name", "is required", {"metadata.id"}}})}, ""));
  ASSERT_TRUE(ok);
  std::vector<std::string> quoted;
  for (const auto& [begin, end] : text.quotes) quoted.push_back(text.text.substr(begin, end - begin));
  // The violation's line reads metadata.id, --spec-name: is required. The flag is left out of the
  // quotes, as is the base error's text.
  EXPECT_EQ(quoted, (std::vector<std::string>{"BR1", "compute", "metadata.id", "is required"})) << text.text;
}

TEST(ViolationFieldsTest, Table) {
  struct Case {
    std::vector<std::string> related;
    std::string field;
    std::vector<std::string> want;
  };
  // The field goes last unless a related entry already names it: {"b", "", "b", "c"} with "a"
  // gives b, c, a, while {"a", "b"} with "a" keeps a in front.
  const std::vector<Case> cases = {
      {{}, "", {}},
      {{}, "a", {"a"}},
      {{"a", "b"}, "a", {"a", "b"}},
      {{"b", "", "b", "c"}, "a", {"b", "c", "a"}},
      {{"x"}, "", {"x"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(violationFields(cases[i].related, cases[i].field), cases[i].want) << "case " << i;
  }
}

}  // namespace
}  // namespace tarvix::warnings
