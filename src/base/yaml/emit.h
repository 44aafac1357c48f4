// Writing with the YAML library's emitter what other readers read the same.
#pragma once

#include <yaml-cpp/emitter.h>

#include <functional>
#include <string>
#include <string_view>

namespace tarvix::yamldoc {

// out with text written double-quoted. The emitter writes DEL, U+2028 and
// U+2029 bare in a double-quoted scalar, and other readers refuse DEL bare
// and take the others for line breaks, which a key may not hold: a text
// with one of these has every character past ASCII escaped.
YAML::Emitter& EmitDoubleQuoted(YAML::Emitter& out, const std::string& text);

// Whether a key with this text, written by write, is to be written as an
// explicit "? key". A key written as "key: value" must end within 1024
// characters of its start, or readers take the line for something else.
// Quoting can make a key four times as long as its text (a control
// character becomes \x1b), so a key that could pass the limit is explicit;
// with every character past ASCII escaped (see EmitDoubleQuoted) an invalid
// byte takes six (\ufffd), so a key that could pass the limit so is
// measured as written.
bool NeedsExplicitKey(std::string_view text, const std::function<void(YAML::Emitter&)>& write);

// Writes a mapping's key with write, as an explicit "? key" when
// explicitKey; the keys after it are written as they would be without it.
void EmitKey(YAML::Emitter& out, bool explicitKey, const std::function<void(YAML::Emitter&)>& write);

}  // namespace tarvix::yamldoc
