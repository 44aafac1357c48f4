#include "cli/input/decode/convert.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/yaml/plain_scalar.h"
#include "cli/input/decode/enum_names.h"
#include "cli/output/marshal/number_text.h"
#include "cli/output/marshal/wkt.h"
#include "sdk/proto/redact/sanitize.h"
#include "sdk/proto/tokensanitizer/secret_registry.h"

namespace tarvix::inputdecode {
namespace {

namespace pb = google::protobuf;
using marshal::Node;
using pb::Descriptor;
using pb::FieldDescriptor;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJSONNumber(std::string_view s) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i - start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

std::string WithoutUnderscores(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '_') out += c;
  }
  return out;
}

// A YAML integer (decimal, 0x, 0o or 0b, with a sign and "_" separators) in
// decimal; none when the text is not one or does not fit in 64 bits.
std::optional<std::string> YAMLInteger(std::string_view text) {
  std::string s = WithoutUnderscores(text);
  bool negative = false;
  std::string_view digits = s;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0') {
    switch (digits[1]) {
      case 'x':
      case 'X':
        base = 16;
        break;
      case 'o':
      case 'O':
        base = 8;
        break;
      case 'b':
      case 'B':
        base = 2;
        break;
      default:
        break;
    }
    if (base != 10) digits.remove_prefix(2);
  }
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!negative || magnitude == 0) return std::to_string(magnitude);
  if (magnitude > uint64_t{1} << 63) return std::nullopt;
  std::string out(1, '-');
  out += std::to_string(magnitude);
  return out;
}

// A YAML float that JSON cannot write as it is (".5", "1.", "+2.5e3",
// "1_000.5") as a JSON number; none otherwise.
std::optional<std::string> YAMLFloat(std::string_view text) {
  std::string s = WithoutUnderscores(text);
  if (!yamldoc::IsYAMLFloat(s)) return std::nullopt;
  std::string_view v = s;
  if (v[0] == '+') v.remove_prefix(1);
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d)) return std::nullopt;
  return marshal::JSONFloat(d);
}

// The JSON number of a plain YAML number: as written when JSON takes it,
// else converted (0x1F is 31, +7 is 7, .5 is 0.5); none for other text.
std::optional<std::string> YAMLNumber(std::string_view s) {
  if (IsJSONNumber(s)) return std::string(s);
  if (auto number = YAMLInteger(s)) return number;
  return YAMLFloat(s);
}

// YAML's infinities and not-a-number in the JSON mapping's words.
std::optional<std::string> YAMLSpecialFloat(std::string_view s) {
  for (std::string_view inf : {".inf", ".Inf", ".INF"}) {
    if (s == inf || (s.size() == inf.size() + 1 && s[0] == '+' && s.substr(1) == inf)) {
      return "Infinity";
    }
    if (s.size() == inf.size() + 1 && s[0] == '-' && s.substr(1) == inf) return "-Infinity";
  }
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return "NaN";
  return std::nullopt;
}

std::optional<bool> YAMLBool(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

bool IsIntegerField(const FieldDescriptor* fd) {
  switch (fd->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
    case FieldDescriptor::CPPTYPE_INT64:
    case FieldDescriptor::CPPTYPE_UINT32:
    case FieldDescriptor::CPPTYPE_UINT64:
      return true;
    default:
      return false;
  }
}

// A value as an error message shows it: a number of thousands of digits is
// cut after the first few dozen.
std::string Shortened(std::string_view text) {
  constexpr size_t kShown = 40;
  if (text.size() <= kShown) return std::string(text);
  return std::string(text.substr(0, kShown)) + "…";
}

// The integer a JSON number (IsJSONNumber) stands for, as exact decimal
// text, when it is integral and fits the field's type: "1e3" is 1000, "-0"
// is 0; "1.5" and "1e-400" are not integers, "-9223372036854775809" is
// out of the range of int64.
Result<std::string> ExactInteger(std::string_view s, FieldDescriptor::CppType type) {
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  size_t i = 0;
  while (i < s.size() && IsDigit(s[i])) ++i;
  std::string digits(s.substr(0, i));
  int64_t exponent = 0;
  if (i < s.size() && s[i] == '.') {
    const size_t start = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    digits.append(s.substr(start, i - start));
    exponent -= static_cast<int64_t>(i - start);
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool down = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Past a billion the exponent's size no longer matters; it stops there
    // rather than overflow.
    int64_t e = 0;
    for (; i < s.size(); ++i) e = std::min<int64_t>(e * 10 + (s[i] - '0'), 1'000'000'000);
    exponent += down ? -e : e;
  }
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return std::string("0");
  digits.erase(0, first);
  const size_t last = digits.find_last_not_of('0');
  exponent += static_cast<int64_t>(digits.size() - last - 1);
  digits.erase(last + 1);
  if (exponent < 0) return errors::New("is not an integer");

  const char* range = nullptr;
  unsigned __int128 limit = 0;
  switch (type) {
    case FieldDescriptor::CPPTYPE_INT32:
      range = "int32";
      limit = negative ? uint64_t{1} << 31 : INT32_MAX;
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      range = "uint32";
      limit = negative ? 0 : UINT32_MAX;
      break;
    case FieldDescriptor::CPPTYPE_UINT64:
      range = "uint64";
      limit = negative ? 0 : UINT64_MAX;
      break;
    default:
      range = "int64";
      limit = negative ? uint64_t{1} << 63 : INT64_MAX;
      break;
  }
  Error outOfRange = errors::New(fmt::format("is out of the {} range", range));
  // 2^64 has 20 digits: anything longer is out of every range.
  if (static_cast<int64_t>(digits.size()) + exponent > 20) return outOfRange;
  digits.append(static_cast<size_t>(exponent), '0');
  unsigned __int128 magnitude = 0;
  for (char c : digits) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  if (magnitude > limit) return outOfRange;
  return negative ? "-" + digits : digits;
}

std::string Where(const DocNode& n) {
  if (n.line == 0) return "";
  return fmt::format(" at line {}, column {}", n.line, n.column);
}

class Converter {
 public:
  explicit Converter(const ConvertOptions& options) : options_(options) {}

  Error Message(const DocNode& n, const Descriptor* type, Node& out) {
    switch (type->well_known_type()) {
      case Descriptor::WELLKNOWNTYPE_ANY:
        return Any(n, out);
      case Descriptor::WELLKNOWNTYPE_STRUCT:
      case Descriptor::WELLKNOWNTYPE_VALUE:
      case Descriptor::WELLKNOWNTYPE_LISTVALUE:
        return Generic(n, out);
      case Descriptor::WELLKNOWNTYPE_TIMESTAMP:
      case Descriptor::WELLKNOWNTYPE_DURATION:
      case Descriptor::WELLKNOWNTYPE_FIELDMASK:
        // Their JSON forms are strings; a YAML reader may have typed the text.
        if (options_.yamlScalars && n.kind == DocNode::Kind::kScalar) {
          out = Node::String(n.text);
          return nullptr;
        }
        return Generic(n, out);
      case Descriptor::WELLKNOWNTYPE_UNSPECIFIED:
        break;
      default:  // wrappers: the wrapped value
        return Value(n, type->FindFieldByNumber(1), out);
    }
    if (n.kind != DocNode::Kind::kMapping) return Generic(n, out);
    out = Node::Object();
    return Fields(n, type, "", out);
  }

 private:
  // The members of a mapping as fields of type, into the object out; the
  // member named `skip` has been handled by the caller.
  Error Fields(const DocNode& n, const Descriptor* type, std::string_view skip, Node& out) {
    for (size_t i = 0; i < n.keys.size(); ++i) {
      const DocNode& key = n.keys[i];
      if (key.kind != DocNode::Kind::kScalar) {
        return errors::New(fmt::format("a field name must be a scalar{}", Where(key)));
      }
      if (!skip.empty() && key.text == skip) continue;
      bool byNumber = false;
      const FieldDescriptor* fd = FindField(type, key.text, byNumber);
      if (fd == nullptr) {
        return errors::New(
            fmt::format("unknown field \"{}\" in {}{}", key.text, type->full_name(), Where(key)));
      }
      TARVIX_RETURN_IF_ERROR(
          Field(n.items[i], fd, out.Add(byNumber ? fd->name() : key.text, Node())));
    }
    return nullptr;
  }

  const FieldDescriptor* FindField(const Descriptor* type, const std::string& key, bool& byNumber) {
    if (const FieldDescriptor* fd = FindFieldByKey(type, key)) return fd;
    if (!options_.fieldNumbers || key.empty() || key.size() > 10) return nullptr;
    for (char c : key) {
      if (!IsDigit(c)) return nullptr;
    }
    const uint64_t number = std::stoull(key);
    if (number > INT32_MAX) return nullptr;
    const FieldDescriptor* fd = type->FindFieldByNumber(static_cast<int>(number));
    byNumber = fd != nullptr;
    return fd;
  }

  Error Field(const DocNode& n, const FieldDescriptor* fd, Node& out) {
    // Inside a field marked secret, what the field holds is quoted nowhere.
    const bool secret = redact::IsSecretField(*fd);
    secretDepth_ += secret;
    Error err = FieldValue(n, fd, out);
    secretDepth_ -= secret;
    return err;
  }

  Error FieldValue(const DocNode& n, const FieldDescriptor* fd, Node& out) {
    if (fd->is_map() && n.kind == DocNode::Kind::kMapping) {
      const FieldDescriptor* keyField = fd->message_type()->map_key();
      const FieldDescriptor* valueField = fd->message_type()->map_value();
      out = Node::Object();
      for (size_t i = 0; i < n.keys.size(); ++i) {
        const DocNode& key = n.keys[i];
        if (key.kind != DocNode::Kind::kScalar) {
          return errors::New(fmt::format("a map key must be a scalar{}", Where(key)));
        }
        TARVIX_RETURN_IF_ERROR(
            Value(n.items[i], valueField, out.Add(MapKey(key, keyField), Node())));
      }
      return nullptr;
    }
    if (fd->is_repeated() && !fd->is_map()) {
      if (n.kind == DocNode::Kind::kSequence) {
        out = Node::Array();
        out.Reserve(n.items.size());
        for (const DocNode& item : n.items) {
          Node& element = out.Append(Node());
          TARVIX_RETURN_IF_ERROR(item.kind == DocNode::Kind::kSequence ? InnerList(item, fd, element)
                                                                       : Value(item, fd, element));
        }
        return nullptr;
      }
      // The decoder takes one mapping in place of a list of it.
      if (n.kind == DocNode::Kind::kMapping) return Value(n, fd, out);
    }
    if (fd->is_repeated()) return Generic(n, out);
    return Value(n, fd, out);
  }

  // A list inside the list of a repeated field, whose items the decoder
  // reads as elements: its mappings are converted as elements, so that the
  // Anys among them are checked; other items pass as they are.
  Error InnerList(const DocNode& n, const FieldDescriptor* fd, Node& out) {
    out = Node::Array();
    out.Reserve(n.items.size());
    for (const DocNode& item : n.items) {
      Node& element = out.Append(Node());
      switch (item.kind) {
        case DocNode::Kind::kMapping:
          TARVIX_RETURN_IF_ERROR(Value(item, fd, element));
          break;
        case DocNode::Kind::kSequence:
          TARVIX_RETURN_IF_ERROR(InnerList(item, fd, element));
          break;
        default:
          TARVIX_RETURN_IF_ERROR(Generic(item, element));
          break;
      }
    }
    return nullptr;
  }

  std::string MapKey(const DocNode& key, const FieldDescriptor* keyField) {
    if (options_.yamlScalars && !key.quoted) {
      if (IsIntegerField(keyField)) {
        if (auto decimal = YAMLInteger(key.text)) return *decimal;
      } else if (keyField->cpp_type() == FieldDescriptor::CPPTYPE_BOOL) {
        if (auto b = YAMLBool(key.text)) return *b ? "true" : "false";
      }
    }
    return key.text;
  }

  // One value of a field: its singular value or one element.
  Error Value(const DocNode& n, const FieldDescriptor* fd, Node& out) {
    if (n.kind == DocNode::Kind::kNull) {
      out = Node::Null();
      return nullptr;
    }
    switch (fd->cpp_type()) {
      case FieldDescriptor::CPPTYPE_MESSAGE:
        return Message(n, fd->message_type(), out);
      case FieldDescriptor::CPPTYPE_ENUM:
        return Enum(n, fd->enum_type(), out);
      default:
        break;
    }
    if (n.kind != DocNode::Kind::kScalar) return Generic(n, out);
    if (IsIntegerField(fd)) return Integer(n, fd, out);
    if (!options_.yamlScalars || n.quoted) {
      out = Token(n);
      return nullptr;
    }
    const std::string& s = n.text;
    std::optional<std::string> number;
    switch (fd->cpp_type()) {
      case FieldDescriptor::CPPTYPE_STRING:
        break;
      case FieldDescriptor::CPPTYPE_BOOL:
        if (auto b = YAMLBool(s)) {
          out = Node::Bool(*b);
          return nullptr;
        }
        break;
      case FieldDescriptor::CPPTYPE_DOUBLE:
      case FieldDescriptor::CPPTYPE_FLOAT:
        if (auto special = YAMLSpecialFloat(s)) {
          out = Node::String(*special);
          return nullptr;
        }
        number = YAMLNumber(s);
        break;
      default:
        break;
    }
    out = number ? Node::Number(std::move(*number)) : Node::String(s);
    return nullptr;
  }

  // A number for an integer field (a JSON number or numeric string, a YAML
  // number) as the exact decimal integer it stands for. The decoder would
  // round it through a double: clamp values past the range and take 1e-400
  // for 0. Text that is no number is left for the decoder to refuse.
  Error Integer(const DocNode& n, const FieldDescriptor* fd, Node& out) {
    std::string text = n.text;
    if (options_.yamlScalars && !n.quoted) {
      if (auto number = YAMLNumber(text)) text = std::move(*number);
    }
    if (!IsJSONNumber(text)) {
      out = options_.yamlScalars && !n.quoted ? Node::String(n.text) : Token(n);
      return nullptr;
    }
    auto exact = ExactInteger(text, fd->cpp_type());
    if (!exact.ok()) {
      const std::string shown = secretDepth_ > 0 ? std::string(tokensanitizer::kHiddenSecret) : Shortened(n.text);
      return errors::New(fmt::format("field {}: {} {}{}", fd->json_name(), shown, exact.error().Message(), Where(n)));
    }
    out = n.quoted ? Node::String(std::move(*exact)) : Node::Number(std::move(*exact));
    return nullptr;
  }

  Error Enum(const DocNode& n, const pb::EnumDescriptor* type, Node& out) {
    if (n.kind != DocNode::Kind::kScalar) return Generic(n, out);
    if (options_.foldEnumCase && (options_.yamlScalars || n.quoted)) {
      if (const pb::EnumValueDescriptor* v = lookupEnumValueName(type, n.text)) {
        out = Node::String(v->name());
        return nullptr;
      }
    }
    if (!options_.yamlScalars || n.quoted) {
      out = Token(n);
    } else if (auto number = YAMLInteger(n.text)) {
      out = Node::Number(*number);
    } else {
      out = Node::String(n.text);
    }
    return nullptr;
  }

  // An Any names its type once, and a type with a JSON form of its own
  // carries one "value": the decoder aborts the process on a second one.
  Error Any(const DocNode& n, Node& out) {
    if (n.kind != DocNode::Kind::kMapping) return Generic(n, out);
    const DocNode* typeURL = nullptr;
    for (size_t i = 0; i < n.keys.size(); ++i) {
      if (n.keys[i].kind == DocNode::Kind::kScalar && n.keys[i].text == "@type") {
        if (typeURL != nullptr) return DuplicateInAny(n.keys[i]);
        typeURL = &n.items[i];
      }
    }
    if (typeURL == nullptr || typeURL->kind != DocNode::Kind::kScalar) return Generic(n, out);
    const Descriptor* type = marshal::FindAnyType(typeURL->text);
    // An unknown type is the decoder's to report.
    if (type == nullptr) return Generic(n, out);

    out = Node::Object();
    out.Add("@type", Node::String(typeURL->text));
    if (!marshal::HasOwnJSONForm(type)) return Fields(n, type, "@type", out);
    bool valueSeen = false;
    for (size_t i = 0; i < n.keys.size(); ++i) {
      const DocNode& key = n.keys[i];
      if (key.text == "@type") continue;
      if (key.text != "value") {
        return errors::New(
            fmt::format("unknown field \"{}\" in google.protobuf.Any{}", key.text, Where(key)));
      }
      if (valueSeen) return DuplicateInAny(key);
      valueSeen = true;
      Node value;
      TARVIX_RETURN_IF_ERROR(Message(n.items[i], type, value));
      // The empty message travels as "value": {}, which the decoder does not
      // take; it reads the bare "@type" instead.
      if (type->well_known_type() == Descriptor::WELLKNOWNTYPE_UNSPECIFIED &&
          (value.IsNull() || (value.IsObject() && value.size() == 0))) {
        continue;
      }
      out.Add("value", std::move(value));
    }
    return nullptr;
  }

  static Error DuplicateInAny(const DocNode& key) {
    return errors::New(fmt::format("duplicate field \"{}\" in google.protobuf.Any{}", key.text, Where(key)));
  }

  // A value without schema guidance: JSON tokens as they are; YAML plain
  // scalars typed by YAML's core rules.
  Error Generic(const DocNode& n, Node& out) {
    switch (n.kind) {
      case DocNode::Kind::kNull:
        out = Node::Null();
        return nullptr;
      case DocNode::Kind::kAlias:
        return errors::New(fmt::format("line {}, column {}: an alias cannot stand for a value here", n.line, n.column));
      case DocNode::Kind::kScalar:
        out = options_.yamlScalars && !n.quoted ? YAMLScalar(n.text) : Token(n);
        return nullptr;
      case DocNode::Kind::kSequence:
        out = Node::Array();
        out.Reserve(n.items.size());
        for (const DocNode& item : n.items) {
          TARVIX_RETURN_IF_ERROR(Generic(item, out.Append(Node())));
        }
        return nullptr;
      case DocNode::Kind::kMapping:
        out = Node::Object();
        for (size_t i = 0; i < n.keys.size(); ++i) {
          if (n.keys[i].kind != DocNode::Kind::kScalar) {
            return errors::New(fmt::format("a mapping key must be a scalar{}", Where(n.keys[i])));
          }
          TARVIX_RETURN_IF_ERROR(Generic(n.items[i], out.Add(n.keys[i].text, Node())));
        }
        return nullptr;
    }
    return nullptr;
  }

  static Node YAMLScalar(const std::string& s) {
    if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return Node::Null();
    if (auto b = YAMLBool(s)) return Node::Bool(*b);
    if (auto number = YAMLNumber(s)) return Node::Number(std::move(*number));
    return Node::String(s);
  }

  // A scalar as the JSON token it came from (or, for a quoted YAML scalar, a
  // string).
  static Node Token(const DocNode& n) {
    if (n.quoted) return Node::String(n.text);
    if (auto b = YAMLBool(n.text); b && n.text == (*b ? "true" : "false")) return Node::Bool(*b);
    if (IsJSONNumber(n.text)) return Node::Number(n.text);
    return Node::String(n.text);
  }

  const ConvertOptions& options_;
  int secretDepth_ = 0;  // the marked fields around the value being converted
};

}  // namespace

const FieldDescriptor* FindFieldByKey(const Descriptor* type, std::string_view key) {
  for (int i = 0; i < type->field_count(); ++i) {
    if (type->field(i)->json_name() == key) return type->field(i);
  }
  return type->FindFieldByName(std::string(key));
}

Result<Node> ToProtoJSON(const DocNode& document, const Descriptor* type,
                         const ConvertOptions& options) {
  if (document.kind == DocNode::Kind::kNull) return Node::Object();
  Node out;
  TARVIX_RETURN_IF_ERROR(Converter(options).Message(document, type, out));
  return out;
}

}  // namespace tarvix::inputdecode
