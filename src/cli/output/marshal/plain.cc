/*
 * Prints plain JSON values as JSON, YAML or a simple text form. For JSON and YAML, Emit walks the
 * value and sends events to a writer, which handles layout and quoting; AppendText writes the text
 * form straight into a string. The templates serve both the sorted and the insertion-ordered JSON
 * type, and the public overloads at the end choose between them. An error stops the walk at once
 * and is returned in place of the partial output.
 */
#include "cli/output/marshal/plain.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/text/utf8.h"
#include "cli/output/marshal/json_writer.h"
#include "cli/output/marshal/number_text.h"
#include "cli/output/marshal/yaml_writer.h"

namespace tarvix::marshal {
namespace {

using json = nlohmann::json;

// Matters only for floating-point numbers; Emit treats the other types alike for both formats.
enum class Flavor { kJSON, kYAML };

template <class Json>
Error Unsupported(const Json& value) {
  return errors::New(std::string("unsupported plain value of type ") + value.type_name());
}

// Recurses once per nesting level. After an error the sink is left with unclosed containers, so
// what it has written must be discarded, as toJSON and toYAML do.
template <class Json>
Error Emit(const Json& value, Flavor flavor, JSONSink& sink) {
  switch (value.type()) {
    case Json::value_t::null:
    // A discarded value is what the JSON library yields for a failed parse without exceptions; it
    // prints like null.
    case Json::value_t::discarded:
      sink.Null();
      return nullptr;
    case Json::value_t::boolean:
      sink.Bool(value.template get<bool>());
      return nullptr;
    case Json::value_t::number_integer:
      sink.Number(std::to_string(value.template get<int64_t>()));
      return nullptr;
    // Kept apart from the signed case because values above the int64_t maximum, such as
    // 18446744073709551615, would not survive it.
    case Json::value_t::number_unsigned:
      sink.Number(std::to_string(value.template get<uint64_t>()));
      return nullptr;
    case Json::value_t::number_float: {
      const double v = value.template get<double>();
      if (flavor == Flavor::kJSON) {
        // JSON has no spelling for NaN or infinity, so the value is refused here, before
        // JSONFloat, which expects a finite number.
        if (!std::isfinite(v)) return errors::New("unsupported plain value: " + GeneralFloat(v));
        sink.Number(JSONFloat(v));
      } else if (std::isnan(v)) {
        sink.Number(".nan");
      } else if (std::isinf(v)) {
        sink.Number(v > 0 ? ".inf" : "-.inf");
      } else {
        sink.Number(GeneralFloat(v));
      }
      return nullptr;
    }
    case Json::value_t::string:
      sink.String(text::ToValidUTF8(value.template get_ref<const std::string&>()));
      return nullptr;
    case Json::value_t::array:
      sink.BeginArray();
      for (const Json& element : value) TARVIX_RETURN_IF_ERROR(Emit(element, flavor, sink));
      sink.EndArray();
      return nullptr;
    case Json::value_t::object:
      sink.BeginObject();
      // Iterators are used because the key is needed as well; their order, sorted or as inserted,
      // becomes the output order.
      for (auto it = value.begin(); it != value.end(); ++it) {
        sink.Key(text::ToValidUTF8(it.key()));
        TARVIX_RETURN_IF_ERROR(Emit(it.value(), flavor, sink));
      }
      sink.EndObject();
      return nullptr;
    case Json::value_t::binary:
      // Leaves the switch for the shared error below, which names the type.
      break;
  }
  return Unsupported(value);
}

// Strings go in without quotes or escapes, so the result is for reading and cannot be parsed back
// reliably.
template <class Json>
Error AppendText(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "<nil>";
      return nullptr;
    case Json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      return nullptr;
    case Json::value_t::number_integer:
      out += std::to_string(value.template get<int64_t>());
      return nullptr;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.template get<uint64_t>());
      return nullptr;
    case Json::value_t::number_float: {
      const double v = value.template get<double>();
      // Handled here because this form spells them NaN, +Inf and -Inf, unlike GeneralFloat.
      if (std::isnan(v)) {
        out += "NaN";
      } else if (std::isinf(v)) {
        out += v > 0 ? "+Inf" : "-Inf";
      } else {
        out += GeneralFloat(v);
      }
      return nullptr;
    }
    case Json::value_t::string:
      out += value.template get_ref<const std::string&>();
      return nullptr;
    case Json::value_t::array: {
      out += '[';
      // The blank goes before an element other than the first, so an empty array is [] and an
      // empty object map[].
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += ' ';
        first = false;
        TARVIX_RETURN_IF_ERROR(AppendText(element, out));
      }
      out += ']';
      return nullptr;
    }
    case Json::value_t::object: {
      out += "map[";
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ' ';
        first = false;
        out += it.key();
        out += ':';
        TARVIX_RETURN_IF_ERROR(AppendText(it.value(), out));
      }
      out += ']';
      return nullptr;
    }
    case Json::value_t::binary:
      break;
  }
  return Unsupported(value);
}

template <class Json>
Result<std::string> toJSON(const Json& value) {
  std::string out;
  JSONWriter writer(out, JSONStyle{.indent = 0, .escapeHTML = true});
  TARVIX_RETURN_IF_ERROR(Emit(value, Flavor::kJSON, writer));
  return out;
}

template <class Json>
Result<std::string> toYAML(const Json& value, int indent) {
  std::string out;
  YAMLWriter writer(out, indent);
  TARVIX_RETURN_IF_ERROR(Emit(value, Flavor::kYAML, writer));
  return out;
}

template <class Json>
Result<std::string> toText(const Json& value) {
  std::string out;
  TARVIX_RETURN_IF_ERROR(AppendText(value, out));
  return out;
}

}  // namespace

Result<std::string> PlainToJSON(const json& value) { return toJSON(value); }
Result<std::string> PlainToYAML(const json& value, int indent) { return toYAML(value, indent); }
Result<std::string> PlainToText(const json& value) { return toText(value); }
Result<std::string> PlainToJSON(const nlohmann::ordered_json& value) { return toJSON(value); }
Result<std::string> PlainToYAML(const nlohmann::ordered_json& value, int indent) {
  return toYAML(value, indent);
}
Result<std::string> PlainToText(const nlohmann::ordered_json& value) { return toText(value); }

}  // namespace tarvix::marshal
