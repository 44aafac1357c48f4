// UTF-8 checks for text that goes into JSON and YAML.
#pragma once

#include <string>
#include <string_view>

namespace tarvix::marshal {

// True for well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool IsValidUTF8(std::string_view text);

// The text with every byte that does not start a well-formed sequence
// replaced by U+FFFD.
std::string ToValidUTF8(std::string_view text);

}  // namespace tarvix::marshal
