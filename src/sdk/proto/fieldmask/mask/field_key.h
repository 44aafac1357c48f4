// FieldKey: one step of a field path: a field name, a map key or the decimal
// index of a list element. Any byte string is a key; keys compare bytewise.
#pragma once

#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::mask {

using FieldKey = std::string;

// The key as written in a mask text: unchanged when it is one or more ASCII
// letters, digits and underscores, otherwise a JSON string literal.
std::string MarshalFieldKey(std::string_view key);

// The key as a JSON string literal, plain keys included.
std::string MarshalFieldKeyText(std::string_view key);

// Reads one JSON string literal (surrounding JSON blanks allowed). On failure
// the key is left empty and the decoder's error is returned.
Error UnmarshalFieldKeyText(FieldKey& key, std::string_view text);

}  // namespace tarvix::mask
