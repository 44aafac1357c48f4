/*
 * Checks the exact texts of service errors and the ranges in them that quote the server. Details
 * are built by hand here, without protobuf messages, so the tests depend on the formatting code
 * and not on the conversion. They go from whole errors to quoted ranges, then to the text of
 * single details, and end with formatter fallback and unwrapping. Texts are compared byte for
 * byte, so a changed blank or line break in a template fails here.
 */
#include "sdk/serviceerror/serviceerror.h"

#include <gtest/gtest.h>

#include "sdk/status/status.h"

namespace tarvix::serviceerror::serviceerror_test {
namespace {

// Leaves source at its null default, as for any detail built by hand. The first violation has a
// region to show that the text leaves it out.
Detail quota() {
  return Detail{"compute", "Q1", RetryType::Nothing,
                QuotaFailure{{{"cpu", "too many", "8", "16", "eu-north1"}, {"gpu", "none left", "0", "1", ""}}}};
}
Detail badRequest() {
  return Detail{"compute", "BR", RetryType::Unspecified, BadRequest{{{"spec.name", "required", {}}}}};
}

TEST(ServiceErrorTest, Text) {
  const tarvix::Error notFound = status::NewError(status::Code::NotFound, "missing");
  // The line break inside the message is what pushes the request ID onto its own line, even with
  // no details present.
  const tarvix::Error multiLine = status::NewError(status::Code::Internal, "first\nsecond");
  struct Case {
    std::string name;
    tarvix::Error err;
    std::string text;
  };
  // The violation lines stand four blanks deep because two come from their own template and two
  // from addIndent. The heading is singular for one detail and plural for two.
  const std::vector<Case> cases = {
      {"no details, no request ID", NewError(notFound, {}, ""), "rpc error: code = NotFound desc = missing"},
      {"request ID only", NewError(notFound, {}, "r-1"), "rpc error: code = NotFound desc = missing request = r-1"},
      {"multi-line message puts request ID on its own line", NewError(multiLine, {}, "r-1"),
       "rpc error: code = Internal desc = first\nsecond\nrequest = r-1"},
      {"one detail",
       NewError(notFound, {Detail{"compute", "NF", RetryType::Unspecified, ResourceNotFound{"computeinstance-1"}}},
                "r-1"),
       "rpc error: code = NotFound desc = missing\nrequest = r-1\ncaused by service error:\n"
       "  Resource not found NF: service compute, resource ID: computeinstance-1"},
      {"two details, violations four deep", NewError(notFound, {quota(), badRequest()}, "r-2"),
       "rpc error: code = NotFound desc = missing\nrequest = r-2\ncaused by service errors:\n"
       "  Quota failure Q1: service compute, violations:\n"
       "    cpu (limit 8, requested 16): too many\n"
       "    gpu (limit 0, requested 1): none left\n"
       "  Bad Request BR: service compute, violations:\n"
       "    spec.name: required"},
      {"detail without request ID", NewError(notFound, {Detail{"iam", "X", RetryType::Call, Unknown{}}}, ""),
       "rpc error: code = NotFound desc = missing\ncaused by service error:\n  Service iam error X"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.err.Message(), c.text) << c.name;
}

// The server's texts (its message, the request ID, each field of a
// detail) are quoted where they stand in the text, indented lines too; a
// formatter's text is quoted where it says.
TEST(ServiceErrorTest, QuotesTheServersTextsWhereTheyStand) {
  const tarvix::Error call = status::NewError(status::Code::InvalidArgument, "line one\nline two");
  // The line break inside the violation's message makes addIndent insert blanks in the middle of a
  // quoted text.
  const Detail twoLines{"compute", "BR", RetryType::Unspecified, BadRequest{{{"spec.name", "first\nsecond", {}}}}};
  // Cuts out each quoted range, taking the end as one past the last byte, so a range that is off
  // by one shows up as a wrong string.
  const auto quotedIn = [](const errors::QuotedText& message) {
    std::vector<std::string> out;
    for (const auto& [begin, end] : message.quotes) out.push_back(message.text.substr(begin, end - begin));
    return out;
  };
  const tarvix::Error err = NewError(call, {twoLines, quota()}, "req-9");
  const auto* se = errors::As<Error>(err);
  ASSERT_NE(se, nullptr);
  const errors::QuotedText own = se->FormatDetails(nullptr);
  EXPECT_EQ(own.text, se->Message());
  // The order is that of the printed text: server message, request ID, then code before service
  // for each detail. "first\n  second" contains the two blanks of the indent, as the range spans
  // both lines. For a quota violation the message comes after limit and requested.
  EXPECT_EQ(quotedIn(own), (std::vector<std::string>{"line one\nline two", "req-9", "BR", "compute", "spec.name",
                                                     "first\n  second", "Q1", "compute", "cpu", "8", "16",
                                                     "too many", "gpu", "0", "1", "none left"}));
  // Returns an empty text for other kinds, so the quota detail keeps its own.
  const errors::QuotedText formatted = se->FormatDetails([](const Detail& d) {
    return d.As<BadRequest>() ? errors::QuoteInto("mapped {}", {"a\nb"}) : errors::QuotedText{};
  });
  // Ranges 0 and 1 are the server's message and the request ID, which makes 2 the formatter's
  // quoted text.
  EXPECT_EQ(quotedIn(formatted)[2], "a\n  b");
  // Nine bytes are the two blanks of indent plus the seven of "mapped ", so the range must begin
  // right after them.
  EXPECT_EQ(formatted.text.substr(formatted.quotes[2].first - 9, 9), "  mapped ");
}

// Calls String directly, so nothing is indented by an enclosing error and a violation line has
// just its own two blanks.
TEST(ServiceErrorTest, DetailTexts) {
  struct Case {
    std::string name;
    DetailBody body;
    std::string text;
  };
  // Unknown names the service before the code, while the other kinds put the code first. The empty
  // violation list keeps the line break that ends its head.
  const std::vector<Case> cases = {
      {"unknown gives service first", Unknown{}, "Service svc error C"},
      {"empty violation list", BadRequest{}, "Bad Request C: service svc, violations:\n"},
      {"bad resource state", BadResourceState{"r", "stopped"},
       "Bad resource state C:\n  service svc:\n  resource ID: r\n  message: stopped"},
      {"already exists", ResourceAlreadyExists{"r"}, "Resource already exists C: service svc, resource ID: r"},
      {"out of range", OutOfRange{"5", "3"}, "Out of range C: service svc, requested: 5, limit: 3"},
      {"permission denied", PermissionDenied{"r"}, "Permission denied C: service svc, resource ID: r"},
      {"resource conflict", ResourceConflict{"r", "busy"}, "Resource conflict C: service svc, resource ID r: busy"},
      {"operation aborted", OperationAborted{"r", "op1", "op2"},
       "Operation aborted C: service svc, resource: r, aborted operation ID: op1, new operation ID: op2"},
      {"operation conflict", OperationConflict{"r", "op3"},
       "Operation conflict C: service svc, resource: r, conflicting operation ID: op3"},
      {"too many requests", TooManyRequests{"rate"}, "Too many requests C: service svc: rate"},
      {"not enough resources", NotEnoughResources{{{"gpu", "sold out", "4"}}},
       "Not enough resources C: service svc, violations:\n  gpu (requested 4): sold out"},
      {"internal", Internal{"req", "tr"}, "Internal error C: service svc, request ID: req, trace ID: tr"},
  };
  for (const auto& c : cases) {
    Detail d{"svc", "C", RetryType::Unspecified, c.body};
    EXPECT_EQ(d.String(), c.text) << c.name;
  }
}

TEST(ServiceErrorTest, FormatterFallsBackAndUnwrapSeesTheCall) {
  const tarvix::Error call = status::NewError(status::Code::InvalidArgument, "bad");
  // The extra layer from Wrap checks that a service error is still found when it is not the
  // outermost error.
  const tarvix::Error err = errors::Wrap(NewError(call, {quota(), badRequest()}, ""), "create");
  const auto* se = errors::As<Error>(err);
  ASSERT_NE(se, nullptr);
  // Only the bad request gets a text from this formatter; the quota detail falls back to its own.
  const std::string text = se->FormatDetails([](const Detail& d) {
    return d.As<BadRequest>() ? errors::QuotedText{"Bad Request mapped", {}} : errors::QuotedText{};
  }).text;
  // The text starts at the wrapped call's error, without "create", because FormatDetails runs on
  // the service error below that layer.
  EXPECT_EQ(text,
            "rpc error: code = InvalidArgument desc = bad\ncaused by service errors:\n"
            "  Quota failure Q1: service compute, violations:\n"
            "    cpu (limit 8, requested 16): too many\n"
            "    gpu (limit 0, requested 1): none left\n"
            "  Bad Request mapped");
  EXPECT_EQ(se->Wrapped(), call);
  // The status code has to be found through two layers, the Wrap and the service error.
  EXPECT_EQ(status::CodeFromError(err), status::Code::InvalidArgument);
  // A nil wrapped error gives nil even when details and a request ID are passed.
  EXPECT_FALSE(NewError(tarvix::Error(), {quota()}, "r"));
}

}  // namespace
}  // namespace tarvix::serviceerror::serviceerror_test
