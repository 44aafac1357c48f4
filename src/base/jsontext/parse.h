// JSON text read from outside the CLI (files, answers of servers, helpers'
// output), refused in the CLI's own words: the line, the column and what
// was expected. The library's own message quotes the token it read last,
// which in a credentials file or a token answer is the secret itself.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/errors/errors.h"

namespace tarvix::jsontext {

struct ParseOptions {
  // Only the first value counts and whatever follows it is left unread, as
  // a stream reader takes it.
  bool firstValue = false;
  // Deeper nesting is refused: no document the CLI reads comes close.
  int maxDepth = 1000;
};

// Why text is not JSON ("line 3, column 5: unexpected string literal;
// expected '}'"), or no error.
Error CheckSyntax(std::string_view text, const ParseOptions& options = {});

// Every object of text, which CheckSyntax has accepted, holds each key
// once, keys compared after their escapes are read ("a" and "\u0061");
// the first key given again is refused by its path and both places:
// "field credHelpers: given twice (first at line 2, column 3) at line 9,
// column 3" (text::GivenTwice). The library's reader keeps the last of
// them without a word, and other programs reading the file another.
Error CheckUniqueKeys(std::string_view text);

Result<nlohmann::json> Parse(std::string_view text, const ParseOptions& options = {});
Result<nlohmann::ordered_json> ParseOrdered(std::string_view text, const ParseOptions& options = {});

}  // namespace tarvix::jsontext
