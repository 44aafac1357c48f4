// Writing with the YAML library's emitter what other readers read the same.
#pragma once

#include <yaml-cpp/emitter.h>

#include <string>

namespace tarvix::yamldoc {

// out with text written double-quoted. The emitter writes DEL, U+2028 and
// U+2029 bare in a double-quoted scalar, and other readers refuse DEL bare
// and take the others for line breaks, which a key may not hold: a text
// with one of these has every character past ASCII escaped.
YAML::Emitter& EmitDoubleQuoted(YAML::Emitter& out, const std::string& text);

}  // namespace tarvix::yamldoc
