// Writing with the YAML library's emitter what other readers read the same.
// Every text a file holds reaches the emitter through one of these.
#pragma once

#include <yaml-cpp/emitter.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tarvix::yamldoc {

// out with text written double-quoted in the files' style (kFileQuotes):
// every character outside YAML's printable set and every line break
// escaped, every other character as it is. The emitter's own double quotes
// would write DEL, U+2028 and U+2029 bare, and mend U+FFFE, U+FFFF and the
// other noncharacters (U+FDD0 to U+FDEF, the last two of every plane:
// U+10FFFF too) into U+FFFD; it is handed the scalar written.
YAML::Emitter& EmitDoubleQuoted(YAML::Emitter& out, const std::string& text);

// out with text written plain where the emitter would write it so and every
// reader reads the plain text as these characters, double-quoted
// (EmitDoubleQuoted) otherwise: a text with a character that is written
// only escaped (OnlyEscaped: a control character, DEL, U+FFFE, a line break
// other than \n) is quoted.
YAML::Emitter& EmitPlainOrQuoted(YAML::Emitter& out, const std::string& text);

// EmitPlainOrQuoted of a text that is a string whatever it says: quoted
// where other readers would read it plain as something else, a word or
// number that they type ("yes", "0x1F", "1e3", "12:30", a date).
YAML::Emitter& EmitString(YAML::Emitter& out, const std::string& text);

// The most bytes a key written as "key: value" may take: readers look for
// its colon within 1024 characters of its start.
inline constexpr size_t kLongestWrittenImplicitKey = 1000;

// Whether a key with this text, written by write, is to be written as an
// explicit "? key". A key written as "key: value" must end within 1024
// characters of its start, or readers take the line for something else.
// Quoting can make a key four times as long as its text and two quotes (a
// control character becomes \x1b), so a key that could pass the limit is
// explicit, measured as written where its length alone does not tell.
bool NeedsExplicitKey(std::string_view text, const std::function<void(YAML::Emitter&)>& write);

// Writes a mapping's key with write, as an explicit "? key" when
// explicitKey; the keys after it are written as they would be without it.
void EmitKey(YAML::Emitter& out, bool explicitKey, const std::function<void(YAML::Emitter&)>& write);

// A string as a mapping's key (EmitString), explicit where NeedsExplicitKey
// says so.
void EmitStringKey(YAML::Emitter& out, const std::string& text);

}  // namespace tarvix::yamldoc
