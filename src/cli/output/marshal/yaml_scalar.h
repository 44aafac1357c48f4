// How a string is written as a YAML scalar so that it reads back as the same
// string: plain when that is unambiguous, quoted when the text would read as
// another type (null, boolean, number, timestamp: yamldoc::ReadsAsNonString)
// or carries YAML syntax, a literal block for multi-line text.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::marshal {

enum class ScalarStyle { kPlain, kSingleQuoted, kDoubleQuoted, kLiteral };

// The style of a string in block context. A simple key (one written before
// ": " on the same line) never gets the literal style.
ScalarStyle ChooseScalarStyle(std::string_view value, bool simpleKey);

// 'text' with every ' doubled. Only for text without line breaks, tabs or
// non-printable characters.
void AppendSingleQuoted(std::string& out, std::string_view value);

// "text" with ", \, tabs, line breaks (also \r, U+0085, U+2028, U+2029) and
// non-printable characters escaped in YAML's escape forms (\n, \t, \e, \x7F,
// \uFEFF, ...). value must be valid UTF-8.
void AppendDoubleQuoted(std::string& out, std::string_view value);

}  // namespace tarvix::marshal
