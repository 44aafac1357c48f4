// JSON text read from outside the CLI (files, answers of servers, helpers'
// output) into documents, refused as the strict reader refuses it: the
// line, the column and what was expected, quoting nothing of the text,
// which in a credentials file or a token answer is the secret itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/errors/errors.h"
#include "base/jsontext/reader.h"

namespace tarvix::jsontext {

using ParseOptions = ReadOptions;

// Why text is not JSON ("line 3, column 5: expected ',' or '}', found a
// string"), or no error. A number too large for a document is refused as
// Parse refuses it.
Error CheckSyntax(std::string_view text, const ParseOptions& options = {});

// Every object of text, which CheckSyntax has accepted, holds each key
// once, keys compared after their escapes are read ("a" and "\u0061");
// the first key given again is refused by its path and both places:
// "field credHelpers: given twice (first at line 2, column 3) at line 9,
// column 3" (text::GivenTwice). The library's reader keeps the last of
// them without a word, and other programs reading the file another.
Error CheckUniqueKeys(std::string_view text);

// The document: integers that fit 64 bits as integers, other numbers as
// doubles; of a key given twice the last value counts.
Result<nlohmann::json> Parse(std::string_view text, const ParseOptions& options = {});
Result<nlohmann::ordered_json> ParseOrdered(std::string_view text, const ParseOptions& options = {});

// The text, as written, of the member key of every item of the list at
// listPath (keys from the top level): one entry per item, nothing for an
// item without that member or that is no object; nothing at all when no
// list stands there. Of a key given twice the last counts, as in Parse.
Result<std::vector<std::optional<std::string>>> MemberTexts(std::string_view text,
                                                           const std::vector<std::string>& listPath,
                                                           std::string_view key, const ParseOptions& options = {});

}  // namespace tarvix::jsontext
