/*
 * Builds the JSON Schema that describes what a command accepts, and writes it as JSON or YAML. A
 * generated command brings a stored schema, which is decoded and used as it is; for other commands
 * the schema is put together from four channels: args, passthrough, stdin and flags.
 * SetCommandInput records the declared arguments and standard input as an annotation, and
 * commandInputOf reads that annotation back when the schema is built. Each channel also carries a
 * coverage word, so a reader can tell a full description from one that leaves something out. A
 * limit that can't be expressed is left out of the schema and lowers the coverage.
 */
#include "cli/usage/input_schema.h"

#include <re2/re2.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/io/io.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "base/yaml/document.h"
#include "base/yaml/plain_scalar.h"
#include "cli/errors/kinds.h"
#include "cli/usage/annotations.h"
#include "cli/usage/flag_usage.h"
#include "cli/usage/help_renderer.h"
#include "cli/usage/schema_dispatch.h"
#include "cli/usage/structured.h"
#include "cli/usage/value_spec.h"

namespace tarvix::usage {

using command::Command;
using command::FlagPtr;
using json = nlohmann::json;

namespace {

constexpr const char* kSchemaURI = "https://json-schema.org/draft/2020-12/schema";

// Ends the process; used where a command's own declaration is malformed, not for errors in a
// user's input.
[[noreturn]] void fatal(const std::string& message) {
  (void)io::Stderr()->Write(message + "\n");
  std::abort();
}

// Drops empty pieces, so repeated blanks between flag names don't yield a name that no flag has.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  for (const std::string& w : text::Split(s, " ")) {
    std::string t(text::TrimSpace(w));
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

// --- numbers ---------------------------------------------------------------

using Int128 = __int128;
constexpr Int128 kInt128Max = static_cast<Int128>((static_cast<unsigned __int128>(1) << 127) - 1);

// A decimal integer of any size; values beyond 128 bits are clamped, which
// keeps their order against every 64-bit bound.
std::optional<Int128> parseBigInt(const std::string& s) {
  // An optional sign, then at least one digit and nothing else; "", "-" and "1x" give no value.
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return std::nullopt;
  Int128 v = 0;
  bool clamped = false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    if (!clamped) {
      // Tests before multiplying, because signed overflow is undefined. After clamping the loop
      // goes on, so a stray character later in the text is still refused.
      if (v > (kInt128Max - (s[i] - '0')) / 10) {
        clamped = true;
      } else {
        v = v * 10 + (s[i] - '0');
      }
    }
  }
  if (clamped) v = kInt128Max;
  return negative ? -v : v;
}

// v must lie between the smallest int64 and the largest uint64, or the cast changes it.
// applyIntegerLimits ensures this: its bounds start at the flag type's range and only move
// inwards.
json exactInteger(Int128 v) {
  if (v >= INT64_MIN && v <= INT64_MAX) return json(static_cast<int64_t>(v));
  return json(static_cast<uint64_t>(v));
}

// The text as a JSON number of the type: a signed 64-bit integer first;
// then, for "integer", an unsigned one, and for "number", a finite float.
std::optional<json> jsonNumber(const std::string& s, const std::string& jsonType) {
  if (jsonType != "integer" && jsonType != "number") return std::nullopt;
  if (s.empty()) return std::nullopt;
  // The conversion must have used the whole text; strtoll and strtod otherwise accept a number
  // followed by anything.
  auto whole = [&](const char* end) { return end == s.c_str() + s.size(); };
  bool decimal = s.find_first_not_of("+-0123456789") == std::string::npos;
  if (decimal) {
    // Must be cleared first, since strtoll sets errno on overflow but never resets it.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno == 0 && whole(end)) return json(static_cast<int64_t>(v));
    // strtoull accepts a minus sign and wraps the value round, so signed text is kept away from
    // it. 18446744073709551615 fails as a signed number and is taken here.
    if (jsonType == "integer" && s[0] != '-' && s[0] != '+') {
      errno = 0;
      unsigned long long u = std::strtoull(s.c_str(), &end, 10);
      if (errno == 0 && whole(end)) return json(static_cast<uint64_t>(u));
    }
  }
  if (jsonType == "integer") return std::nullopt;
  errno = 0;
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  // strtod also reads "inf" and "nan", which JSON has no form for, and skips leading blanks; all
  // three are refused.
  if (!whole(end) || !std::isfinite(d) || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
  return json(d);
}

// The value range of an integer flag type: "int8", "uint32", "int", "count".
std::pair<Int128, Int128> flagIntegerRange(const std::string& typeName) {
  // "uint8" leaves "8" and gives 0 to 255; "int8" gives -128 to 127. A name without a usable
  // width, such as "int" or "count", is taken as 64 bits.
  bool isUnsigned = text::HasPrefix(typeName, "uint");
  std::string rest = isUnsigned ? typeName.substr(4) : text::HasPrefix(typeName, "int") ? typeName.substr(3) : "";
  int width = 64;
  if (!rest.empty()) {
    char* end = nullptr;
    long w = std::strtol(rest.c_str(), &end, 10);
    if (end && *end == '\0' && w > 0 && w <= 64) width = static_cast<int>(w);
  }
  // Computed in 128 bits, because shifting a 64-bit one by 64 is undefined.
  if (isUnsigned) return {0, (static_cast<Int128>(1) << width) - 1};
  return {-(static_cast<Int128>(1) << (width - 1)), (static_cast<Int128>(1) << (width - 1)) - 1};
}

// --- patterns ---------------------------------------------------------------

// Outside the pre-checks' reach: wildcards and classes that reach beyond
// the basic multilingual plane, which JSON Schema's expressions read as
// pairs of UTF-16 units.
bool classesPortable(const std::string& p) {
  // Returns the highest character the escape can stand for and moves i past it. Classes such as \d
  // and \w count as their top member, '9' and 'z'.
  auto escapeValue = [&](size_t& i) -> char32_t {
    // p[i] is the character after the backslash.
    char c = p[i++];
    switch (c) {
      case 'd': return '9';
      case 'w': return 'z';
      case 't': return '\t';
      case 'n': return '\n';
      case 'r': return '\r';
      case 'f': return '\f';
      case 'v': return '\v';
      case 'x': {
        char32_t v = 0;
        for (int k = 0; k < 2 && i < p.size() && std::isxdigit(static_cast<unsigned char>(p[i])); ++k, ++i) {
          v = v * 16 + static_cast<char32_t>(std::isdigit(static_cast<unsigned char>(p[i])) ? p[i] - '0'
                                                                                           : (std::tolower(p[i]) - 'a' + 10));
        }
        return v;
      }
      default:
        return static_cast<unsigned char>(c);
    }
  };
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    if (c == '\\') {
      ++i;
      if (i < p.size()) escapeValue(i);
      continue;
    }
    if (c == '.') return false;
    if (c != '[') {
      // Steps over a whole multi-byte character; at least 1, so that the loop moves on even if
      // decoding gives size 0.
      i += std::max<size_t>(1, text::DecodeRune(std::string_view(p).substr(i)).size);
      continue;
    }
    ++i;
    if (i < p.size() && p[i] == '^') return false;  // a negated class reaches every code point
    // The highest member is enough: a range reaches no further than its end, which is looked at as
    // a member of its own. In [a-é] that is é, 0xE9, well within the plane.
    char32_t highest = 0;
    while (i < p.size() && p[i] != ']') {
      char32_t v;
      if (p[i] == '\\') {
        ++i;
        v = escapeValue(i);
      } else {
        text::DecodedRune r = text::DecodeRune(std::string_view(p).substr(i));
        v = r.rune;
        i += std::max<size_t>(1, r.size);
      }
      highest = std::max(highest, v);
    }
    if (highest > 0xFFFF) return false;
    ++i;
  }
  return true;
}

// --- flags ------------------------------------------------------------------

const std::map<std::string, std::string>& jsonTypes() {
  // A type not listed here gets no "type" keyword, and flagInputSchema then reports the flag as
  // not fully described.
  static const std::map<std::string, std::string> types = {
      {"bool", "boolean"},     {"string", "string"},   {"duration", "string"}, {"float32", "number"},
      {"float64", "number"},   {"int", "integer"},     {"int8", "integer"},    {"int16", "integer"},
      {"int32", "integer"},    {"int64", "integer"},   {"count", "integer"},   {"uint", "integer"},
      {"uint8", "integer"},    {"uint16", "integer"},  {"uint32", "integer"},  {"uint64", "integer"},
  };
  return types;
}

// Narrows the type's own range by the declared limits and returns false if one of them is not an
// integer. For int8 with minimum 0 and maximum 500 the schema says 0 to 127, since the looser
// limit changes nothing.
bool applyIntegerLimits(json& schema, const std::string& typeName, const ValueSpec& spec) {
  bool expressed = true;
  auto [low, high] = flagIntegerRange(typeName);
  if (!spec.Minimum.empty()) {
    if (auto v = parseBigInt(spec.Minimum)) {
      if (*v > low) low = *v;
    } else {
      expressed = false;
    }
  }
  if (!spec.Maximum.empty()) {
    if (auto v = parseBigInt(spec.Maximum)) {
      if (*v < high) high = *v;
    } else {
      expressed = false;
    }
  }
  // For example uint8 with a minimum of 300: low is 300 and high 255. Writing bounds is skipped
  // here, as exactInteger relies on low not being above high.
  if (low > high) {
    schema["not"] = json::object();  // nothing satisfies it
  } else {
    schema["minimum"] = exactInteger(low);
    schema["maximum"] = exactInteger(high);
  }
  return expressed;
}

// Writes the pattern and limits that the type can carry. The result is false as soon as one had to
// be left out; the others are still written.
bool applyValueLimits(json& schema, const std::string& jsonType, const std::string& typeName, const ValueSpec& spec) {
  bool expressed = true;
  if (!spec.Pattern.empty()) {
    if (jsonType == "string" && PortablePattern(spec.Pattern)) {
      schema["pattern"] = spec.Pattern;
    } else {
      expressed = false;
    }
  }
  // The call comes first in the condition, so the integer limits are written even when the pattern
  // was not expressed.
  if (jsonType == "integer") return applyIntegerLimits(schema, typeName, spec) && expressed;
  for (auto [key, value] : {std::pair<const char*, const std::string*>{"minimum", &spec.Minimum},
                            std::pair<const char*, const std::string*>{"maximum", &spec.Maximum}}) {
    // For a string type jsonNumber gives nothing, so a minimum or maximum there, as on a duration,
    // makes the description incomplete.
    if (value->empty()) continue;
    if (auto n = jsonNumber(*value, jsonType)) {
      schema[key] = *n;
    } else {
      expressed = false;
    }
  }
  return expressed;
}

// The schema of one flag's value, and whether it says all the flag accepts.
std::pair<json, bool> flagInputSchema(const command::Flag& flag) {
  std::string typeName = flag.value ? flag.value->Type() : std::string("string");
  bool isArray = false;
  // "intSlice" becomes "int" with isArray set; from here on the keywords describe one element.
  if (typeName.size() > 4 && text::HasSuffix(typeName, "Slice")) {
    typeName = typeName.substr(0, typeName.size() - 5);
    isArray = true;
  }
  if (typeName == "stringArray") {
    typeName = "string";
    isArray = true;
  }
  std::string jsonType;
  if (auto it = jsonTypes().find(typeName); it != jsonTypes().end()) jsonType = it->second;

  std::vector<std::string> values;
  // The value's own set comes first; the annotation is consulted only when that set is missing or
  // empty.
  if (flag.value) values = flag.value->PossibleValuesSet().value_or(std::vector<std::string>{});
  if (values.empty()) {
    if (auto it = flag.annotations.find(kCommandFormats); it != flag.annotations.end()) values = it->second;
  }
  json schema = json::object();
  if (!values.empty()) {
    // The listed values are texts, so the type becomes string whatever the flag's own type was.
    schema["enum"] = values;
    jsonType = "string";
  }
  if (!jsonType.empty()) schema["type"] = jsonType;
  ValueSpec spec = ValueSpecOf(flag);
  bool expressed = applyValueLimits(schema, jsonType, typeName, spec);
  if (isArray) {
    // Wrapped only after the limits are in, so that they bind each element and not the array. A
    // default is not given for arrays.
    schema = json{{"type", "array"}, {"items", std::move(schema)}};
  } else if (!spec.Default.empty()) {
    if (jsonType == "string") {
      schema["default"] = spec.Default;
    } else if (auto n = jsonNumber(spec.Default, jsonType)) {
      schema["default"] = *n;
    }
  }
  std::string description = flag.usage;
  // This marker adds a sentence to the description and no "required" entry, because the value may
  // come from elsewhere; flagsChannel fills the required list from another annotation.
  if (auto it = flag.annotations.find(kRequiredFlag);
      it != flag.annotations.end() && std::find(it->second.begin(), it->second.end(), "true") != it->second.end()) {
    description += " The command requires a value. It can come from another input source.";
  }
  // With an empty usage text the added sentence would start with a blank.
  description = std::string(text::TrimSpace(description));
  if (!description.empty()) schema["description"] = description;
  return {std::move(schema), !jsonType.empty() && expressed};
}

// What the flag groups of a command say about its flags.
struct FlagGroupSchema {
  // Clauses that flagsChannel places inside the schema of the flags object.
  json allOf = json::array();
  // Makes the flags object itself required: its clauses would not be applied if the object were
  // left out.
  bool oneRequiredExpressed = false;
  bool namesFlagWithoutProperty = false;

  // Adds the clauses for one group. The group is a blank-separated list of flag names, and
  // properties maps those names to the property names shown in the schema, leaving out hidden and
  // global flags.
  void add(const std::string& marker, const std::string& group, const std::map<std::string, std::string>& properties) {
    std::vector<std::string> names = words(group);
    std::vector<std::string> members;
    for (const std::string& n : names) {
      if (auto it = properties.find(n); it != properties.end()) members.push_back(it->second);
    }
    if (members.size() != names.size()) namesFlagWithoutProperty = true;
    if (members.empty()) return;
    json clauses = json::array();
    for (const std::string& m : members) clauses.push_back(json{{"required", json::array({m})}});
    if (marker == kOneRequiredGroup) {
      // If a member has no property, the user could satisfy the group with that flag alone, and an
      // anyOf over the rest would refuse valid input.
      if (members.size() == names.size()) {
        allOf.push_back(json{{"anyOf", clauses}});
        oneRequiredExpressed = true;
      }
    } else if (marker == command::kMutuallyExclusiveAnnotation) {
      // One clause for each pair, so a, b and c give ab, ac and bc. Forbidding only all three
      // together would let two through.
      for (size_t i = 0; i < members.size(); ++i) {
        for (size_t j = i + 1; j < members.size(); ++j) {
          allOf.push_back(json{{"not", json{{"required", json::array({members[i], members[j]})}}}});
        }
      }
    } else if (marker == kRequiredTogetherGroup && members.size() > 1) {
      // As soon as one member is given, all are required; with none given the condition fails and
      // nothing is asked.
      allOf.push_back(json{{"if", json{{"anyOf", clauses}}}, {"then", json{{"required", members}}}});
    }
  }
};

// One way for input to reach the command, with the coverage word that tells how far its schema can
// be relied on.
struct Channel {
  std::string name;
  // Without a value the channel gets no property, and customInputSchema forbids unlisted ones, so
  // naming it is refused.
  std::optional<json> schema;
  std::string coverage;
  bool required = false;
};

// Describes the flags of cmd as one object, leaving out hidden and global ones and help.
// inputDeclared tells whether the command declared its input; without that, flags count as partly
// described at best.
Channel flagsChannel(Command& cmd, bool inputDeclared) {
  std::vector<FlagAlias> aliases = FlagAliasesOf(cmd);
  // Every flag that applies to the command, by name.
  std::map<std::string, FlagPtr> all;
  for (const FlagPtr& f : cmd.InheritedFlags().Sorted()) all[f->name] = f;
  // Comes after the inherited flags, so that a local flag replaces an inherited one of the same
  // name.
  for (const FlagPtr& f : cmd.LocalFlags().Sorted()) all[f->name] = f;
  Command* root = cmd.Root();

  json properties = json::object();
  json required = json::array();
  std::map<std::string, std::string> propertyOf;
  bool allDescribed = inputDeclared;
  for (const auto& [name, flag] : all) {
    // Compares the flag itself, not just its name, so a command's own flag that shares a name with
    // a root flag is still listed.
    bool global = root->PersistentFlags().Lookup(name) == flag;
    if (flag->hidden || name == "help" || global) continue;
    std::string property = ShownFlagName(*flag, aliases).name;
    propertyOf[name] = property;
    auto [schema, complete] = flagInputSchema(*flag);
    properties[property] = std::move(schema);
    if (!complete) allDescribed = false;
    auto mark = flag->annotations.find(command::kRequiredFlagAnnotation);
    if (mark != flag->annotations.end() && !mark->second.empty() && mark->second[0] == "true") {
      required.push_back(property);
    }
  }

  FlagGroupSchema groups;
  // Several flags can carry the same group text; each marker and group pair is turned into clauses
  // once.
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& [name, flag] : all) {
    for (const char* marker : {kOneRequiredGroup, kRequiredTogetherGroup, command::kMutuallyExclusiveAnnotation}) {
      auto it = flag->annotations.find(marker);
      if (it == flag->annotations.end()) continue;
      for (const std::string& group : it->second) {
        if (seen.insert({marker, group}).second) groups.add(marker, group, propertyOf);
      }
    }
  }

  json schema = {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
  if (!required.empty()) schema["required"] = required;
  if (!groups.allOf.empty()) schema["allOf"] = groups.allOf;
  Channel ch{"flags", std::move(schema), "", !required.empty() || groups.oneRequiredExpressed};
  // Tested before the empty case: a group that names an unlisted flag makes the coverage partial
  // even when no flag has a property.
  if (groups.namesFlagWithoutProperty) {
    ch.coverage = "partial";
  } else if (!properties.empty() && !allDescribed) {
    ch.coverage = "partial";
  } else if (properties.empty()) {
    ch.coverage = "absent";
  } else {
    ch.coverage = "described";
  }
  return ch;
}

struct CommandInput {
  // The number of positional arguments the command takes, used as both the lower and the upper
  // bound.
  int exactArgs = 0;
  std::optional<TextInput> stdinInput;
  json stdinSchema;  // the keywords of stdinInput->Schema
};

// The declared input; nothing when the command declared none.
std::optional<CommandInput> commandInputOf(const Command& cmd) {
  auto it = cmd.annotations.find(kCommandInput);
  if (it == cmd.annotations.end()) return std::nullopt;
  CommandInput in;
  try {
    json doc = json::parse(it->second);
    in.exactArgs = doc.at("exact_args").get<int>();
    // An empty stdin object still declares standard input; only a missing or null entry means the
    // command reads none.
    if (auto s = doc.find("stdin"); s != doc.end() && !s->is_null()) {
      TextInput t;
      t.Required = s->value("required", false);
      t.Partial = s->value("partial", false);
      if (auto k = s->find("schema"); k != s->end() && !k->is_null()) in.stdinSchema = *k;
      in.stdinInput = t;
    }
  } catch (const json::exception& e) {
    // Reached for malformed JSON, a missing exact_args or a value of the wrong type.
    fatal(e.what());
  }
  return in;
}

std::vector<Channel> inputChannels(Command& cmd) {
  std::vector<Channel> channels;
  auto declared = commandInputOf(cmd);
  // Without a declaration nothing is known about three of the channels, so their schemas stay wide
  // and are marked unknown; the empty stdin schema accepts any value.
  if (!declared) {
    json strings = {{"type", "array"}, {"items", {{"type", "string"}}}};
    channels.push_back({"args", strings, "unknown", false});
    channels.push_back({"passthrough", strings, "unknown", false});
    channels.push_back({"stdin", json::object(), "unknown", false});
    channels.push_back(flagsChannel(cmd, false));
    return channels;
  }
  int n = declared->exactArgs;
  channels.push_back(
      {"args", json{{"type", "array"}, {"items", {{"type", "string"}}}, {"minItems", n}, {"maxItems", n}}, "described", n > 0});
  channels.push_back({"passthrough", std::nullopt, "absent", false});
  if (!declared->stdinInput) {
    channels.push_back({"stdin", std::nullopt, "absent", false});
  } else {
    json schema = {{"type", "string"}};
    if (declared->stdinSchema.is_object() && !declared->stdinSchema.empty()) {
      // Kept under allOf, so that the declared keywords, a "type" among them, add to the string
      // type and don't replace it.
      schema["allOf"] = json::array({declared->stdinSchema});
    }
    channels.push_back(
        {"stdin", schema, declared->stdinInput->Partial ? "partial" : "described", declared->stdinInput->Required});
  }
  channels.push_back(flagsChannel(cmd, true));
  return channels;
}

// Joins the channels into one object schema. An absent channel has no property but still appears
// in the coverage map, where a reader can see why.
json customInputSchema(Command& cmd) {
  json properties = json::object();
  json coverage = json::object();
  json required = json::array();
  for (Channel& ch : inputChannels(cmd)) {
    coverage[ch.name] = ch.coverage;
    if (ch.schema) properties[ch.name] = std::move(*ch.schema);
    if (ch.required) required.push_back(ch.name);
  }
  json schema = {
      {"$schema", kSchemaURI},         {"type", "object"},        {"additionalProperties", false},
      {"properties", properties},      {"x-tarvix-input", "arguments"}, {"x-tarvix-coverage", coverage},
  };
  if (!required.empty()) schema["required"] = required;
  return schema;
}

// A plain YAML scalar as the request documents' reader types it: null,
// booleans, integers (any exact 64-bit value), floats, else text (an
// infinity too, which JSON cannot hold); quoted scalars are always text.
json yamlScalar(const yamldoc::Node& node) {
  const std::string& s = node.Text();
  // Quotes, block styles and tags all switch typing off, so a quoted "true" stays text.
  if (node.Style() != yamldoc::ScalarStyle::kPlain || !node.Tag().empty()) return s;
  switch (yamldoc::ResolvePlain(s)) {
    case yamldoc::PlainType::kNull:
      return nullptr;
    case yamldoc::PlainType::kBool:
      return *yamldoc::PlainBool(s);
    case yamldoc::PlainType::kInteger:
      if (auto decimal = yamldoc::PlainIntegerDecimal(s)) {
        // jsonNumber tries int64 and then uint64; a larger integer goes on to the float case
        // below.
        if (auto n = jsonNumber(*decimal, "integer")) return *n;
      }
      // Past 64 bits, a decimal integer is the nearest double.
      [[fallthrough]];
    case yamldoc::PlainType::kFloat:
      if (auto digits = yamldoc::PlainFloatDigits(s)) {
        if (auto n = jsonNumber(*digits, "number")) return *n;
      }
      return s;
    case yamldoc::PlainType::kString:
      return s;
  }
  return s;
}

json yamlToJSON(const yamldoc::Node& node) {
  switch (node.GetKind()) {
    case yamldoc::Node::Kind::kMapping: {
      json out = json::object();
      // Keys are taken by their text and not typed, because JSON keys are strings; a repeated key
      // keeps its last value.
      for (const auto& [key, value] : node.Members()) out[key.Text()] = yamlToJSON(value);
      return out;
    }
    case yamldoc::Node::Kind::kSequence: {
      json out = json::array();
      for (const yamldoc::Node& item : node.Items()) out.push_back(yamlToJSON(item));
      return out;
    }
    case yamldoc::Node::Kind::kScalar:
      return yamlScalar(node);
    case yamldoc::Node::Kind::kNull:
      break;
  }
  return nullptr;
}

// The stored request schema of a generated command. It is JSON, which is
// YAML; it is read as YAML only when it is not JSON.
Result<json> decodeStoredSchema(const std::string& text) {
  // The false argument makes the parser return a discarded value instead of throwing, which leads
  // on to the YAML reader.
  json doc = json::parse(text, nullptr, false);
  if (!doc.is_discarded()) return doc;
  auto loaded = yamldoc::LoadDocument(text);
  if (!loaded.ok()) return loaded.error();
  return yamlToJSON(*loaded);
}

// Returns the recorded reason as an error, or no error when the command has none. Both public
// entry points ask this before anything else.
Error disabled(Command& cmd) {
  std::string why = AnnotationOf(cmd, kDisabledInputSchema);
  if (why.empty()) return nullptr;
  return errors::New("input schema disabled for " + cmd.CommandPath() + ": " + why);
}

Result<json> schemaOf(Command& cmd) {
  // The root and commands that only show help take no input to describe.
  if (!cmd.HasParent() || IsHelpOnly(cmd)) {
    return errors::New("select an executable command under " + cmd.CommandPath());
  }
  cmd.EnsureInit();
  // Has to run before the annotation is read on the next line. A stored schema that is found there
  // wins over the one built from flags and arguments.
  ResolveAnnotation(cmd, kInputSchema);
  std::string stored = AnnotationOf(cmd, kInputSchema);
  if (!stored.empty()) return decodeStoredSchema(stored);
  return customInputSchema(cmd);
}

}  // namespace

// Tells whether a pattern can go into the schema unchanged. The text checks come first and
// classesPortable last, since that one relies on closed classes and complete escapes, which only a
// pattern RE2 accepts is sure to have.
bool PortablePattern(const std::string& pattern) {
  // Refuses groups other than (?:, escapes outside the listed ones (so \s, \D and \p), \x{ and
  // POSIX classes such as [[:alpha:]].
  static const RE2 unsupported(R"(\(\?[^:]|\\[^dwbBtnrfvx^$\\.*+?()\[\]{}|/-]|\\x\{|\[\[:)");
  // Walks over whole classes and escapes from the start, so \- is refused outside a class and
  // allowed inside one.
  static const RE2 escapedHyphenOutside(R"(^(?:[^\[\]\\]|\\.|\[(?:[^\]\\]|\\.)*\])*\\-)");
  static const RE2 balanced(R"(\\.|\[(?:[^\]\\]|\\.)*\]|\{\d+(?:,\d*)?\})");
  if (RE2::PartialMatch(pattern, unsupported)) return false;
  if (RE2::PartialMatch(pattern, escapedHyphenOutside)) return false;
  std::string rest = pattern;
  RE2::GlobalReplace(&rest, balanced, "");
  // Escapes, classes and counts such as {2,3} are gone by now, so a brace or bracket left over was
  // a bare literal. "a{,3}" ends up here and is refused.
  if (rest.find_first_of("{}]") != std::string::npos) return false;
  RE2::Options opts;
  // A pattern that fails to parse is an ordinary answer here and shouldn't be logged.
  opts.set_log_errors(false);
  RE2 parsed(pattern, opts);
  if (!parsed.ok()) return false;
  return classesPortable(pattern);
}

// Declares a command's input. It sets the argument check and the annotation together, so the
// schema states the same count that is enforced; one argument and required standard input are kept
// as {"exact_args":1,"stdin":{"required":true}}.
void SetCommandInput(Command& cmd, int exactArgs, std::optional<TextInput> stdinInput) {
  if (exactArgs < 0) fatal("negative argument count");
  cmd.args = exactArgs == 0 ? command::NoArgs() : command::ExactArgs(exactArgs);
  nlohmann::ordered_json doc = {{"exact_args", exactArgs}};
  if (stdinInput) {
    nlohmann::ordered_json in = nlohmann::ordered_json::object();
    if (stdinInput->Required) in["required"] = true;
    if (!stdinInput->Schema.empty()) {
      json schema = json::parse(stdinInput->Schema, nullptr, false);
      // Also catches text that isn't JSON, as a discarded value is not an object.
      if (!schema.is_object()) fatal("invalid command input metadata: the standard-input schema is not a JSON object");
      // An empty schema object says nothing and is not stored; commandInputOf then leaves
      // stdinSchema null and no allOf is written.
      if (!schema.empty()) in["schema"] = nlohmann::ordered_json::parse(schema.dump());
    }
    if (stdinInput->Partial) in["partial"] = true;
    doc["stdin"] = std::move(in);
  }
  cmd.annotations[kCommandInput] = doc.dump();
}

Result<std::string> InputSchemaJSON(Command& cmd) {
  TARVIX_RETURN_IF_ERROR(disabled(cmd));
  auto schema = schemaOf(cmd);
  if (!schema.ok()) return schema.error();
  // One compact line, with non-ASCII text left readable. Invalid UTF-8 is replaced, where the
  // default handler would throw.
  return schema->dump(-1, ' ', false, json::error_handler_t::replace);
}

// Writes the schema to the command's output in the given format. A disabled schema is an error for
// every format, help included.
Error WriteInputSchema(Command& cmd, const std::string& formatKind) {
  TARVIX_RETURN_IF_ERROR(disabled(cmd));
  // Any other kind gets the generated help text instead of a schema.
  if (formatKind != "yaml" && formatKind != "json") {
    return clierrors::NewInternalError(cmd.OutOrStdout()->Write(GenerateHelp(cmd)));
  }
  auto schema = schemaOf(cmd);
  if (!schema.ok()) return schema.error();
  // The keys are sorted already (objects of json keep them so); the
  // writer keeps the order it is given.
  auto doc = nlohmann::ordered_json::parse(schema->dump(-1, ' ', false, json::error_handler_t::replace));
  auto text = EncodeStructured(formatKind, doc);
  if (!text.ok()) return text.error();
  return clierrors::NewInternalError(cmd.OutOrStdout()->Write(*text));
}

}  // namespace tarvix::usage
