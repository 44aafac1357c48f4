// Character classes with the meaning the CLI's quoting and log output use.
#pragma once

namespace tarvix::text {

// Printable: letters, marks, numbers, punctuation, symbols and the ASCII
// space (no other white space, no control or format characters).
bool IsPrint(char32_t r);

// White space: ASCII \t \n \v \f \r and space, U+0085, U+00A0 and the
// Unicode space separators.
bool IsSpace(char32_t r);

// A letter: general category L (upper, lower, title, modifier, other).
bool IsLetter(char32_t r);

// A decimal digit: general category Nd (not other numbers such as "²").
bool IsDigit(char32_t r);

}  // namespace tarvix::text
