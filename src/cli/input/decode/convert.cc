#include "cli/input/decode/convert.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/strutil.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/util/time_util.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/editdistance/editdistance.h"
#include "base/text/duration.h"
#include "base/text/key_path.h"
#include "base/text/quote.h"
#include "base/text/utf8.h"
#include "base/text/strings.h"
#include "base/yaml/plain_scalar.h"
#include "cli/input/decode/enum_names.h"
#include "cli/output/marshal/number_text.h"
#include "cli/output/marshal/wkt.h"
#include "sdk/proto/redact/sanitize.h"
#include "base/secrets/secret_registry.h"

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

// A YAML float that JSON cannot write as it is (".5", "1.", "+2.5e3",
// "1_000.5") as a JSON number; none otherwise.
std::optional<std::string> YAMLFloat(std::string_view text) {
  const auto s = yamldoc::PlainFloatDigits(text);
  if (!s) return std::nullopt;
  std::string_view v = *s;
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
  if (auto number = yamldoc::PlainIntegerDecimal(s)) return number;
  return YAMLFloat(s);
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

// A value or a name as an error message shows it: a number of thousands of
// digits or a key of megabytes is cut after its first 40 characters, never
// inside one.
std::string Shortened(std::string_view text) {
  constexpr size_t kShown = 40;
  // A text of no more bytes than that has no more characters either: the
  // name of every field a request sets passes here, and is not decoded.
  if (text.size() <= kShown) return std::string(text);
  size_t end = 0;
  for (size_t shown = 0; shown < kShown && end < text.size(); ++shown) {
    end += text::DecodeRune(text.substr(end)).size;
  }
  if (end == text.size()) return std::string(text);
  return std::string(text.substr(0, end)) + "…";
}

// The text of an integer as a string ("0010", "-007") without the zeros
// that lead its digits: the input schema takes any string of digits for a
// 64-bit integer, and they are decimal, as the flags read them. Other text
// is returned as it is.
std::string WithoutLeadingZeros(std::string s) {
  const size_t sign = s.starts_with('-') ? 1 : 0;
  if (s.size() < sign + 2 || s[sign] != '0' || !std::all_of(s.begin() + sign, s.end(), IsDigit)) return s;
  const size_t first = std::min(s.find_first_not_of('0', sign), s.size() - 1);
  s.erase(sign, first - sign);
  return s;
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

// Whether a JSON number (IsJSONNumber) is too large for a double: the
// decoder refuses it, and quotes the document around it as it does.
bool PastDoubleRange(std::string_view s) {
  double d = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (ec != std::errc::result_out_of_range) return false;
  // Out of range either way: past the largest double, or below the smallest,
  // which reads as 0. The place of the first significant digit tells.
  if (!s.empty() && s[0] == '-') s.remove_prefix(1);
  int64_t place = 0;  // the power of ten of the first significant digit, plus one
  size_t i = 0;
  bool seen = false;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    seen = seen || s[i] != '0';
    if (seen) ++place;
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && IsDigit(s[i]); ++i) {
      if (seen) break;
      if (s[i] != '0') {
        seen = true;
        break;
      }
      --place;
    }
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    int64_t exponent = 0;
    const bool down = i + 1 < s.size() && s[i + 1] == '-';
    for (++i; i < s.size(); ++i) {
      if (IsDigit(s[i])) exponent = std::min<int64_t>(exponent * 10 + (s[i] - '0'), 1'000'000'000);
    }
    place += down ? -exponent : exponent;
  }
  return place > 0;
}

// Whether a JSON number within the double range is past the float range:
// the decoder takes what rounds to the largest float.
bool PastFloatRange(std::string_view s) {
  double d = 0;
  std::from_chars(s.data(), s.data() + s.size(), d);
  return !std::isfinite(static_cast<float>(d));
}

// The names of an enum's values as help and the flags write them.
std::string PossibleValues(const pb::EnumDescriptor* type) {
  std::string out;
  for (int i = 0; i < type->value_count(); ++i) {
    if (i > 0) out += '|';
    out += text::ToLower(type->value(i)->name());
  }
  return out;
}

// What a value of the enum is, as a refusal names it.
std::string EnumExpected(const pb::EnumDescriptor* type) {
  return fmt::format("a value of {} (possible values: {})", type->full_name(), PossibleValues(type));
}

// The JSON mapping's duration: a number of seconds with up to nine digits
// of a fraction and "s", within ±315576000000 seconds.
constexpr std::string_view kMaxDurationSeconds = "315576000000";

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit);
}

// A duration in the JSON mapping's form: as written when it is in that form
// ("9010s", "-1.5s"), else read as the flags read it ("2h30m10s", "1m",
// "300ms"); none for other text. past: the text is a number of seconds past
// the range of a duration.
std::optional<std::string> DurationJSON(const std::string& s, bool& past) {
  past = false;
  std::string_view v = s;
  if (v.starts_with('-')) v.remove_prefix(1);
  if (v.ends_with('s')) {
    const std::string_view number = v.substr(0, v.size() - 1);
    const size_t dot = number.find('.');
    std::string_view whole = number.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    if (AllDigits(whole) && (dot == std::string_view::npos || (AllDigits(fraction) && fraction.size() <= 9))) {
      whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
      past = whole.size() > kMaxDurationSeconds.size() ||
             (whole.size() == kMaxDurationSeconds.size() && whole > kMaxDurationSeconds);
      if (past) return std::nullopt;
      return s;
    }
  }
  auto d = text::ParseDuration(s);
  if (!d.ok()) return std::nullopt;
  constexpr int64_t kNanosPerSecond = 1'000'000'000;
  auto formatted =
      marshal::FormatDuration(d->count() / kNanosPerSecond, static_cast<int32_t>(d->count() % kNanosPerSecond));
  if (!formatted.ok()) return std::nullopt;
  return *formatted;
}

// Whether the text is a time as the JSON mapping writes it, RFC 3339:
// "1970-01-31T02:30:59Z", "2024-05-01T10:00:00.5+02:00".
bool IsJSONTime(const std::string& s) {
  pb::Timestamp t;
  return pb::util::TimeUtil::FromString(s, &t) && marshal::TimestampInRange(t.seconds(), t.nanos());
}

// Whether the text is base64 as the decoder reads it: the URL-safe or the
// standard alphabet, padded or not, with nothing the bytes it stands for
// would not be written as again.
bool IsBase64(const std::string& s) {
  std::string_view unpadded = s;
  while (unpadded.ends_with('=')) unpadded.remove_suffix(1);
  std::string bytes, again;
  if (pb::WebSafeBase64Unescape(s, &bytes)) {
    pb::WebSafeBase64Escape(bytes, &again);
    return again == unpadded;
  }
  bytes.clear();
  if (!pb::Base64Unescape(s, &bytes)) return false;
  pb::Base64Escape(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), &again,
                   false);
  return again == unpadded;
}

std::string Where(const DocNode& n) {
  if (n.line == 0) return "";
  return " at " + text::LineColumn({n.line, n.column});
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
        return TextForm(n, type->well_known_type(), out);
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
  static std::string KeyStep(std::string_view key) { return "[" + text::Quote(Shortened(key)) + "]"; }

  // A refusal of the value at n, named by its path and its place.
  // after: what follows the place.
  Error Fail(const DocNode& n, std::string_view reason, std::string_view after = {}) const {
    if (path_.empty()) return errors::New(fmt::format("{}{}{}", reason, Where(n), after));
    return errors::New(fmt::format("field {}: {}{}{}", path_, reason, Where(n), after));
  }

  // The words of the document's kind for its containers.
  std::string_view Object() const { return options_.yamlScalars ? "a mapping" : "an object"; }
  std::string_view List() const { return options_.yamlScalars ? "a sequence" : "a list"; }

  // What a value is, in words that quote none of it.
  std::string Found(const DocNode& n) const {
    switch (n.kind) {
      case DocNode::Kind::kNull:
        return "null";
      case DocNode::Kind::kSequence:
        return std::string(List());
      case DocNode::Kind::kMapping:
        return std::string(Object());
      case DocNode::Kind::kScalar:
        break;
    }
    if (n.binary) return "binary data";
    if (options_.yamlScalars) return n.quoted ? "a quoted string" : "an unquoted scalar";
    if (n.quoted) return "a string";
    if (n.text == "true" || n.text == "false") return "a boolean";
    return "a number";
  }

  Error Mismatch(const DocNode& n, std::string_view expected) const {
    return Fail(n, fmt::format("expected {}, found {}", expected, Found(n)));
  }

  // The value as a refusal quotes it: hidden inside a field marked secret,
  // cut when long.
  std::string Shown(const DocNode& n) const {
    return secretDepth_ > 0 ? std::string(secrets::kHiddenSecret) : Shortened(n.text);
  }

  // The text of a time or a duration, which the JSON mapping reads in one
  // form each; a duration also as the flags take it. A field mask is any
  // text.
  Error TextForm(const DocNode& n, Descriptor::WellKnownType type, Node& out) const {
    if (type == Descriptor::WELLKNOWNTYPE_TIMESTAMP && !IsJSONTime(n.text)) {
      return Fail(n, fmt::format("{} is no time such as \"1970-01-31T02:30:59Z\"", text::Quote(Shown(n))));
    }
    if (type == Descriptor::WELLKNOWNTYPE_DURATION) {
      bool past = false;
      std::optional<std::string> seconds = DurationJSON(n.text, past);
      if (past) return Fail(n, fmt::format("{} is out of the range of a duration", text::Quote(Shown(n))));
      if (!seconds) {
        return Fail(n, fmt::format("{} is no duration such as \"2h30m10s\" or \"9010s\"", text::Quote(Shown(n))));
      }
      out = Node::String(std::move(*seconds));
      return nullptr;
    }
    out = Node::String(n.text);
    return nullptr;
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
        return EnumExpected(fd->enum_type());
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
  // Two members of one oneof are refused too: the decoder would refuse them
  // at the message, in its own words. A member set to null is not set,
  // unless null is the member's value (a google.protobuf.Value).
  Error Fields(const DocNode& n, const Descriptor* type, std::string_view skip, Node& out) {
    std::unordered_map<const FieldDescriptor*, const DocNode*> seen;
    std::unordered_map<const pb::OneofDescriptor*, const DocNode*> members;
    for (size_t i = 0; i < n.keys.size(); ++i) {
      const DocNode& key = n.keys[i];
      if (key.kind != DocNode::Kind::kScalar) return Fail(key, "a field name must be a scalar");
      if (!skip.empty() && key.text == skip) continue;
      bool byNumber = false;
      const FieldDescriptor* fd = FindField(type, key.text, byNumber);
      Step step(path_, Shortened(key.text));
      if (fd == nullptr) {
        return Fail(key, fmt::format("unknown field {} in {}", text::Quote(Shortened(key.text)), type->full_name()),
                    Suggestion(type, key.text));
      }
      if (auto [at, fresh] = seen.emplace(fd, &key); !fresh) return Twice(key, *at->second);
      const pb::OneofDescriptor* oneof = fd->real_containing_oneof();
      const bool set = n.items[i].kind != DocNode::Kind::kNull ||
                       (fd->message_type() != nullptr &&
                        fd->message_type()->well_known_type() == Descriptor::WELLKNOWNTYPE_VALUE);
      if (oneof != nullptr && set) {
        if (auto [at, fresh] = members.emplace(oneof, &key); !fresh) {
          return Fail(key, fmt::format("cannot be set together with {} (first at {})", text::Quote(at->second->text),
                                       text::LineColumn({at->second->line, at->second->column})));
        }
      }
      TARVIX_RETURN_IF_ERROR(Field(n.items[i], fd, out.Add(byNumber ? fd->name() : key.text, Node())));
    }
    return nullptr;
  }

  // "; did you mean ..." with the fields whose names, in either form, are
  // closest to the key; empty when none is close.
  static std::string Suggestion(const Descriptor* type, const std::string& key) {
    std::vector<std::string> fields;
    for (int i = 0; i < type->field_count(); ++i) {
      fields.push_back(type->field(i)->name());
      if (type->field(i)->json_name() != fields.back()) fields.push_back(type->field(i)->json_name());
    }
    return Suggestion(fields, key);
  }

  static std::string Suggestion(const std::vector<std::string>& fields, const std::string& key) {
    const std::vector<std::string> closest = editdistance::Closest(fields, key);
    if (closest.empty()) return "";
    std::string out = "; did you mean ";
    for (size_t i = 0; i < closest.size(); ++i) {
      if (i > 0) out += " or ";
      out += text::Quote(closest[i]);
    }
    return out + "?";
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
        TARVIX_RETURN_IF_ERROR(KeyOfType(key, keyField, name));
        if (auto [at, fresh] = seen.emplace(name, &key); !fresh) return Twice(key, *at->second);
        // The decoder takes a null value for the type's zero, which the
        // user did not write.
        if (n.items[i].kind == DocNode::Kind::kNull && !NullIsAValue(valueField)) {
          // A value left empty ("b:" at the end of its line) stands where
          // the next token does; the key shows where it was meant to be.
          const bool empty = n.items[i].line > key.line;
          return Fail(empty ? key : n.items[i], fmt::format("expected {}, found null", Expected(valueField)));
        }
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
        // The decoder drops a null element without a word, which moves the
        // ones after it; only a list of values holds null as a value.
        if (n.items[i].kind == DocNode::Kind::kNull && !NullIsAValue(fd)) {
          return Mismatch(n.items[i], Expected(fd));
        }
        TARVIX_RETURN_IF_ERROR(Value(n.items[i], fd, out.Append(Node())));
      }
      return nullptr;
    }
    return Value(n, fd, out);
  }

  // A map key of a bool or integer type as the JSON mapping writes it,
  // "true" or "false", a decimal integer ("05" is "5"); the decoder would
  // refuse other text in its own words, or take "yes" for true.
  Error KeyOfType(const DocNode& key, const FieldDescriptor* keyField, std::string& name) const {
    if (keyField->cpp_type() == FieldDescriptor::CPPTYPE_BOOL) {
      if (name == "true" || name == "false") return nullptr;
      return Fail(key, "the key is not true or false");
    }
    if (!IsIntegerField(keyField)) return nullptr;
    name = WithoutLeadingZeros(std::move(name));
    const std::string_view digits = std::string_view(name).substr(name.starts_with('-') ? 1 : 0);
    if (!AllDigits(digits)) return Fail(key, "the key is not an integer");
    auto exact = ExactInteger(name, keyField->cpp_type());
    if (!exact.ok()) return Fail(key, fmt::format("the key {}", exact.error().Message()));
    name = std::move(*exact);
    return nullptr;
  }

  static bool NullIsAValue(const FieldDescriptor* fd) {
    if (fd->message_type() != nullptr) return fd->message_type()->well_known_type() == Descriptor::WELLKNOWNTYPE_VALUE;
    return fd->enum_type() != nullptr && fd->enum_type()->full_name() == "google.protobuf.NullValue";
  }

  std::string MapKey(const DocNode& key, const FieldDescriptor* keyField) {
    if (options_.yamlScalars && !key.quoted) {
      if (IsIntegerField(keyField)) {
        if (auto decimal = yamldoc::PlainIntegerDecimal(key.text)) return *decimal;
      } else if (keyField->cpp_type() == FieldDescriptor::CPPTYPE_BOOL) {
        if (auto b = yamldoc::BoolFieldValue(key.text)) return *b ? "true" : "false";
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
    // Binary data (!!binary) is the value of a bytes field alone.
    if (n.binary && fd->type() != FieldDescriptor::TYPE_BYTES) return Mismatch(n, Expected(fd));
    if (IsIntegerField(fd)) return Integer(n, fd, out);
    const bool plain = options_.yamlScalars && !n.quoted;
    const std::string& s = n.text;
    switch (fd->cpp_type()) {
      case FieldDescriptor::CPPTYPE_STRING:
        if (!options_.yamlScalars && !n.quoted) return Mismatch(n, Expected(fd));
        if (fd->type() == FieldDescriptor::TYPE_BYTES && !IsBase64(s)) {
          return Fail(n, fmt::format("{} is not base64", text::Quote(Shown(n))));
        }
        out = Node::String(s);
        return nullptr;
      case FieldDescriptor::CPPTYPE_BOOL:
        // A YAML document's plain words for a boolean; JSON's true and false.
        if (auto b = plain ? yamldoc::BoolFieldValue(s) : yamldoc::PlainBool(s);
            b && !n.quoted && (plain || s == (*b ? "true" : "false"))) {
          out = Node::Bool(*b);
          return nullptr;
        }
        return Mismatch(n, Expected(fd));
      default:  // double, float
        break;
    }
    if (plain) {
      if (auto special = yamldoc::PlainSpecialFloat(s)) {
        out = Node::String(std::string(*special));
        return nullptr;
      }
      if (auto number = YAMLNumber(s)) {
        TARVIX_RETURN_IF_ERROR(InRange(n, fd, *number));
        out = Node::Number(std::move(*number));
        return nullptr;
      }
      return Mismatch(n, Expected(fd));
    }
    if (n.quoted) {
      if (s == "Infinity" || s == "-Infinity" || s == "NaN") {
        out = Node::String(s);
        return nullptr;
      }
      if (!IsJSONNumber(s)) return Mismatch(n, Expected(fd));
      TARVIX_RETURN_IF_ERROR(InRange(n, fd, s));
      out = Node::String(s);
      return nullptr;
    }
    if (!IsJSONNumber(s)) return Mismatch(n, Expected(fd));
    TARVIX_RETURN_IF_ERROR(InRange(n, fd, s));
    out = Node::Number(s);
    return nullptr;
  }

  // A number (IsJSONNumber) for a double or float field that its type can
  // hold; one past it, the decoder refuses in its own words.
  Error InRange(const DocNode& n, const FieldDescriptor* fd, std::string_view number) const {
    const bool isFloat = fd->cpp_type() == FieldDescriptor::CPPTYPE_FLOAT;
    if (PastDoubleRange(number) || (isFloat && PastFloatRange(number))) {
      return Fail(n, fmt::format("{} is out of the {} range", Shown(n), isFloat ? "float" : "double"));
    }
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
    } else if (n.quoted) {
      text = WithoutLeadingZeros(std::move(text));
    }
    if (!IsJSONNumber(text)) return Mismatch(n, Expected(fd));
    auto exact = ExactInteger(text, fd->cpp_type());
    if (!exact.ok()) return Fail(n, fmt::format("{} {}", Shown(n), exact.error().Message()));
    out = n.quoted ? Node::String(std::move(*exact)) : Node::Number(std::move(*exact));
    return nullptr;
  }

  // An enum value by name, in any letter case, or by number: a number of
  // int32, and as a string one that names a value (the decoder takes a
  // string for no other number).
  Error Enum(const DocNode& n, const pb::EnumDescriptor* type, Node& out) {
    if (n.kind != DocNode::Kind::kScalar || n.binary) return Mismatch(n, EnumExpected(type));
    const bool plain = options_.yamlScalars && !n.quoted;
    if (plain || n.quoted) {
      if (const pb::EnumValueDescriptor* v = lookupEnumValueName(type, n.text)) {
        out = Node::String(v->name());
        return nullptr;
      }
    }
    std::optional<std::string> number;
    if (plain) {
      number = YAMLNumber(n.text);
    } else if (IsJSONNumber(n.text)) {
      number = n.text;
    } else if (!n.quoted) {
      return Mismatch(n, EnumExpected(type));  // true or false
    }
    if (number) {
      auto exact = ExactInteger(*number, FieldDescriptor::CPPTYPE_INT32);
      if (exact.ok() && (!n.quoted || type->FindValueByNumber(std::stoi(*exact)) != nullptr)) {
        out = Node::Number(std::move(*exact));
        return nullptr;
      }
    }
    // A number is shown as it stands, as the refusals of integers show it.
    const std::string shown = number && !n.quoted ? Shown(n) : text::Quote(Shown(n));
    return Fail(n, fmt::format("{} is no value of {} (possible values: {})", shown, type->full_name(),
                               PossibleValues(type)));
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
    // The empty Any has no type; any other names the type of its value.
    if (typeURL == nullptr && n.keys.empty()) return Generic(n, out);
    if (typeURL == nullptr) return Fail(n, "an Any names the type of its value in \"@type\", which is missing");
    const Descriptor* type = nullptr;
    {
      Step step(path_, "@type");
      if (typeURL->kind != DocNode::Kind::kScalar || (!options_.yamlScalars && !typeURL->quoted)) {
        return Mismatch(*typeURL, "a string");
      }
      // The decoder resolves only URLs of this form.
      constexpr std::string_view kPrefix = "type.googleapis.com/";
      if (typeURL->text.starts_with(kPrefix)) type = marshal::FindAnyType(typeURL->text);
      if (type == nullptr) {
        return Fail(*typeURL, fmt::format("{} names no type of the schema (write \"type.googleapis.com/<type>\")",
                                          text::Quote(Shown(*typeURL))));
      }
    }

    out = Node::Object();
    out.Add("@type", Node::String(typeURL->text));
    if (!marshal::HasOwnJSONForm(type)) return Fields(n, type, "@type", out);
    const DocNode* valueKey = nullptr;
    for (size_t i = 0; i < n.keys.size(); ++i) {
      const DocNode& key = n.keys[i];
      if (key.text == "@type") continue;
      Step step(path_, Shortened(key.text));
      if (key.text != "value") {
        return Fail(key, fmt::format("unknown field {} in google.protobuf.Any", text::Quote(Shortened(key.text))),
                    Suggestion({"@type", "value"}, key.text));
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
      case DocNode::Kind::kScalar: {
        out = options_.yamlScalars && !n.quoted ? YAMLScalar(n.text) : Token(n);
        if (n.quoted) return nullptr;
        std::optional<std::string> number;
        if (options_.yamlScalars) {
          number = YAMLNumber(n.text);
        } else if (IsJSONNumber(n.text)) {
          number = n.text;
        }
        if (number && PastDoubleRange(*number)) return Fail(n, fmt::format("{} is out of the double range", Shown(n)));
        return nullptr;
      }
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
    if (yamldoc::ResolvePlain(s) == yamldoc::PlainType::kNull) return Node::Null();
    if (auto b = yamldoc::PlainBool(s)) return Node::Bool(*b);
    if (auto number = YAMLNumber(s)) return Node::Number(std::move(*number));
    return Node::String(s);
  }

  // A scalar as the JSON token it came from (or, for a quoted YAML scalar, a
  // string).
  static Node Token(const DocNode& n) {
    if (n.quoted) return Node::String(n.text);
    if (auto b = yamldoc::PlainBool(n.text); b && n.text == (*b ? "true" : "false")) return Node::Bool(*b);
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
