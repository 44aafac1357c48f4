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
#include <unordered_map>

#include "base/text/key_path.h"
#include "base/text/quote.h"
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
        if (n.kind != DocNode::Kind::kMapping && n.kind != DocNode::Kind::kNull) return Mismatch(n, Object());
        return Generic(n, out);
      case Descriptor::WELLKNOWNTYPE_LISTVALUE:
        if (n.kind != DocNode::Kind::kSequence && n.kind != DocNode::Kind::kNull) return Mismatch(n, List());
        return Generic(n, out);
      case Descriptor::WELLKNOWNTYPE_VALUE:
        return Generic(n, out);
      case Descriptor::WELLKNOWNTYPE_TIMESTAMP:
      case Descriptor::WELLKNOWNTYPE_DURATION:
      case Descriptor::WELLKNOWNTYPE_FIELDMASK:
        // Their JSON forms are strings; a YAML reader may have typed the text.
        if (n.kind == DocNode::Kind::kNull) return Generic(n, out);
        if (n.kind != DocNode::Kind::kScalar || (!options_.yamlScalars && !n.quoted)) {
          return Mismatch(n, "a string");
        }
        out = Node::String(n.text);
        return nullptr;
      case Descriptor::WELLKNOWNTYPE_UNSPECIFIED:
        break;
      default:  // wrappers: the wrapped value
        return Value(n, type->FindFieldByNumber(1), out);
    }
    if (n.kind == DocNode::Kind::kNull) return Generic(n, out);
    if (n.kind != DocNode::Kind::kMapping) return Mismatch(n, Object());
    out = Node::Object();
    return Fields(n, type, "", out);
  }

 private:
  // The path of the value being converted, as the refusals name it:
  // "spec.networkInterfaces[0].subnetId", labels["env"].
  class Step {
   public:
    Step(std::string& path, std::string_view step) : path_(path), size_(path.size()) {
      if (!path.empty() && !step.starts_with('[')) path += '.';
      path += step;
    }
    ~Step() { path_.resize(size_); }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    std::string& path_;
    size_t size_;
  };

  static std::string Index(size_t i) { return fmt::format("[{}]", i); }
  static std::string KeyStep(std::string_view key) { return "[" + text::Quote(key) + "]"; }

  // A refusal of the value at n, named by its path and its place.
  Error Fail(const DocNode& n, std::string_view reason) const {
    if (path_.empty()) return errors::New(fmt::format("{}{}", reason, Where(n)));
    return errors::New(fmt::format("field {}: {}{}", path_, reason, Where(n)));
  }

  // The words of the document's kind for its containers.
  std::string_view Object() const { return options_.yamlScalars ? "a mapping" : "an object"; }
  std::string_view List() const { return options_.yamlScalars ? "a sequence" : "a list"; }

  // What a value is, in words that quote none of it.
  std::string Found(const DocNode& n) const {
    switch (n.kind) {
      case DocNode::Kind::kNull:
        return "null";
      case DocNode::Kind::kAlias:
        return "an alias";
      case DocNode::Kind::kSequence:
        return std::string(List());
      case DocNode::Kind::kMapping:
        return std::string(Object());
      case DocNode::Kind::kScalar:
        break;
    }
    if (options_.yamlScalars) return n.quoted ? "a quoted string" : "an unquoted scalar";
    if (n.quoted) return "a string";
    if (n.text == "true" || n.text == "false") return "a boolean";
    return "a number";
  }

  Error Mismatch(const DocNode& n, std::string_view expected) const {
    return Fail(n, fmt::format("expected {}, found {}", expected, Found(n)));
  }

  // What a value of the field's type is, as a refusal names it.
  std::string Expected(const FieldDescriptor* fd) const {
    switch (fd->cpp_type()) {
      case FieldDescriptor::CPPTYPE_BOOL:
        return "true or false";
      case FieldDescriptor::CPPTYPE_STRING:
        return fd->type() == FieldDescriptor::TYPE_BYTES ? "a string of base64" : "a string";
      case FieldDescriptor::CPPTYPE_DOUBLE:
      case FieldDescriptor::CPPTYPE_FLOAT:
        return "a number";
      case FieldDescriptor::CPPTYPE_ENUM:
        return fmt::format("a value of {}", fd->enum_type()->full_name());
      case FieldDescriptor::CPPTYPE_MESSAGE:
        return std::string(Object());
      default:
        return "an integer";
    }
  }

  // The members of a mapping as fields of type, into the object out; the
  // member named `skip` has been handled by the caller. A field given twice
  // (also once by each of its names) is refused: which of the two counts
  // would be a guess.
  Error Fields(const DocNode& n, const Descriptor* type, std::string_view skip, Node& out) {
    std::unordered_map<const FieldDescriptor*, const DocNode*> seen;
    for (size_t i = 0; i < n.keys.size(); ++i) {
      const DocNode& key = n.keys[i];
      if (key.kind != DocNode::Kind::kScalar) return Fail(key, "a field name must be a scalar");
      if (!skip.empty() && key.text == skip) continue;
      bool byNumber = false;
      const FieldDescriptor* fd = FindField(type, key.text, byNumber);
      if (fd == nullptr) {
        Step step(path_, key.text);
        return Fail(key, fmt::format("unknown field {} in {}", text::Quote(key.text), type->full_name()));
      }
      Step step(path_, fd->json_name());
      if (auto [at, fresh] = seen.emplace(fd, &key); !fresh) return Twice(key, *at->second);
      TARVIX_RETURN_IF_ERROR(Field(n.items[i], fd, out.Add(byNumber ? fd->name() : key.text, Node())));
    }
    return nullptr;
  }

  Error Twice(const DocNode& key, const DocNode& first) const {
    return text::GivenTwice(path_, {first.line, first.column}, {key.line, key.column});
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

  // The JSON mapping writes a map as an object and a repeated field as a
  // list, and reads them only so: the decoder would take one value for a
  // list of one, which hides a value given in the wrong shape.
  Error FieldValue(const DocNode& n, const FieldDescriptor* fd, Node& out) {
    if (n.kind == DocNode::Kind::kNull) return Generic(n, out);
    if (fd->is_map()) {
      if (n.kind != DocNode::Kind::kMapping) return Mismatch(n, Object());
      const FieldDescriptor* keyField = fd->message_type()->map_key();
      const FieldDescriptor* valueField = fd->message_type()->map_value();
      std::unordered_map<std::string, const DocNode*> seen;
      out = Node::Object();
      for (size_t i = 0; i < n.keys.size(); ++i) {
        const DocNode& key = n.keys[i];
        if (key.kind != DocNode::Kind::kScalar) return Fail(key, "a map key must be a scalar");
        std::string name = MapKey(key, keyField);
        Step step(path_, KeyStep(name));
        if (auto [at, fresh] = seen.emplace(name, &key); !fresh) return Twice(key, *at->second);
        TARVIX_RETURN_IF_ERROR(Value(n.items[i], valueField, out.Add(std::move(name), Node())));
      }
      return nullptr;
    }
    if (fd->is_repeated()) {
      if (n.kind != DocNode::Kind::kSequence) return Mismatch(n, List());
      out = Node::Array();
      out.Reserve(n.items.size());
      for (size_t i = 0; i < n.items.size(); ++i) {
        Step step(path_, Index(i));
        TARVIX_RETURN_IF_ERROR(Value(n.items[i], fd, out.Append(Node())));
      }
      return nullptr;
    }
    return Value(n, fd, out);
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

  // One value of a field: its singular value or one element. Scalars take
  // the shape the JSON mapping gives the field's type: a bool is true or
  // false, never a string; a string is a string; numbers may also be the
  // text of a number.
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
    if (n.kind != DocNode::Kind::kScalar) return Mismatch(n, Expected(fd));
    if (IsIntegerField(fd)) return Integer(n, fd, out);
    const bool plain = options_.yamlScalars && !n.quoted;
    const std::string& s = n.text;
    switch (fd->cpp_type()) {
      case FieldDescriptor::CPPTYPE_STRING:
        if (!options_.yamlScalars && !n.quoted) return Mismatch(n, Expected(fd));
        out = Node::String(s);
        return nullptr;
      case FieldDescriptor::CPPTYPE_BOOL:
        if (auto b = YAMLBool(s); b && !n.quoted && (plain || s == (*b ? "true" : "false"))) {
          out = Node::Bool(*b);
          return nullptr;
        }
        if (!plain) return Mismatch(n, Expected(fd));
        // Other plain YAML words are the YAML reading's to take or refuse.
        out = Node::String(s);
        return nullptr;
      default:  // double, float
        break;
    }
    if (plain) {
      if (auto special = YAMLSpecialFloat(s)) {
        out = Node::String(*special);
        return nullptr;
      }
      if (auto number = YAMLNumber(s)) {
        out = Node::Number(std::move(*number));
        return nullptr;
      }
      return Mismatch(n, Expected(fd));
    }
    if (n.quoted) {
      if (!IsJSONNumber(s) && s != "Infinity" && s != "-Infinity" && s != "NaN") return Mismatch(n, Expected(fd));
      out = Node::String(s);
      return nullptr;
    }
    if (!IsJSONNumber(s)) return Mismatch(n, Expected(fd));
    out = Node::Number(s);
    return nullptr;
  }

  // A number for an integer field (a JSON number or numeric string, a YAML
  // number) as the exact decimal integer it stands for. The decoder would
  // round it through a double: clamp values past the range and take 1e-400
  // for 0.
  Error Integer(const DocNode& n, const FieldDescriptor* fd, Node& out) {
    std::string text = n.text;
    if (options_.yamlScalars && !n.quoted) {
      if (auto number = YAMLNumber(text)) text = std::move(*number);
    }
    if (!IsJSONNumber(text)) return Mismatch(n, Expected(fd));
    auto exact = ExactInteger(text, fd->cpp_type());
    if (!exact.ok()) {
      const std::string shown = secretDepth_ > 0 ? std::string(tokensanitizer::kHiddenSecret) : Shortened(n.text);
      return Fail(n, fmt::format("{} {}", shown, exact.error().Message()));
    }
    out = n.quoted ? Node::String(std::move(*exact)) : Node::Number(std::move(*exact));
    return nullptr;
  }

  // An enum value by name (in any letter case where the options fold it)
  // or by number.
  Error Enum(const DocNode& n, const pb::EnumDescriptor* type, Node& out) {
    const std::string expected = fmt::format("a value of {}", type->full_name());
    if (n.kind != DocNode::Kind::kScalar) return Mismatch(n, expected);
    if (options_.foldEnumCase && (options_.yamlScalars || n.quoted)) {
      if (const pb::EnumValueDescriptor* v = lookupEnumValueName(type, n.text)) {
        out = Node::String(v->name());
        return nullptr;
      }
    }
    if (options_.yamlScalars && !n.quoted) {
      if (auto number = YAMLInteger(n.text)) {
        out = Node::Number(*number);
        return nullptr;
      }
    } else if (!n.quoted) {
      // A JSON number is the decoder's to read; true and false are no value.
      if (!IsJSONNumber(n.text)) return Mismatch(n, expected);
      out = Node::Number(n.text);
      return nullptr;
    } else if (type->FindValueByName(n.text) != nullptr || IsJSONNumber(n.text)) {
      out = Node::String(n.text);
      return nullptr;
    }
    const std::string shown = secretDepth_ > 0 ? std::string(tokensanitizer::kHiddenSecret) : Shortened(n.text);
    return Fail(n, fmt::format("{} is no value of {}", text::Quote(shown), type->full_name()));
  }

  // An Any names its type once, and a type with a JSON form of its own
  // carries one "value": the decoder aborts the process on a second one.
  Error Any(const DocNode& n, Node& out) {
    if (n.kind == DocNode::Kind::kNull) return Generic(n, out);
    if (n.kind != DocNode::Kind::kMapping) return Mismatch(n, Object());
    const DocNode* typeURL = nullptr;
    const DocNode* typeKey = nullptr;
    for (size_t i = 0; i < n.keys.size(); ++i) {
      if (n.keys[i].kind == DocNode::Kind::kScalar && n.keys[i].text == "@type") {
        if (typeURL != nullptr) {
          Step step(path_, "@type");
          return Twice(n.keys[i], *typeKey);
        }
        typeURL = &n.items[i];
        typeKey = &n.keys[i];
      }
    }
    if (typeURL == nullptr || typeURL->kind != DocNode::Kind::kScalar) return Generic(n, out);
    const Descriptor* type = marshal::FindAnyType(typeURL->text);
    // An unknown type is the decoder's to report.
    if (type == nullptr) return Generic(n, out);

    out = Node::Object();
    out.Add("@type", Node::String(typeURL->text));
    if (!marshal::HasOwnJSONForm(type)) return Fields(n, type, "@type", out);
    const DocNode* valueKey = nullptr;
    for (size_t i = 0; i < n.keys.size(); ++i) {
      const DocNode& key = n.keys[i];
      if (key.text == "@type") continue;
      Step step(path_, key.text);
      if (key.text != "value") {
        return Fail(key, fmt::format("unknown field {} in google.protobuf.Any", text::Quote(key.text)));
      }
      if (valueKey != nullptr) return Twice(key, *valueKey);
      valueKey = &key;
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
        for (size_t i = 0; i < n.items.size(); ++i) {
          Step step(path_, Index(i));
          TARVIX_RETURN_IF_ERROR(Generic(n.items[i], out.Append(Node())));
        }
        return nullptr;
      case DocNode::Kind::kMapping: {
        out = Node::Object();
        std::unordered_map<std::string_view, const DocNode*> seen;
        for (size_t i = 0; i < n.keys.size(); ++i) {
          const DocNode& key = n.keys[i];
          if (key.kind != DocNode::Kind::kScalar) return Fail(key, "a mapping key must be a scalar");
          Step step(path_, KeyStep(key.text));
          if (auto [at, fresh] = seen.emplace(key.text, &key); !fresh) return Twice(key, *at->second);
          TARVIX_RETURN_IF_ERROR(Generic(n.items[i], out.Add(key.text, Node())));
        }
        return nullptr;
      }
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
  std::string path_;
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
