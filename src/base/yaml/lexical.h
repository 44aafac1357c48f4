// The lexical pieces of YAML that more than one reader of our own must find
// where the YAML reader finds them: where a tag or an anchor ends, where a
// quoted scalar ends, and where a node's content begins. Every hand-written
// scan of YAML text finds them through these, so that no two disagree.
#pragma once

#include <yaml-cpp/mark.h>

#include <cstddef>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::yamldoc {

// The characters that end a plain scalar and an anchor in a flow.
constexpr bool IsFlowIndicator(char c) { return c == ',' || c == '[' || c == ']' || c == '{' || c == '}'; }

// Where the tag ("!t", "!<...>") or anchor ("&a") at pos ends as the reader
// ends it: a tag at the first character no tag holds (a bracket, a quote),
// an anchor at a blank or a flow indicator. pos itself for any other text.
size_t PropertyEnd(std::string_view text, size_t pos);

// Where the quoted scalar whose opening quote is at quote ends: past its
// closing quote, which a backslash escapes in a double-quoted scalar and
// which is doubled for one in a single-quoted scalar. npos when the text
// does not close it.
size_t QuotedEnd(std::string_view text, size_t quote);

// Where the content of the node at pos begins: past its tags and anchors
// and the blanks and comments that may separate them from it.
size_t ContentStart(std::string_view text, size_t pos);

// The YAML reader takes a quoted scalar that the end of the input cuts off
// as if it were closed there, holding all the rest of the text; only the
// last scalar of a document can be such a one. Refuses it at its opening
// quote: "line 2, column 9: the quoted scalar that starts here has no
// closing quote". text is the text the reader read and last the place of
// its last scalar as the reader gives it (at its first property); a scalar
// that is not quoted passes.
Error CheckLastQuoteClosed(std::string_view text, const YAML::Mark& last);

}  // namespace tarvix::yamldoc
