// The lexical pieces of YAML that more than one reader of our own must find
// where the YAML reader finds them: where the reader's positions begin, where
// a tag or an anchor ends, where a quoted scalar ends, and where a node's
// content begins. Every hand-written scan of YAML text finds them through
// these, so that no two disagree.
#pragma once

#include <yaml-cpp/mark.h>

#include <cstddef>
#include <optional>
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

// Whether tag, as the reader resolves it (a %TAG directive's prefix
// before the node's suffix), is made of what a tag may hold: the
// characters of a URI, and "%" only before two hexadecimal digits.
bool IsWellFormedTag(std::string_view tag);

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

// YAML takes a carriage return that no line feed follows for a line break,
// as one before a line feed; the library takes it for a character of its
// line. BreakLoneCarriageReturns writes each as a line feed, one byte for
// one, so that every position the library reports stays where it was and
// every line it counts is a line of the document.
bool HasLoneCarriageReturn(std::string_view text);
void BreakLoneCarriageReturns(std::string& text);

// The reader's mark of the byte at offset of text: PlaceAt as lines and
// columns from 0, and its position after a byte order mark.
YAML::Mark MarkAt(std::string_view text, size_t offset);

// The first tab of the blanks that begin the line of pos, when only blanks
// stand before pos on its line (npos otherwise), and how many spaces come
// before that tab.
struct IndentationTab {
  size_t tab = std::string_view::npos;
  int spaces = 0;
};
IndentationTab IndentationTabAt(std::string_view text, size_t pos);

// The value YAML reads in the block scalar whose indicator ("|" or ">") is
// at pos, where the reader reads another: a folded scalar that keeps its
// final line breaks (">+") loses one of them to the reader where its last
// line is not more indented than its text. value is what the reader read,
// owner the indentation of the collection that holds the scalar (-1 at the
// top of the document), which an indentation indicator counts from. None
// where the reader's value stands.
std::optional<std::string> MendedBlockScalar(std::string_view text, size_t pos, int owner, std::string_view value);

// Where the quoted scalar whose node the reader places at mark (at its first
// property) opens, when the text does not close it: the reader takes such a
// scalar as if it were closed at the end of the input. npos for a scalar
// that is not quoted or is closed.
size_t UnclosedQuoteAt(std::string_view text, const YAML::Mark& mark);

// The YAML reader takes a quoted scalar that the end of the input cuts off
// as if it were closed there, holding all the rest of the text; only the
// last scalar of a document can be such a one. Refuses it at its opening
// quote: "line 2, column 9: the quoted scalar that starts here has no
// closing quote". text is the text the reader read and last the place of
// its last scalar as the reader gives it (at its first property); a scalar
// that is not quoted passes.
Error CheckLastQuoteClosed(std::string_view text, const YAML::Mark& last);

}  // namespace tarvix::yamldoc
