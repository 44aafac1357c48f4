// The forms in which the gate holds a value: what the stream (escapes.h)
// reads where an echo wrote the value.
#pragma once

#include <string>
#include <string_view>

#include "base/secrets/pattern_matcher.h"

namespace tarvix::secrets::internal {

// The forms of a held value, as the stream reads them, into forms.
void addForms(std::string_view value, PatternMatcher::Patterns& forms);

// The standard base64 of bytes, without padding.
std::string base64Of(std::string_view bytes);

}  // namespace tarvix::secrets::internal
