#include "cli/output/marshal/plain.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "cli/output/marshal/json_writer.h"
#include "cli/output/marshal/node.h"
#include "cli/output/marshal/number_text.h"
#include "cli/output/marshal/utf8.h"
#include "cli/output/marshal/yaml_writer.h"

namespace tarvix::marshal {
namespace {

using json = nlohmann::json;

enum class Flavor { kJSON, kYAML };

Error Unsupported(const json& value) {
  return errors::New(std::string("unsupported plain value of type ") + value.type_name());
}

Error ToNode(const json& value, Flavor flavor, Node& out) {
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      out = Node::Null();
      return nullptr;
    case json::value_t::boolean:
      out = Node::Bool(value.get<bool>());
      return nullptr;
    case json::value_t::number_integer:
      out = Node::Number(std::to_string(value.get<int64_t>()));
      return nullptr;
    case json::value_t::number_unsigned:
      out = Node::Number(std::to_string(value.get<uint64_t>()));
      return nullptr;
    case json::value_t::number_float: {
      const double v = value.get<double>();
      if (flavor == Flavor::kJSON) {
        if (!std::isfinite(v)) return errors::New("unsupported plain value: " + GeneralFloat(v));
        out = Node::Number(JSONFloat(v));
      } else if (std::isnan(v)) {
        out = Node::Number(".nan");
      } else if (std::isinf(v)) {
        out = Node::Number(v > 0 ? ".inf" : "-.inf");
      } else {
        out = Node::Number(GeneralFloat(v));
      }
      return nullptr;
    }
    case json::value_t::string:
      out = Node::String(ToValidUTF8(value.get_ref<const std::string&>()));
      return nullptr;
    case json::value_t::array:
      out = Node::Array();
      out.Reserve(value.size());
      for (const json& element : value) {
        TARVIX_RETURN_IF_ERROR(ToNode(element, flavor, out.Append(Node())));
      }
      return nullptr;
    case json::value_t::object:
      out = Node::Object();
      out.Reserve(value.size());
      for (auto it = value.begin(); it != value.end(); ++it) {
        TARVIX_RETURN_IF_ERROR(ToNode(it.value(), flavor, out.Add(ToValidUTF8(it.key()), Node())));
      }
      return nullptr;
    case json::value_t::binary:
      break;
  }
  return Unsupported(value);
}

Error AppendText(const json& value, std::string& out) {
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      out += "<nil>";
      return nullptr;
    case json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return nullptr;
    case json::value_t::number_integer:
      out += std::to_string(value.get<int64_t>());
      return nullptr;
    case json::value_t::number_unsigned:
      out += std::to_string(value.get<uint64_t>());
      return nullptr;
    case json::value_t::number_float: {
      const double v = value.get<double>();
      if (std::isnan(v)) {
        out += "NaN";
      } else if (std::isinf(v)) {
        out += v > 0 ? "+Inf" : "-Inf";
      } else {
        out += GeneralFloat(v);
      }
      return nullptr;
    }
    case json::value_t::string:
      out += value.get_ref<const std::string&>();
      return nullptr;
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const json& element : value) {
        if (!first) out += ' ';
        first = false;
        TARVIX_RETURN_IF_ERROR(AppendText(element, out));
      }
      out += ']';
      return nullptr;
    }
    case json::value_t::object: {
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
    case json::value_t::binary:
      break;
  }
  return Unsupported(value);
}

}  // namespace

Result<std::string> PlainToJSON(const json& value) {
  Node node;
  TARVIX_RETURN_IF_ERROR(ToNode(value, Flavor::kJSON, node));
  return WriteJSON(node, JSONStyle{.indent = 0, .escapeHTML = true});
}

Result<std::string> PlainToYAML(const json& value) {
  Node node;
  TARVIX_RETURN_IF_ERROR(ToNode(value, Flavor::kYAML, node));
  return WriteYAML(node, 4);
}

Result<std::string> PlainToText(const json& value) {
  std::string out;
  TARVIX_RETURN_IF_ERROR(AppendText(value, out));
  return out;
}

}  // namespace tarvix::marshal
