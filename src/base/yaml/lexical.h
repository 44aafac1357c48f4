// The lexical pieces of YAML that more than one reader of our own must find
// where the YAML reader finds them: where the reader's positions begin, where
// a tag or an anchor ends, where a quoted scalar ends, and where a node's
// content begins. Every hand-written scan of YAML text finds them through
// these, so that no two disagree.
#pragma once

#include <yaml-cpp/mark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::yamldoc {

// The byte order mark of UTF-8. The reader skips it: its positions and the
// columns of the first line count from the byte after it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the reader's positions begin in text: past a byte order mark.
size_t TextOrigin(std::string_view text);

// The offset in text of a position the reader reports (a mark's pos).
size_t OffsetOf(std::string_view text, int readerPos);

// Where the byte at offset stands in text, as the reader and its messages
// count: lines and columns from 1, columns in bytes and, on the first line,
// after a byte order mark.
struct TextPlace {
  size_t line = 1;
  size_t column = 1;
};
TextPlace PlaceAt(std::string_view text, size_t offset);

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

// Where the content of the node the reader reports at mark begins, past the
// tag and the anchor it has (tagged, anchored) and the blanks after them. A
// "!" or "&" the node has not is no property of its own but its key's text
// (the pair "!: {a}" in a flow sequence is no mapping in braces).
size_t NodeContent(std::string_view text, const YAML::Mark& mark, bool tagged, bool anchored);

// The name of the anchor of the node the reader reports at mark, in text
// (the text it read); empty when none stands there.
std::string AnchorAt(std::string_view text, const YAML::Mark& mark);

// The YAML reader takes a quoted scalar that the end of the input cuts off
// as if it were closed there, holding all the rest of the text; only the
// last scalar of a document can be such a one. Refuses it at its opening
// quote: "line 2, column 9: the quoted scalar that starts here has no
// closing quote". text is the text the reader read and last the place of
// its last scalar as the reader gives it (at its first property); a scalar
// that is not quoted passes.
Error CheckLastQuoteClosed(std::string_view text, const YAML::Mark& last);

}  // namespace tarvix::yamldoc
