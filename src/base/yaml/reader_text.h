// The text handed to the YAML reader, mended where the reader departs from
// YAML 1.2: it decodes the escapes \N and \_ of a double-quoted scalar to the
// lone bytes 0x85 and 0xA0, which are not UTF-8, and it reads a NUL byte as
// the start of an escape ("unknown escape character: ...") or, at the start
// of a text, as a sign of UTF-16 or UTF-32; and it takes a carriage return
// that no line feed follows for a character of its line, where YAML 1.1 and
// 1.2 alike break the line there. Text in UTF-16 or UTF-32 after
// its byte order mark is decoded to UTF-8 first, so that its escapes are
// mended as well and whoever writes the document again writes UTF-8; without
// the mark it is refused with what to do. Text that is none of these is
// refused, not mended: the reader keeps bytes that are no UTF-8, and a
// writer would write them back as they are or as U+FFFD.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "base/yaml/flow_depth.h"

namespace tarvix::yamldoc {

// The text of a document, ready for the reader: every \N and \_ of its
// double-quoted scalars written as the UTF-8 of U+0085 and U+00A0, which the
// reader keeps as they are. Each is two bytes for two, so every position the
// reader reports stays where it was. Escapes elsewhere (comments, plain,
// single-quoted and block scalars, "\\N") are text and stay. Every carriage
// return that no line feed follows is written as a line feed, the line
// break it is, byte for byte too. A text in UTF-16
// or UTF-32 that starts with its byte order mark is decoded to UTF-8 first;
// the reader's positions are of the UTF-8 it decodes such text to, so they
// stay too. Other text is refused as CheckDocumentText refuses it; in a
// wide text a NUL character as a NUL byte, a lone surrogate or a code unit
// the end cuts off as "invalid UTF-16 at line 1, column 4", a value above
// U+10FFFF as "invalid UTF-32 at ...", at the place in the UTF-8. Flow
// collections nested deeper than kMaxDepth are refused before the reader
// runs, as CheckFlowDepth refuses them. Every reader of YAML that someone
// else may have written reads its text through this.
Result<std::string> ReaderText(std::string_view text);

// ReaderText for a reader that keeps the text while the reader reads it:
// none when the text is read as it stands, so that a large document is not
// held twice. Given watch, a text read as it stands whose brackets of text
// the reader must read behind the depth scan's gate is left to the reader's
// own reading through *watch (ScanFlowDepth), so that it is read once.
Result<std::optional<std::string>> MendedReaderText(std::string_view text,
                                                    std::unique_ptr<FlowWatch>* watch = nullptr);

// A stream of text read where it stands, which must outlive it.
class TextStream : private std::streambuf, public std::istream {
 public:
  explicit TextStream(std::string_view text) : std::istream(static_cast<std::streambuf*>(this)) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

// What keeps a text without the byte order mark of UTF-16 or UTF-32 from
// being read as a document, named at its place (columns count bytes, as the
// YAML reader's do, and begin after a byte order mark of UTF-8): text in
// UTF-16 or UTF-32 as its first characters show it, "the text is neither
// UTF-8 nor UTF-16 or UTF-32 that starts with a byte order mark (it looks
// like UTF-16LE without one): convert it to UTF-8 or add the mark"; a NUL
// byte, "unexpected NUL byte at line 2, column 7"; text that is no UTF-8,
// "invalid UTF-8 at line 2, column 7". Of a NUL byte and text that is no
// UTF-8, the first is named. The readers of JSON check their text with this
// too.
Error CheckDocumentText(std::string_view text);

// Whether text starts with the byte order mark of UTF-16 or UTF-32, which
// ReaderText decodes it by.
bool WideByMark(std::string_view text);

}  // namespace tarvix::yamldoc
