#include "base/yaml/emit.h"

#include <yaml-cpp/emittermanip.h>

namespace tarvix::yamldoc {

YAML::Emitter& EmitDoubleQuoted(YAML::Emitter& out, const std::string& text) {
  bool escapes = text.find('\x7F') != std::string::npos;
  for (const char* bare : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) escapes = escapes || text.find(bare) != std::string::npos;
  if (escapes) out << YAML::EscapeNonAscii;
  return out << YAML::DoubleQuoted << text;
}

}  // namespace tarvix::yamldoc
