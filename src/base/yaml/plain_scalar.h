// What a plain scalar reads as to readers other than ours: the words and
// numbers they type, and the texts they take for line breaks or for the
// markers that end a document. A writer quotes such a text so that every
// reader reads it as the string it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvix::yamldoc {

// What our readers of request documents take a plain scalar for: YAML 1.2's
// core schema, with the digit separator "_" and the "0b" integers of YAML
// 1.1 besides (never a first character: "_1" is text). Its prefixes are
// lower case, as both schemas write them: "0x1F" is 31, "0X1F" text.
enum class PlainType { kString, kNull, kBool, kInteger, kFloat };

// kNull: "", "~", null, Null, NULL. kBool: true, false, in the three cases
// of each. kInteger: [-+]? digits, or 0x, 0o, 0b and their digits. kFloat:
// IsYAMLFloat, and [-+]?.inf and .nan in their three cases.
PlainType ResolvePlain(std::string_view value);

// The boolean of a plain true or false; none for other text.
std::optional<bool> PlainBool(std::string_view value);

// The boolean of a word that YAML 1.1 or the core schema reads as one:
// true, false, yes, no, on, off, y, n, each in its three cases ("yes",
// "Yes", "YES"); none for other text, a word in another case ("yEs") too.
std::optional<bool> BoolWord(std::string_view value);

// What a boolean field takes from a plain scalar: a BoolWord, or 1 and 0.
std::optional<bool> BoolFieldValue(std::string_view value);

// The tags of YAML's schemas that the readers read by their meaning, as the
// document resolves them ("!!int" is "tag:yaml.org,2002:int"). kNonSpecific
// is no tag at all, or the non-specific "!"; kOther is a tag of the
// document's own ("!custom"), read as its value.
enum class YAMLTag { kNonSpecific, kNull, kStr, kInt, kBool, kFloat, kBinary, kMap, kSeq, kOther };

YAMLTag TagOf(std::string_view tag);

// The tag of YAML's merge key, "!!merge", which TagOf takes for kOther: it
// types no value, and only readers of mappings look for it.
inline constexpr std::string_view kMergeTag = "tag:yaml.org,2002:merge";

// "!!int" for kInt; empty for kNonSpecific and kOther.
std::string_view TagName(YAMLTag tag);

// A plain integer (ResolvePlain's kInteger) as decimal text; none for other
// text and for one that 64 bits do not hold.
std::optional<std::string> PlainIntegerDecimal(std::string_view value);

// A plain float without its separators ("1_000.5" is "1000.5"); none for
// text that is no IsYAMLFloat, or an infinity or not-a-number.
std::optional<std::string> PlainFloatDigits(std::string_view value);

// A plain infinity or not-a-number in the JSON mapping's words: "Infinity",
// "-Infinity", "NaN"; none for other text.
std::optional<std::string_view> PlainSpecialFloat(std::string_view value);

// True when a plain scalar with this text would read as something other than
// a string under YAML 1.2 or YAML 1.1 rules: null, a boolean (also yes, no,
// on, off, y, n), an integer in any base, a float, a sexagesimal number, a
// timestamp, or the merge and value keys "<<" and "=". Such strings are
// double-quoted, so older readers do not take "no" for false either.
bool ReadsAsNonString(std::string_view value);

// YAML's float syntax: [-+]? ( .digits | digits [. digits?] ) [eE [-+] digits]?
// ("1.5", ".5", "1.", "-2e3"); digit separators must be removed first.
bool IsYAMLFloat(std::string_view value);

// Whether text holds a character that a YAML 1.1 or 1.2 reader takes for a
// line break in a plain scalar: a line feed, a carriage return, or U+0085,
// U+2028 or U+2029 (in UTF-8).
bool HasLineBreak(std::string_view text);

// Whether a plain scalar with this text, written at the start of a line,
// reads as the marker that starts ("---") or ends ("...") a document: the
// three characters alone, or followed by a blank or a line break.
bool StartsWithDocumentMarker(std::string_view text);

}  // namespace tarvix::yamldoc
