#include "cli/input/positional_args.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>

#include "base/jsontext/parse.h"
#include "base/text/quote.h"
#include "base/text/shell_quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "base/yaml/document.h"
#include "base/yaml/quoted.h"
#include "base/yaml/reader_text.h"
#include "cli/command/command.h"
#include "cli/errors/kinds.h"
#include "sdk/tvid/tvid.h"

namespace tarvix::input {
namespace {

Error badInput(std::string message) { return clierrors::NewBadInputError(errors::New(std::move(message))); }

// The canonical "true" or "false" of a boolean word.
std::optional<std::string> isBool(std::string_view text) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == t) return "true";
  }
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == f) return "false";
  }
  return std::nullopt;
}

Error boolArgError(const std::string& canonical) {
  return badInput(fmt::format("invalid positional arguments: use --flag={} for boolean flags", canonical));
}

// The YAML document of the text, read within the bounds of a request
// document, or nullopt when it does not read. Text that is no UTF-8, or
// holds a character YAML takes only escaped (a NUL byte, a control
// character), is still a document, which the request reader refuses in its
// own words: it is told by its shape, those bytes read as letters.
std::optional<yamldoc::Node> loadYAML(std::string_view text) {
  std::string shape;
  const bool utf8 = !yamldoc::CheckDocumentText(text);
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto [rune, size] = utf8 ? text::DecodeRune(text.substr(i)) : text::DecodedRune{c, 1};
    const bool bare = utf8 ? yamldoc::IsPrintable(rune) : c != '\0' && c < 0x80 && yamldoc::IsPrintable(c);
    if (!bare && shape.empty()) shape = text;
    if (!bare) shape.replace(i, size, size, 'x');
    i += size;
  }
  auto doc = yamldoc::LoadDocument(shape.empty() ? text : std::string_view(shape));
  if (!doc.ok()) return std::nullopt;
  return *std::move(doc);
}

bool isJSON(std::string_view text, bool object) {
  const auto j = jsontext::Parse(text);
  return j.ok() && (object ? j->is_object() : j->is_array());
}

// Empty and null documents decode into an empty mapping or sequence; so
// does a text of blanks alone, which is no document at all (libyaml refuses
// a tab where a line begins) and which the reader refuses as blank.
bool isBlank(std::string_view text) { return text::TrimSpace(text).empty(); }

bool isParsedMap(std::string_view text) {
  if (isBlank(text) || isJSON(text, true)) return true;
  auto doc = loadYAML(text);
  return doc && (doc->IsMapping() || doc->IsNull());
}

bool isParsedArray(std::string_view text) {
  if (isBlank(text) || isJSON(text, false)) return true;
  auto doc = loadYAML(text);
  return doc && (doc->IsSequence() || doc->IsNull());
}

// The flag and the word as a user would paste them into a shell.
std::string withValue(std::string_view flag, std::string_view word) {
  return std::string(flag) + " " + text::ShellQuote(word);
}

bool namesExistingFile(std::string_view word) {
  std::error_code ec;
  const auto status = std::filesystem::status(std::filesystem::path(std::string(word)), ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool hasDocumentExtension(std::string_view word) {
  const std::string lower = text::ToLower(word);
  return lower.ends_with(".json") || lower.ends_with(".yaml") || lower.ends_with(".yml");
}

bool namesFile(std::string_view word) { return hasDocumentExtension(word) || namesExistingFile(word); }

bool readsAsID(std::string_view word) { return tvid::Parse(word).ok(); }

// How much of a platform ID a word reads as: all of one, or its type and
// routing code with too short a unique part after them (a cut copy).
enum class IDShape { kNone, kShort, kFull };

IDShape idShape(std::string_view word) {
  if (readsAsID(word)) return IDShape::kFull;
  const size_t dash = word.find('-');
  if (dash == std::string_view::npos || !tvid::NewType(word.substr(0, dash)).ok()) return IDShape::kNone;
  const std::string_view rest = word.substr(dash + 1);
  if (rest.size() < 3 || rest.size() > 4 || !tvid::NewRoutingCode(rest.substr(0, 3)).ok()) return IDShape::kNone;
  const bool lowerAlnum = std::all_of(rest.begin(), rest.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
  return lowerAlnum ? IDShape::kShort : IDShape::kNone;
}

// "a vpcnetwork", "an aijob".
std::string article(std::string_view type) {
  return (!type.empty() && std::strchr("aeiou", type.front()) != nullptr ? "an " : "a ") + std::string(type);
}

std::string_view typeOf(std::string_view word) { return word.substr(0, word.find('-')); }

bool hasType(const std::vector<std::string>& types, std::string_view type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool typed(const IDFlag& flag) { return !flag.types.empty() && !hasType(flag.types, "*"); }

bool isParentFlag(const IDFlag& flag) { return flag.flag.ends_with("parent-id"); }

// The word's type is one the flag takes. A resource is never the parent of
// its own kind, and a parent whose types the schema leaves open is of a
// kind that is the parent of something; another flag whose types nothing
// tells takes an ID of any type.
bool fits(const IDFlag& flag, std::string_view word, IDShape shape, const WordHints& hints) {
  if (shape == IDShape::kNone) return false;
  const std::string_view type = typeOf(word);
  if (hasType(flag.types, type)) return true;
  if (!isParentFlag(flag)) return !typed(flag);
  if (hasType(hints.ownTypes, type)) return false;
  if (hasType(flag.types, "*")) return true;
  return flag.types.empty() && hints.isParentKind != nullptr && hints.isParentKind(type);
}

bool looksLikeDocument(std::string_view word) {
  return word.find_first_of("{}[]\n") != std::string_view::npos || word.find(": ") != std::string_view::npos ||
         word.starts_with("- ");
}

// Where a word most likely belongs: a flag, or, for a word that reads as an
// ID that no flag takes, that ID's type (whole: a full ID). All empty: a
// file's name, or nothing fits (the --file form).
struct Belonging {
  std::string flag = {};
  std::string idType = {};
  bool whole = false;
  bool own = false;  // idType is the kind the service serves
};

Belonging belongingOf(std::string_view word, const WordHints& hints) {
  if (namesFile(word)) return {};
  const IDShape shape = idShape(word);
  std::vector<const IDFlag*> fitting;
  for (const IDFlag& f : hints.idFlags) {
    if (fits(f, word, shape, hints)) fitting.push_back(&f);
  }
  // Of several, a flag that names the word's type, then the identity.
  for (auto narrower : {+[](const IDFlag& f) { return typed(f); }, +[](const IDFlag& f) { return f.identity; }}) {
    if (fitting.size() <= 1) break;
    std::vector<const IDFlag*> kept;
    std::copy_if(fitting.begin(), fitting.end(), std::back_inserter(kept), [&](const IDFlag* f) { return narrower(*f); });
    if (!kept.empty()) fitting = std::move(kept);
  }
  if (fitting.size() == 1) return {.flag = fitting.front()->flag};
  // An ID is told from a name ("web-server" reads as one) by its type: one
  // the command or the schema knows.
  const std::string_view type = typeOf(word);
  const bool own = hasType(hints.ownTypes, type);
  bool known = own || (hints.isKind != nullptr && hints.isKind(type));
  for (const IDFlag& f : hints.idFlags) known = known || hasType(f.types, type);
  if (shape != IDShape::kNone && known) {
    return {.idType = std::string(type), .whole = shape == IDShape::kFull, .own = own};
  }
  // A document that does not parse is no name.
  if (looksLikeDocument(word)) return {};
  return {.flag = hints.nameFlag};
}

// A word of a request that may hold secrets is quoted only when it cannot
// be one: a resource ID, or the name of an existing file.
bool mayShow(std::string_view word, const WordHints& hints) {
  return !hints.mayBeSecret || readsAsID(word) || namesExistingFile(word);
}

std::string place(bool second) {
  return second ? "the second positional argument" : "the first positional argument";
}

}  // namespace

Error RefuseDroppedWord(const PositionalArgs& args, const WordHints& hints) {
  if (args.ID.empty()) return nullptr;
  const std::string& word = args.ID;
  const bool show = mayShow(word, hints);
  const Belonging to = belongingOf(word, hints);
  std::string hint;
  const auto& given = hints.givenFlags;
  if (!to.flag.empty() && std::find(given.begin(), given.end(), to.flag) != given.end()) {
    // Followed, a hint to give it with that flag would replace the value
    // given.
    hint = to.flag + " is given already, so it is a word too many";
  } else if (!to.flag.empty()) {
    hint = show ? "did you mean " + withValue(to.flag, word) + "?" : "did you mean to give it with " + to.flag + "?";
  } else if (!to.idType.empty()) {
    hint = !to.whole ? "it reads as the start of " + article(to.idType) + " ID, too short to be one"
           : to.own && hints.creates
               ? "it reads as " + article(to.idType) + " ID, and a create takes no ID of the kind it makes"
               : "it reads as " + article(to.idType) + " ID, and no flag of this command takes one";
  } else if (hasDocumentExtension(word) && !namesExistingFile(word)) {
    hint = "it reads as a file's name, but no such file exists";
  } else {
    hint = fmt::format("to read the request from a file, use {}, or give the request document's text (json or yaml)",
                       show ? withValue("--file", word) : std::string("--file"));
  }
  return badInput(fmt::format("invalid positional arguments: this command takes no ID, so {} would not be used; {}",
                              show ? text::Quote(word) : place(args.InputFirst), hint));
}

Result<std::string> ResolveResourceID(command::Command& cmd, const std::vector<std::string>& args,
                                      DocumentArg document) {
  auto positional = ParsePositionalArgs(args);
  if (!positional.ok()) return positional.error();
  // An empty word reads as an empty document: alone, it is the empty ID,
  // which goes out.
  if (document == DocumentArg::kRefused && !positional->Input.empty()) {
    return badInput(fmt::format("invalid positional arguments: {} reads no request document, so {} would not be used",
                                cmd.CommandPath(), place(args.size() == 2 && !positional->InputFirst)));
  }
  command::FlagPtr flag = cmd.Flags().Lookup("id");
  return GetResourceID(positional->ID, flag ? flag->value->String() : std::string());
}

bool isMostLikelyID(std::string_view text) {
  if (text == "-") return false;
  const std::string_view trimmed = text::TrimSpace(text);
  if (trimmed.starts_with("{") || trimmed.starts_with("[")) return false;
  return !isParsedMap(text) && !isParsedArray(text);
}

Result<PositionalArgs> ParsePositionalArgs(const std::vector<std::string>& args) {
  if (args.empty()) return PositionalArgs{};
  if (args.size() == 1) {
    if (auto b = isBool(args[0])) return boolArgError(*b);
    if (isMostLikelyID(args[0])) return PositionalArgs{.ID = args[0]};
    return PositionalArgs{.Input = args[0]};
  }
  if (args.size() == 2) {
    for (const std::string& arg : args) {
      if (auto b = isBool(arg)) return boolArgError(*b);
    }
    const bool firstID = isMostLikelyID(args[0]);
    const bool secondID = isMostLikelyID(args[1]);
    if (firstID && !secondID) return PositionalArgs{.ID = args[0], .Input = args[1]};
    if (secondID && !firstID) return PositionalArgs{.ID = args[1], .Input = args[0], .InputFirst = true};
    return badInput("invalid positional arguments: use one for ID and another for input data (json or yaml)");
  }
  return badInput("invalid number of positional arguments");
}

Result<std::string> GetResourceID(std::string_view positional, std::string_view flag) {
  // An ID is text of the API, which travels as UTF-8: other bytes would only
  // make a request the service cannot read.
  if (!text::ValidUTF8(positional)) {
    return badInput(fmt::format("invalid UTF-8 in the resource ID argument {}", text::Quote(positional)));
  }
  if (!text::ValidUTF8(flag)) {
    return badInput(fmt::format("invalid argument {} for \"--id\" flag: invalid UTF-8", text::Quote(flag)));
  }
  if (positional.empty()) return std::string(flag);
  if (flag.empty() || positional == flag) return std::string(positional);
  return clierrors::NewInvalidArgumentError(
      errors::New(fmt::format("ids from positional arguments and from flag are different: {} and {}",
                              text::Quote(positional), text::Quote(flag))));
}

}  // namespace tarvix::input
