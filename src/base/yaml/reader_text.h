// The text handed to the YAML reader, mended where the reader departs from
// YAML 1.2: it decodes the escapes \N and \_ of a double-quoted scalar to the
// lone bytes 0x85 and 0xA0, which are not UTF-8, and it reads a NUL byte as
// the start of an escape ("unknown escape character: ...") or, at the start
// of a text, as a sign of UTF-16 or UTF-32. Text in UTF-16 or UTF-32 is
// decoded to UTF-8 first, so that its escapes are mended as well and whoever
// writes the document again writes UTF-8. Text that is none of these is
// refused, not mended: the reader keeps bytes that are no UTF-8, and a
// writer would write them back as they are or as U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::yamldoc {

// text with every \N and \_ of its double-quoted scalars written as the
// UTF-8 of U+0085 and U+00A0, which the reader keeps as they are. Each is two
// bytes for two, so every position the reader reports stays where it was.
// Escapes elsewhere (comments, plain, single-quoted and block scalars, "\\N")
// are text and stay. Text in UTF-16 or UTF-32, as YAML tells it by its first
// bytes (a byte order mark, or the NUL bytes of a first ASCII character), is
// decoded to UTF-8 first; the reader's positions are of the UTF-8 it decodes
// such text to, so they stay too. Text that is no UTF-8, UTF-16 or UTF-32 is
// refused at its place, which the reader would keep or mend into U+FFFD:
// "invalid UTF-8 at line 2, column 7", "invalid UTF-16 at line 1, column 4"
// (a lone surrogate, a code unit the end cuts off), "invalid UTF-32 at ..."
// (a value above U+10FFFF), the place being in the UTF-8 as for the reader.
Result<std::string> WithUTF8Escapes(std::string_view text);

// WithUTF8Escapes for a text that holds no NUL byte; a NUL byte is the error
// "unexpected NUL byte at line 2, column 7" (columns count bytes, as the
// reader's do, and begin after a byte order mark). A text in UTF-16 or
// UTF-32 that starts with its byte order mark is decoded first, and a NUL
// character in it is named at its place in the UTF-8. Of a NUL byte and
// text that is no UTF-8, the first is named. Every reader of YAML that
// someone else may have written reads its text through this.
Result<std::string> ReaderText(std::string_view text);

// Whether text starts with the byte order mark of UTF-16 or UTF-32, in either
// byte order, by which the reader decodes it as such.
bool StartsWithWideByteOrderMark(std::string_view text);

}  // namespace tarvix::yamldoc
