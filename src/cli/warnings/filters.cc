/*
 * Implements the two template filters that name the command's flags for request field paths. Both
 * find the flag through flagNameAndJSONPathByFieldPath; flagWithValue then passes any rest of the
 * path to jsonStringByPath, which wraps the value in objects and lists. Failures come back as
 * error results, from the lookup and the JSON step alike, and the filters hand them on unchanged.
 */
#include "cli/warnings/filters.h"

#include <fmt/format.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/command/command.h"

namespace tarvix::warnings {
namespace {

using json = nlohmann::json;

// Paths come from the services' templates: an index this large would only
// build a huge list of nulls.
constexpr int64_t kMaxListIndex = 10000;

// The result is a view into s, so the text behind s must outlive it.
std::string_view trimDots(std::string_view s) {
  while (!s.empty() && s.front() == '.') s.remove_prefix(1);
  while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  return s;
}

// A decimal integer with an optional sign, as a whole.
bool parseIndex(std::string_view s, int64_t& out) {
  // std::from_chars accepts a leading minus but no plus, so the plus is removed by hand. The check
  // after it keeps "+-2" from being read as -2.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return false;
  }
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // Text left over, as in "1x", or a number too big for int64_t gives false, and jsonStringByPath
  // then uses the part as an object key.
  return ec == std::errc() && end == s.data() + s.size();
}

// A filter's input or argument as text: texts as they are, numbers and
// booleans as printed, nil as empty.
Result<std::string> scalarText(const liquid::Value& v, std::string_view what) {
  switch (v.kind()) {
    case liquid::Value::Kind::kNil:
      return std::string();
    case liquid::Value::Kind::kString:
      return v.AsString();
    case liquid::Value::Kind::kBool:
      return std::string(v.AsBool() ? "true" : "false");
    case liquid::Value::Kind::kInt:
      return std::to_string(v.AsInt());
    case liquid::Value::Kind::kFloat:
      return fmt::format("{}", v.AsFloat());
    default:
      return errors::New(fmt::format("{} must be a text, got a {}", what, v.KindName()));
  }
}

}  // namespace

Result<FlagForField> flagNameAndJSONPathByFieldPath(command::Command& cmd, std::string_view fieldPath) {
  command::FlagPtr best;
  std::string bestPath;
  for (const command::FlagPtr& f : cmd.Flags().Sorted()) {
    auto it = f->annotations.find(kFieldMaskAnnotation);
    if (it == f->annotations.end() || it->second.empty()) continue;
    const std::string& path = it->second.front();
    if (!fieldPath.starts_with(path)) continue;
    // Only a strictly longer path replaces the best one, so with the visit in name order the first
    // name wins among equals. For spec.disks.1.name, a flag for spec.disks beats one for spec and
    // leaves ".1.name".
    if (!best || path.size() > bestPath.size()) {
      best = f;
      bestPath = path;
    }
  }
  if (!best) return errors::New(fmt::format("no flag found for the {:?} field path", std::string(fieldPath)));
  FlagForField out;
  out.FlagName = "--" + best->name;
  // On an exact match JSONPath stays empty, which flagWithValue takes as the sign to write the
  // value without JSON.
  if (bestPath.size() < fieldPath.size()) out.JSONPath = std::string(fieldPath.substr(bestPath.size()));
  return out;
}

Result<std::string> jsonStringByPath(std::string_view jsonPath, const std::string& value) {
  // Without this, the dot that begins ".disks.1.name" would give an empty first part and so an
  // extra outer object with an empty key.
  jsonPath = trimDots(jsonPath);
  // The value goes in as a JSON string whatever it looks like, so 10 comes out as "10" in quotes.
  json cur = value;
  if (!jsonPath.empty()) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
      size_t dot = jsonPath.find('.', start);
      parts.push_back(jsonPath.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    // Works from the last part outwards. For disks.1.name and v, cur grows from "v" to
    // {"name":"v"}, then to [null,{"name":"v"}], then to {"disks":[null,{"name":"v"}]}.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      int64_t index = 0;
      if (parseIndex(*it, index)) {
        if (index < 0) return errors::New(fmt::format("negative array index: {}", index));
        if (index > kMaxListIndex) return errors::New(fmt::format("array index too large: {}", index));
        json list = json::array();
        // Nulls fill the earlier places so that the value lands at its own index; index 0 needs
        // none.
        for (int64_t i = 0; i < index; ++i) list.push_back(nullptr);
        list.push_back(std::move(cur));
        cur = std::move(list);
      } else {
        cur = json::object({{std::string(*it), std::move(cur)}});
      }
    }
  }
  try {
    // Invalid UTF-8 in the value becomes U+FFFD rather than a failure.
    return cur.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const json::exception& e) {
    return errors::Wrap(errors::New(e.what()), "marshal value");
  }
}

liquid::Filter flagName(command::Command& cmd) {
  // The filter keeps this pointer and searches the command's flags on each call, not when the
  // filter is made.
  command::Command* c = &cmd;
  return [c](const liquid::Value& input, const std::vector<liquid::Value>& args) -> Result<liquid::Value> {
    if (!args.empty()) return errors::New(fmt::format("takes no arguments, got {}", args.size()));
    auto path = scalarText(input, "the field path");
    if (!path.ok()) return path.error();
    auto found = flagNameAndJSONPathByFieldPath(*c, *path);
    if (!found.ok()) return found.error();
    return liquid::Value(found->FlagName);
  };
}

liquid::Filter flagWithValue(command::Command& cmd) {
  command::Command* c = &cmd;
  return [c](const liquid::Value& input, const std::vector<liquid::Value>& args) -> Result<liquid::Value> {
    if (args.size() != 1) return errors::New(fmt::format("takes one argument, got {}", args.size()));
    auto path = scalarText(input, "the field path");
    if (!path.ok()) return path.error();
    auto value = scalarText(args[0], "the value");
    if (!value.ok()) return value.error();
    auto found = flagNameAndJSONPathByFieldPath(*c, *path);
    if (!found.ok()) return found.error();
    // The flag covers the whole path, so no JSON is needed: spec.size with 10Gi gives
    // --spec-size=10Gi.
    if (found->JSONPath.empty()) return liquid::Value(found->FlagName + "=" + *value);
    auto text = jsonStringByPath(found->JSONPath, *value);
    if (!text.ok()) return text.error();
    return liquid::Value(found->FlagName + "='" + *text + "'");
  };
}

void registerFilters(liquid::Engine& engine, command::Command& cmd) {
  engine.RegisterFilter("flag_name", flagName(cmd));
  engine.RegisterFilter("flag_with_value", flagWithValue(cmd));
}

}  // namespace tarvix::warnings
