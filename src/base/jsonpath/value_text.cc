/*
 * Appends the text of a JSON value to the caller's string, keeping what is already there.
 * AppendText copies the bytes of a string untouched and hands any other value to AppendJson, which
 * recurses through objects and arrays and uses AppendString and AppendDouble for the leaves that
 * need care. A string is thus raw only at the top level; inside a container it is quoted and
 * escaped.
 */
#include "base/jsonpath/value_text.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

namespace tarvix::jsonpath {
namespace {

using json = nlohmann::json;

void AppendString(std::string& out, const json& value) {
  out += value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Whole numbers print without ".0" while a double still holds them exactly;
// anything else prints in the shortest form that reads back the same.
void AppendDouble(std::string& out, double value) {
  // JSON has no notation for NaN or infinity, and fmt would print "nan" or "inf".
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  // The limit also keeps the cast below within int64_t; negative zero prints as "0".
  if (std::trunc(value) == value && std::fabs(value) <= kExactLimit) {
    fmt::format_to(std::back_inserter(out), "{}", static_cast<int64_t>(value));
    return;
  }
  fmt::format_to(std::back_inserter(out), "{}", value);
}

}  // namespace

void AppendText(std::string& out, const json& value) {
  if (value.is_string()) {
    out += value.get_ref<const std::string&>();
  } else {
    AppendJson(out, value);
  }
}

void AppendJson(std::string& out, const json& value) {
  switch (value.type()) {
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        // Wrapping the key in a json value gives it the same escaping as any string.
        AppendString(out, json(it.key()));
        out += ':';
        AppendJson(out, it.value());
      }
      out += '}';
      return;
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const json& element : value) {
        if (!first) out += ',';
        first = false;
        AppendJson(out, element);
      }
      out += ']';
      return;
    }
    case json::value_t::string:
      AppendString(out, value);
      return;
    case json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case json::value_t::number_integer:
      fmt::format_to(std::back_inserter(out), "{}", value.get<int64_t>());
      return;
    case json::value_t::number_unsigned:
      // Read as unsigned, since values above the int64_t maximum would otherwise turn negative.
      fmt::format_to(std::back_inserter(out), "{}", value.get<uint64_t>());
      return;
    case json::value_t::number_float:
      AppendDouble(out, value.get<double>());
      return;
    case json::value_t::binary:
      out += value.dump();
      return;
    case json::value_t::null:
    case json::value_t::discarded:
      out += "null";
      return;
  }
}

}  // namespace tarvix::jsonpath
