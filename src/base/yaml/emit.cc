#include "base/yaml/emit.h"

#include <yaml-cpp/emittermanip.h>

#include <ostream>

#include "base/text/utf8.h"
#include "base/yaml/plain_scalar.h"
#include "base/yaml/quoted.h"

namespace tarvix::yamldoc {
namespace {

constexpr size_t kLongestEscape = 4;
// The longest text whose key fits kLongestWrittenImplicitKey however it is
// escaped.
constexpr size_t kLongestImplicitKey = kLongestWrittenImplicitKey / kLongestEscape;
constexpr size_t kQuotes = 2;

// A scalar the emitter writes as it stands: it streams a value of a type it
// does not know without looking at it. The conversion is there only for the
// emitter's check for the special values of floating-point types, which
// never runs for this type.
struct Written {
  std::string_view text;
  operator double() const { return 0; }
};

std::ostream& operator<<(std::ostream& stream, const Written& scalar) {
  return stream.write(scalar.text.data(), static_cast<std::streamsize>(scalar.text.size()));
}

// The characters the emitter's decoder mends into U+FFFD: the
// noncharacters U+FDD0 to U+FDEF and the last two of every plane.
bool MendedByEmitter(char32_t c) { return (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF); }

// text with each character the emitter mends replaced by a character of
// the same length that it takes alike, or empty when it holds none.
std::string WithoutMendedCharacters(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto [c, size] = text::DecodeRune(text.substr(i));
    if (MendedByEmitter(c)) {
      if (out.empty()) out = text;
      out.replace(i, size, size == 3 ? "\xEE\x80\x80" : "\xF0\x90\x80\x80");  // U+E000, U+10000
    }
    i += size;
  }
  return out;
}

}  // namespace

YAML::Emitter& EmitDoubleQuoted(YAML::Emitter& out, const std::string& text) {
  std::string quoted;
  quoted.reserve(text.size() + kQuotes);
  AppendDoubleQuoted(quoted, text, kFileQuotes);
  return out.WriteStreamable(Written{quoted});
}

YAML::Emitter& EmitPlainOrQuoted(YAML::Emitter& out, const std::string& text) {
  if (HasOnlyEscaped(text)) return EmitDoubleQuoted(out, text);
  const std::string alike = WithoutMendedCharacters(text);
  // Without a character the emitter mends, its choice and its quotes are
  // those of EmitDoubleQuoted.
  if (alike.empty()) return out << text;
  YAML::Emitter probe;
  probe << alike;
  if (probe.size() > 0 && probe.c_str()[0] == '"') return EmitDoubleQuoted(out, text);
  return out.WriteStreamable(Written{text});
}

YAML::Emitter& EmitString(YAML::Emitter& out, const std::string& text) {
  if (ReadsAsNonString(text)) return EmitDoubleQuoted(out, text);
  return EmitPlainOrQuoted(out, text);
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
  if (text.size() * kLongestEscape + kQuotes <= kLongestWrittenImplicitKey) return false;
  YAML::Emitter written;
  write(written);
  return written.size() > kLongestWrittenImplicitKey;
}

void EmitStringKey(YAML::Emitter& out, const std::string& text) {
  const auto write = [&text](YAML::Emitter& written) { EmitString(written, text); };
  EmitKey(out, NeedsExplicitKey(text, write), write);
}

}  // namespace tarvix::yamldoc
