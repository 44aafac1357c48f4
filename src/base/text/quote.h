// Double-quoted string literals in the exact form the CLI shows quoted values
// in messages and logs (the C-like %q form): the output must match byte for
// byte, so the escaping rules below are fixed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvix::text {

// s between double quotes. \a \b \f \n \r \t \v, backslash and double quote
// are escaped with a backslash; other ASCII control bytes and every byte of
// invalid UTF-8 become \xNN; non-printable runes become \uNNNN (or
// \UNNNNNNNN above U+FFFF); printable Unicode is kept as is.
std::string Quote(std::string_view s);
void AppendQuote(std::string& out, std::string_view s);

// Text from elsewhere (a server) made harmless on a terminal: control
// characters other than line feed and tab (C0, DEL and C1, which move the
// cursor, retitle the window or ring the bell) are written as Quote writes
// them (\r, \x1b, \u009b), and so is every byte of invalid UTF-8 (\xff).
// Everything else, backslashes and quotes included, stays as it is.
std::string EscapeControls(std::string_view s);
// The same, appended to out.
void AppendEscapedControls(std::string& out, std::string_view s);
// The length of the longest prefix of s that EscapeControls leaves as it is:
// s.size() when there is nothing to escape.
size_t ControlFreePrefix(std::string_view s);

// r between single quotes (the %q form of a character): escaped as Quote
// escapes, except that ' is escaped and " is not. An invalid code point is
// written as U+FFFD.
std::string QuoteRune(char32_t r);

// True when s can be written between backquotes unchanged: valid UTF-8
// without control characters other than tab, without a backquote, DEL or a
// byte order mark.
bool CanBackquote(std::string_view s);

// The alternate %#q form: `s` when CanBackquote(s), else Quote(s).
std::string QuoteBackquote(std::string_view s);

}  // namespace tarvix::text
