// The forms in which the gate holds a value: what the stream (escapes.h)
// reads where an echo wrote the value. Each form an echo writes is one row
// of Forms(), with the encoder that writes it; the held patterns, the tests
// and the fuzz target all take the forms from there, so that a new form is
// one row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/secrets/search/pattern_matcher.h"

namespace tarvix::secrets::internal {

// How the search finds a value in a form.
enum class Found {
  // The stream reads the form back to a pattern another row holds: nothing
  // to add.
  kReadBack,
  // The automaton holds what the stream reads of the form (Form::held where
  // the row says otherwise).
  kHeld,
  // The stream reads the form as each pattern held for the value with some
  // of its characters otherwise: Form::held of each is held too.
  kEachHeld,
  // The search decodes the form itself (runs of base64 and hex).
  kDecoded,
  // The search reads the value's white space loosely (loose_channel.h): a
  // run of blanks, line breaks, no-break spaces or the blank YAML's fold
  // escapes after the backslash that ends a line, for a run of the value's,
  // and a line break for nothing where a word wrapper broke a word.
  kFolded,
};

// One form an echo writes a value in.
struct Form {
  std::string_view name;
  // The value, bytes of any kind, as the echo writes it.
  std::string (*encode)(std::string_view value);
  Found found;
  // kHeld: the pattern held for a value, where it is not what the stream
  // reads of encode(value); kEachHeld: the pattern held for each pattern.
  std::string (*held)(std::string_view value) = nullptr;
  // The echo writes the value's backslashes and percent signs as they
  // stand: a value that ends in the beginning of an escape reads, with the
  // text after it, as another byte.
  bool keepsEscapes = false;
  // The echo breaks lines as YAML's double-quoted style folds them, which
  // the search reads as YAML does (stream_readings.h); a kHeld row is held
  // as YAML reads it too.
  bool foldsAsYaml = false;
};

// Every form an echo writes a value in (encoders.cc).
std::span<const Form> Forms();

// The bytes a value holds, a bit each.
using ByteSet = std::array<uint64_t, 4>;
ByteSet bytesOf(std::string_view value);
// Whether row of Forms() writes each of bytes as it stands, and the stream
// reads it so too: a value made of those alone is, in that row's form, what
// is held for it already.
bool keepsAll(size_t row, const ByteSet& bytes);

// The kinds of the patterns the forms hold apart from the others
// (PatternMatcher::Patterns::AddApart), each with what the search checks
// of the text where it finds one.
enum ApartKind : uint8_t {
  // A form as the loose reading holds it (loose_channel.h): extra holds,
  // a byte for each gap between two of its bytes, whether white space
  // stands there.
  kLoosePattern = 1,
  // What is left of a value beside the last bytes an escape of the text
  // reads, where that escape takes in the value's first bytes: it is the
  // value only where the escape of the text at its first byte ends with
  // those bytes of the value (extra), not where the text's own escape reads
  // the same ("\"" before "222..." of a value "2222...", "\x22" taking in
  // its first two bytes).
  kBesideFirst = 2,
  // The same where the escape takes in the value's last bytes: extra holds
  // how many bytes of the pattern the escape reads (one byte) and then the
  // value's last bytes, which its letters begin with.
  kBesideLast = 3,
  // The same as kBesideFirst for what is left long enough for a form that
  // would be found across the beginning of the value written whole: only
  // the bytes of what is left are hidden, and the escape's stay, as where
  // what is left stands alone. Extra holds how many bytes of the pattern
  // the escape reads (one byte), then the value's first bytes.
  kAfterFirst = 4,
  // What is left of a value where an escape of the text takes in its first
  // bytes, long enough to be found alone: it is the value only where an
  // escape of the text ends just before it whose letters end with those
  // bytes (extra), as "\\t" takes in the "t" of "the cat ..."; elsewhere
  // ("she cat ...") it is other text that shares the value's last bytes.
  // Only the bytes of what is left are hidden, the escape's stay.
  kAfterEscape = 5,
};

// Whether an escape of text ends at `at`, the layout the stream leaves out
// after it aside, whose letters (without the layout inside them) end with
// those of letters: where a form of kAfterEscape that begins at `at` is the
// value's.
bool escapeEndsBefore(std::string_view text, size_t at, std::string_view letters);

// The forms of a held value, as the stream reads them, into forms. Returns
// whether the value must be found as it stands as well: where the text's
// escape takes in its first bytes (or its last ones) and what the stream
// reads of the rest is too short for a form ("\" before "u000D tv" and a
// NUL, which reads as a line break, indentation and three bytes), nothing
// in the stream tells the value from other text, but the text holds it as
// it stands.
// Texts an echo writes the value in that the stream reads as too few
// bytes for a form (the value wrapped at a blank where an escape of the
// line it ends and the next one takes in all of it) go into standing, to be
// found as they stand.
bool addForms(std::string_view value, PatternMatcher::Patterns& forms, std::vector<std::string>* standing = nullptr);

// The standard base64 of bytes, without padding.
std::string base64Of(std::string_view bytes);

// The first `characters` characters of text (UTF-8) as Latin-1's bytes, as
// a writer of that charset sends them; empty where one is no Latin-1's.
std::string latin1Of(std::string_view text, size_t characters = std::string_view::npos);

// bytes as quoted-printable writes them: a byte outside ASCII and "=" as
// "=" and two capital hex digits; in a MIME Q-word "?" and "_" so too, and
// a blank as "_".
std::string quotedPrintableOf(std::string_view bytes, bool qWord = false);

}  // namespace tarvix::secrets::internal
