// Readings of a text the stream's escapes do not make (escapes.h): the
// backslashes and the quoting a shell writes a word with ("printf %q"'s
// "correct\ horse", "set -x"'s "'it'\''s'"), quoted-printable and MIME's
// Q-words ("tr=C3=A8s", "=?UTF-8?Q?a_b?="), and CSV's quotes doubled again
// where a CSV field is quoted inside another ("""""" for a value's quote).
// Each is a text inside the text (inside.h) that the search reads as it
// reads any, so that each composes with the stream's escapes and with the
// other readings, up to kMostLevels in all. A text is read so only where
// one of them begins: a backslash before a byte a shell escapes that the
// stream reads as itself, "'\''" or "'\"'\"'", "=" before two hex digits a
// quoted-printable writer escapes, a soft line break or a Q-word's head,
// four double quotes in a row; one scan of the text finds those.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/secrets/readings/inside.h"

namespace tarvix::secrets::internal {

// One of those readings of a text, and whether it reads CSV's quotes.
struct OtherReading {
  InnerText inner;
  bool quotes = false;
};

// The readings text holds from `from` on, each of reach bytes on either
// side of each place one of them begins. The search reads them where the
// first scan of a text (formsFrom) finds an escape or a form may begin, and
// from there: a text whose value the readings would give holds one of its
// bytes as they stand, or an escape, before them.
// Where a text was read out of another (inside.h): that text and the places
// of the bytes read.
struct ReadOutOf {
  std::string_view text;
  const std::vector<std::pair<size_t, size_t>>& places;
};
std::vector<OtherReading> otherReadings(std::string_view text, size_t from, const std::function<size_t()>& reach,
                                        const ReadOutOf* outOf = nullptr);

// Of the runs found in a reading of CSV's quotes, the quotes at their edges
// (escaped or not) left out: a pair that reads as a value's quote may be
// the text's own quotes ("\"\"" of a value, "\\\"" and the quote that
// closes a JSON text), and a value's quotes at its edges are found beside
// the text's as they stand.
void trimEdgeQuotes(const InnerText& inner, SecretRuns& found);

// Whether bytes, read one level out of a text (the bytes an escape of the
// text stands for and what follows it), begin one of those readings at their
// first byte: "\\ " of a JSON text, "%3DC3" of a URL.
bool beginsOtherReading(std::string_view bytes);

// Whether a shell writes c after a backslash where the stream reads both as
// they stand.
bool shellEscapes(unsigned char c);

}  // namespace tarvix::secrets::internal
