/*
 * Runs the parser over a table of good and bad texts, where one column holds either the expected
 * type or the exact error message.
 */
#include "base/http/media_type.h"

#include <gtest/gtest.h>

namespace tarvix::http {
namespace {

TEST(MediaTypeTest, Table) {
  struct Case {
    std::string in;
    std::string type;  // or the error text
    bool ok;
  } cases[] = {
      {"application/json", "application/json", true},
      {"Application/JSON; charset=utf-8", "application/json", true},
      {"application/json;charset=\"utf-8\"; q=1;", "application/json", true},
      {"text/plain", "text/plain", true},
      {"", "no media type", false},
      {"application", "expected slash after first token", false},
      {"application/", "expected token after slash", false},
      {"application/json x", "unexpected content after media subtype", false},
      {"application/json; charset", "invalid media parameter", false},
      {"application/json; a=1; A=2", "duplicate parameter name", false},
  };
  for (const Case& c : cases) {
    Result<MediaType> mt = ParseMediaType(c.in);
    EXPECT_EQ(mt.ok(), c.ok) << c.in;
    // The message is read only when parsing failed, as a result holds either a value or an error.
    EXPECT_EQ(mt.ok() ? mt->type : mt.error().Message(), c.type) << c.in;
  }
  // Checks what the table does not: the name is stored in lower case and the value without its
  // quotes.
  EXPECT_EQ(ParseMediaType("application/json; Charset=\"utf-8\"")->params.at("charset"), "utf-8");
}

}  // namespace
}  // namespace tarvix::http
