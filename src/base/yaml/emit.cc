#include "base/yaml/emit.h"

#include <yaml-cpp/emittermanip.h>

namespace tarvix::yamldoc {
namespace {

constexpr size_t kLongestImplicitKey = 250;
constexpr size_t kLongestWrittenKey = 4 * kLongestImplicitKey;
constexpr size_t kLongestEscape = 6;

}  // namespace

YAML::Emitter& EmitDoubleQuoted(YAML::Emitter& out, const std::string& text) {
  bool escapes = text.find('\x7F') != std::string::npos;
  for (const char* bare : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) escapes = escapes || text.find(bare) != std::string::npos;
  if (escapes) out << YAML::EscapeNonAscii;
  return out << YAML::DoubleQuoted << text;
}

bool NeedsExplicitKey(std::string_view text, const std::function<void(YAML::Emitter&)>& write) {
  if (text.size() > kLongestImplicitKey) return true;
  if (text.size() * kLongestEscape <= kLongestWrittenKey) return false;
  YAML::Emitter written;
  write(written);
  return written.size() > kLongestWrittenKey;
}

}  // namespace tarvix::yamldoc
