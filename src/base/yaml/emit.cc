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

void EmitKey(YAML::Emitter& out, bool explicitKey, const std::function<void(YAML::Emitter&)>& write) {
  if (!explicitKey) {
    write(out << YAML::Key);
    return;
  }
  write(out << YAML::LongKey << YAML::Key);
  // The emitter makes a key of more than 1024 bytes explicit by itself as
  // well, and then undoes the two changes of the key form in the order they
  // were made: the explicit form would stay for every later key, of this
  // mapping and of every other. The form is set back once the key is out.
  out.SetMapFormat(YAML::Auto);
}

bool NeedsExplicitKey(std::string_view text, const std::function<void(YAML::Emitter&)>& write) {
  if (text.size() > kLongestImplicitKey) return true;
  if (text.size() * kLongestEscape <= kLongestWrittenKey) return false;
  YAML::Emitter written;
  write(written);
  return written.size() > kLongestWrittenKey;
}

}  // namespace tarvix::yamldoc
