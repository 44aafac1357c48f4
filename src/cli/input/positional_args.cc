#include "cli/input/positional_args.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/errors/kinds.h"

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

// The word as a --file value to copy: as it is when the shell reads it so,
// else in double quotes.
std::string fileFlag(std::string_view word) {
  const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._/@:=+,%", c) != nullptr;
  });
  return "--file " + (plain ? std::string(word) : text::Quote(word));
}

}  // namespace

Error RefuseUnusedPositionalArgs(const PositionalArgs& args, bool takesID, std::string_view hiddenAs) {
  const bool hide = !hiddenAs.empty();
  if (!takesID && !args.ID.empty()) {
    return badInput(fmt::format(
        "invalid positional arguments: this command takes no ID, so {} would not be used; to read the request "
        "from a file, use {}, or give the request document's text (json or yaml)",
        text::Quote(hide ? hiddenAs : args.ID), hide ? std::string("--file") : fileFlag(args.ID)));
  }
  if (args.Input != "-" && isNullDocument(args.Input)) {
    return badInput(fmt::format(
        "invalid positional arguments: {} is an empty document, so it would not be used; to read the request "
        "from a file, use --file, or give the request document's text (json or yaml)",
        text::Quote(hide ? hiddenAs : args.Input)));
  }
  return nullptr;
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
    if (secondID && !firstID) return PositionalArgs{.ID = args[1], .Input = args[0]};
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
