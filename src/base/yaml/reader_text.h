// The text a YAML reader reads, checked before the parser sees it. Bytes
// that are not UTF-8 and NUL bytes are refused where they stand: the parser
// would refuse the one with words of its own encodings, and a NUL byte is
// the end of the text to some readers and a character to others. Text in
// UTF-16 or UTF-32 after its byte order mark is decoded to UTF-8 (libyaml
// reads no UTF-32), so that whoever writes the document again writes UTF-8;
// without the mark it is refused with what to do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/yaml/place.h"

namespace tarvix::yamldoc {

// What keeps a text without the byte order mark of UTF-16 or UTF-32 from
// being read as a document, named at its place: text in UTF-16 or UTF-32
// as its first characters show it, "the text is neither UTF-8 nor UTF-16
// or UTF-32 that starts with a byte order mark (it looks like UTF-16LE
// without one): convert it to UTF-8 or add the mark"; a NUL byte, "line 2,
// column 7: unexpected NUL byte"; text that is no UTF-8, "line 2, column
// 7: invalid UTF-8". Of a NUL byte and text that is no UTF-8, the first is
// named. The readers of JSON check their text with this too, each place
// counted as they count (Counting::kJSON).
Error CheckDocumentText(std::string_view text, Counting counting = Counting::kYAML);

// The UTF-8 of a text in UTF-16 or UTF-32 that starts with its byte order
// mark, checked as CheckDocumentText checks text (a NUL character is a NUL
// byte; a lone surrogate or a code unit the end cuts off "line 1, column 4:
// invalid UTF-16", a value above U+10FFFF "...: invalid UTF-32", at the
// place in the UTF-8); none for any other text that CheckDocumentText
// passes, which is read as it stands, so that a large document is not held
// twice.
Result<std::optional<std::string>> DecodedText(std::string_view text);

// The text a reader reads, as DecodedText checks it: the UTF-8 it decodes,
// or the text itself.
Result<std::string> ReaderText(std::string_view text);

// Whether text starts with the byte order mark of UTF-16 or UTF-32, which
// DecodedText decodes it by.
bool WideByMark(std::string_view text);

}  // namespace tarvix::yamldoc
