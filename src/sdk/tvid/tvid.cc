#include "sdk/tvid/tvid.h"

#include <optional>

#include "base/text/quote.h"
#include "base/yaml/node.h"

namespace tarvix::tvid {
namespace {

// The whole-ID pattern, shown in the "does not match" error as written.
constexpr std::string_view kTvidPattern =
    "^([a-z][a-z0-9]{2,49})-([a-z][a-z0-9]{2})(.+?)(?:--([a-z-][a-z0-9-]{0,9}))?$";

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isLowerOrDigit(char c) { return isLower(c) || (c >= '0' && c <= '9'); }

// Checked by hand as the patterns read, byte by byte: a run that checks an
// ID builds no pattern.
// [a-z][a-z0-9]{n,m}
bool lowerWord(std::string_view text, size_t least, size_t most) {
  if (text.size() < least || text.size() > most || !isLower(text[0])) return false;
  for (size_t i = 1; i < text.size(); ++i) {
    if (!isLowerOrDigit(text[i])) return false;
  }
  return true;
}

// [a-z-][a-z0-9-]{0,9}: a reserved part that is not empty.
bool reservedPart(std::string_view text) {
  if (text.empty() || text.size() > 10 || !(isLower(text[0]) || text[0] == '-')) return false;
  for (const char c : text) {
    if (!isLowerOrDigit(c) && c != '-') return false;
  }
  return true;
}

struct Parts {
  std::string_view type, routingCode, weakID, reserved;
};

// The parts as the whole-ID pattern splits text, or nothing where it does
// not match it. The type runs to the first "-", which it cannot hold; the
// weak ID is the shortest start of what follows the routing code after
// which "--" and a reserved part, or nothing, end the text. Any byte but a
// line feed may stand in the weak ID here (its own check comes after).
std::optional<Parts> split(std::string_view text) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos || !lowerWord(text.substr(0, dash), 3, 50)) return std::nullopt;
  std::string_view rest = text.substr(dash + 1);
  if (rest.size() < 4 || !lowerWord(rest.substr(0, 3), 3, 3)) return std::nullopt;
  Parts parts{text.substr(0, dash), rest.substr(0, 3), {}, {}};
  rest.remove_prefix(3);
  if (rest.find('\n') != std::string_view::npos) return std::nullopt;
  size_t weak = 1;
  while (weak < rest.size() && !(rest.substr(weak, 2) == "--" && reservedPart(rest.substr(weak + 2)))) ++weak;
  parts.weakID = rest.substr(0, weak);
  if (weak < rest.size()) parts.reserved = rest.substr(weak + 2);
  return parts;
}

Error Invalid(std::string_view what, std::string_view text) {
  return errors::New(std::string(what) + " " + text::Quote(text) + " is invalid");
}

// The name of a scan source's type in errors.
std::string SourceTypeName(const DriverValue& v) {
  struct Namer {
    std::string operator()(std::nullptr_t) const { return "<nil>"; }
    std::string operator()(std::int64_t) const { return "int64"; }
    std::string operator()(double) const { return "float64"; }
    std::string operator()(bool) const { return "bool"; }
    std::string operator()(const std::vector<std::uint8_t>&) const { return "[]uint8"; }
    std::string operator()(const std::string&) const { return "string"; }
    std::string operator()(const std::chrono::system_clock::time_point&) const { return "time.Time"; }
  };
  return std::visit(Namer{}, v);
}

}  // namespace

namespace detail {

bool TypeRule::Valid(std::string_view text) { return lowerWord(text, 3, 50); }
bool RoutingCodeRule::Valid(std::string_view text) { return lowerWord(text, 3, 3); }
// [a-z0-9-]{1,71}[a-z0-9], never holding "--".
bool WeakIDRule::Valid(std::string_view text) {
  if (text.size() < 2 || text.size() > 72 || text.back() == '-' || text.find("--") != std::string_view::npos) {
    return false;
  }
  for (const char c : text) {
    if (!isLowerOrDigit(c) && c != '-') return false;
  }
  return true;
}
bool ReservedRule::Valid(std::string_view text) { return text.empty() || reservedPart(text); }

}  // namespace detail

namespace {

// The part, or "<what> %q is invalid".
template <class P>
Result<P> NewPart(std::string_view text, std::string_view what) {
  P part{std::string(text)};
  if (!part.IsValid()) return Invalid(what, text);
  return part;
}

}  // namespace

Result<Type> NewType(std::string_view text) { return NewPart<Type>(text, "type"); }
Result<RoutingCode> NewRoutingCode(std::string_view text) { return NewPart<RoutingCode>(text, "routing code"); }
Result<WeakID> NewWeakID(std::string_view text) { return NewPart<WeakID>(text, "weak id"); }
Result<Reserved> NewReserved(std::string_view text) { return NewPart<Reserved>(text, "reserved"); }

std::string Tvid::Serialize() const {
  std::string out = Type.String() + "-" + RoutingCode.String() + WeakID.String();
  if (!Reserved.String().empty()) out += "--" + Reserved.String();
  return out;
}

Error Tvid::Validate() const {
  if (!Type.IsValid()) return errors::New("type is invalid");
  if (!RoutingCode.IsValid()) return errors::New("routingCode is invalid");
  if (!WeakID.IsValid()) return errors::New("weak id is invalid");
  if (!Reserved.IsValid()) return errors::New("reserved is invalid");
  return nullptr;
}

Result<std::string> Tvid::Value() const {
  if (Validate()) return errors::New("invalid TVID");
  return Serialize();
}

Error Tvid::Scan(const DriverValue& source) {
  std::string_view text;
  const char* prefix = nullptr;
  if (const auto* s = std::get_if<std::string>(&source)) {
    text = *s;
    prefix = "parsing TVID string";
  } else if (const auto* b = std::get_if<std::vector<std::uint8_t>>(&source)) {
    text = std::string_view(reinterpret_cast<const char*>(b->data()), b->size());
    prefix = "parsing TVID []byte";
  } else {
    return errors::New("invalid TVID source type: " + SourceTypeName(source));
  }
  Result<Tvid> parsed = Parse(text);
  if (!parsed.ok()) return errors::Wrap(parsed.error(), prefix);
  *this = std::move(parsed).value();
  return nullptr;
}

yamldoc::Node Tvid::MarshalYAML() const { return yamldoc::Node::String(Serialize()); }

Error Tvid::UnmarshalYAML(const yamldoc::Node& node) {
  std::string text;
  // A null node decodes as the empty text, which then fails to parse.
  if (!node.IsNull()) {
    if (!node.IsScalar()) {
      const char* kind = node.IsSequence() ? "a sequence" : "a mapping";
      return errors::New(std::string("decoding YAML node: cannot decode ") + kind + " as a text");
    }
    text = node.Text();
  }
  Result<Tvid> parsed = Parse(text);
  if (!parsed.ok()) return errors::Wrap(parsed.error(), "parsing TVID from YAML");
  *this = std::move(parsed).value();
  return nullptr;
}

Result<Tvid> Parse(std::string_view text) {
  if (text.empty()) return errors::New("empty string");
  if (text.size() > kMaxLength) return errors::New("maximum TVID length exceeded");

  const std::optional<Parts> parts = split(text);
  if (!parts) return errors::New("tvid " + text::Quote(text) + " does not match to " + std::string(kTvidPattern));
  Result<tvid::RoutingCode> rc = NewRoutingCode(parts->routingCode);
  if (!rc.ok()) return rc.error();
  Result<tvid::Type> t = NewType(parts->type);
  if (!t.ok()) return t.error();
  Result<tvid::WeakID> w = NewWeakID(parts->weakID);
  if (!w.ok()) return w.error();
  Result<tvid::Reserved> r = NewReserved(parts->reserved);
  if (!r.ok()) return r.error();
  return Tvid{std::move(t).value(), std::move(rc).value(), std::move(w).value(), std::move(r).value()};
}

bool Valid(std::string_view text) {
  if (text.empty() || text.size() > kMaxLength) return false;
  const std::optional<Parts> parts = split(text);
  return parts && detail::WeakIDRule::Valid(parts->weakID);
}

}  // namespace tarvix::tvid
