#include "cli/input/positional_args.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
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

// The first YAML document of the text, or nullopt when it does not parse.
std::optional<YAML::Node> loadYAML(std::string_view text) {
  try {
    return YAML::Load(std::string(text));
  } catch (const YAML::Exception&) {
    return std::nullopt;
  }
}

bool isJSON(std::string_view text, bool object) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return object ? j.is_object() : j.is_array();
}

// Empty and null documents decode into an empty mapping or sequence.
bool isParsedMap(std::string_view text) {
  if (isJSON(text, true)) return true;
  auto doc = loadYAML(text);
  return doc && (doc->IsMap() || doc->IsNull());
}

bool isParsedArray(std::string_view text) {
  if (isJSON(text, false)) return true;
  auto doc = loadYAML(text);
  return doc && (doc->IsSequence() || doc->IsNull());
}

// A document of some text that reads as no value at all ("null", "~",
// comments alone): the reader makes an empty request of it.
bool isNullDocument(std::string_view text) {
  if (text::TrimSpace(text).empty()) return false;  // blank: the reader refuses it
  auto doc = loadYAML(text);
  return doc && doc->IsNull();
}

// The flag and the word as a user would copy them: the word as it is when
// the shell reads it so, else in double quotes.
std::string withValue(std::string_view flag, std::string_view word) {
  const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._/@:=+,%", c) != nullptr;
  });
  return std::string(flag) + " " + (plain ? std::string(word) : text::Quote(word));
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

// The ID flag's resource types admit the word's type.
bool fits(const IDFlag& flag, std::string_view word) {
  auto id = tvid::Parse(word);
  if (!id.ok()) return false;
  if (flag.types.empty()) return true;
  return std::any_of(flag.types.begin(), flag.types.end(),
                     [&](const std::string& t) { return t == "*" || t == id->Type.String(); });
}

// The flag a word that reads as an ID (or not) most likely belongs to; empty
// for a file's name or when no flag fits (the --file form).
std::string flagFor(std::string_view word, const WordHints& hints) {
  if (namesFile(word)) return {};
  std::vector<const IDFlag*> fitting;
  for (const IDFlag& f : hints.idFlags) {
    if (fits(f, word)) fitting.push_back(&f);
  }
  if (fitting.size() == 1) return fitting.front()->flag;
  return hints.nameFlag;
}

// A word of a request that may hold secrets is quoted only when it cannot
// be one: a resource ID, or the name of an existing file.
bool mayShow(std::string_view word, const WordHints& hints) {
  return !hints.mayBeSecret || readsAsID(word) || namesExistingFile(word);
}

std::string place(bool second) {
  return second ? "the second positional argument" : "the first positional argument";
}

// The words YAML reads as no value.
bool isNullWord(std::string_view text) {
  const std::string_view t = text::TrimSpace(text);
  return t == "null" || t == "Null" || t == "NULL" || t == "~";
}

}  // namespace

Error RefuseUnusedPositionalArgs(const PositionalArgs& args, bool takesID, const WordHints& hints) {
  if (!takesID && !args.ID.empty()) {
    const std::string& word = args.ID;
    const bool show = mayShow(word, hints);
    const std::string flag = flagFor(word, hints);
    std::string hint;
    if (flag.empty()) {
      hint = fmt::format("to read the request from a file, use {}, or give the request document's text (json or yaml)",
                         show ? withValue("--file", word) : std::string("--file"));
    } else {
      hint = show ? "did you mean " + withValue(flag, word) + "?" : "did you mean to give it with " + flag + "?";
    }
    return badInput(fmt::format("invalid positional arguments: this command takes no ID, so {} would not be used; {}",
                                show ? text::Quote(word) : place(args.InputFirst), hint));
  }
  if (args.Input != "-" && isNullDocument(args.Input)) {
    const bool show = !hints.mayBeSecret || isNullWord(args.Input);
    return badInput(fmt::format(
        "invalid positional arguments: {} is an empty document, so it would not be used; to read the request "
        "from a file, use --file, or give the request document's text (json or yaml)",
        show ? text::Quote(args.Input) : place(!args.ID.empty() && !args.InputFirst)));
  }
  return nullptr;
}

Error RefuseStrayWords(const std::vector<std::string>& words, std::string_view hint) {
  if (words.empty()) return nullptr;
  const std::string& word = words.front();
  const bool show = readsAsID(word) || namesExistingFile(word);
  std::string message = fmt::format("invalid positional arguments: this command takes none, so {} would not be used",
                                    show ? text::Quote(word) : place(false));
  if (!hint.empty()) message += "; " + std::string(hint);
  return badInput(std::move(message));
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

Result<PositionalArgs> ParseRequestPositionalArgs(const std::vector<std::string>& args, const WordHints& hints) {
  auto parsed = ParsePositionalArgs(args);
  if (parsed.ok() || args.size() != 2) return parsed;
  // Only two words that both read as IDs, one of them a file's name, are
  // most likely an ID and a document given without its flag.
  if (isBool(args[0]) || isBool(args[1]) || !isMostLikelyID(args[0]) || !isMostLikelyID(args[1])) return parsed;
  const bool first = namesFile(args[0]);
  if (first == namesFile(args[1])) return parsed;
  const std::string& word = first ? args[0] : args[1];
  const std::string hint = mayShow(word, hints) ? "did you mean " + withValue("--file", word) + "?"
                                                : "did you mean to give " + place(!first) + " with --file?";
  return badInput(parsed.error().Message() + "; " + hint);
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
