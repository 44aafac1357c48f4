#include "sdk/tvid/tvid.h"

#include <re2/re2.h>
#include <yaml-cpp/yaml.h>

#include <memory>

#include "base/text/quote.h"

namespace tarvix::tvid {
namespace {

// The whole-ID pattern, shown in the "does not match" error as written.
constexpr std::string_view kTvidPattern =
    "^([a-z][a-z0-9]{2,49})-([a-z][a-z0-9]{2})(.+?)(?:--([a-z-][a-z0-9-]{0,9}))?$";

// Latin-1 matching makes "." take any byte but a line feed, so a text that is
// not valid UTF-8 still splits into parts and then fails the weak-ID check,
// as any other bad character does.
std::unique_ptr<const RE2> Compile(std::string_view pattern) {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  return std::make_unique<const RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
}

// Compiled on first use, once; RE2 objects are safe to share across threads.
struct Patterns {
  std::unique_ptr<const RE2> tvid = Compile(kTvidPattern);
  std::unique_ptr<const RE2> type = Compile("^[a-z][a-z0-9]{2,49}$");
  std::unique_ptr<const RE2> routingCode = Compile("^[a-z][a-z0-9]{2}$");
  std::unique_ptr<const RE2> weakID = Compile("^[a-z0-9-]{1,71}[a-z0-9]$");
  std::unique_ptr<const RE2> reserved = Compile("^([a-z-][a-z0-9-]{0,9})?$");
};

const Patterns& P() {
  static const Patterns* patterns = new Patterns();
  return *patterns;
}

bool Matches(const RE2& re, std::string_view text) {
  return RE2::FullMatch(re2::StringPiece(text.data(), text.size()), re);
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

bool TypeRule::Valid(std::string_view text) { return Matches(*P().type, text); }
bool RoutingCodeRule::Valid(std::string_view text) { return Matches(*P().routingCode, text); }
bool WeakIDRule::Valid(std::string_view text) {
  return Matches(*P().weakID, text) && text.find("--") == std::string_view::npos;
}
bool ReservedRule::Valid(std::string_view text) { return Matches(*P().reserved, text); }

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

YAML::Node Tvid::MarshalYAML() const { return YAML::Node(Serialize()); }

Error Tvid::UnmarshalYAML(const YAML::Node& node) {
  std::string text;
  // A null node decodes as the empty text, which then fails to parse.
  if (node.IsDefined() && !node.IsNull()) {
    if (!node.IsScalar()) {
      const char* kind = node.IsSequence() ? "a sequence" : "a mapping";
      return errors::New(std::string("decoding YAML node: cannot decode ") + kind + " as a text");
    }
    text = node.Scalar();
  }
  Result<Tvid> parsed = Parse(text);
  if (!parsed.ok()) return errors::Wrap(parsed.error(), "parsing TVID from YAML");
  *this = std::move(parsed).value();
  return nullptr;
}

Result<Tvid> Parse(std::string_view text) {
  if (text.empty()) return errors::New("empty string");
  if (text.size() > kMaxLength) return errors::New("maximum TVID length exceeded");

  re2::StringPiece type, routingCode, weakID, reserved;
  if (!RE2::FullMatch(re2::StringPiece(text.data(), text.size()), *P().tvid, &type, &routingCode, &weakID,
                      &reserved)) {
    return errors::New("tvid " + text::Quote(text) + " does not match to " + std::string(kTvidPattern));
  }
  Result<tvid::RoutingCode> rc = NewRoutingCode(std::string_view(routingCode.data(), routingCode.size()));
  if (!rc.ok()) return rc.error();
  Result<tvid::Type> t = NewType(std::string_view(type.data(), type.size()));
  if (!t.ok()) return t.error();
  Result<tvid::WeakID> w = NewWeakID(std::string_view(weakID.data(), weakID.size()));
  if (!w.ok()) return w.error();
  Result<tvid::Reserved> r = NewReserved(std::string_view(reserved.data(), reserved.size()));
  if (!r.ok()) return r.error();
  return Tvid{std::move(t).value(), std::move(rc).value(), std::move(w).value(), std::move(r).value()};
}

namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isLowerOrDigit(char c) { return isLower(c) || (c >= '0' && c <= '9'); }

// [a-z-][a-z0-9-]{0,9}: a reserved part that is not empty.
bool reservedPart(std::string_view s) {
  if (s.empty() || s.size() > 10 || !(isLower(s[0]) || s[0] == '-')) return false;
  for (const char c : s) {
    if (!isLowerOrDigit(c) && c != '-') return false;
  }
  return true;
}

}  // namespace

bool Valid(std::string_view text) {
  if (text.empty() || text.size() > kMaxLength) return false;
  // The type runs to the first "-": it holds none.
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos || dash < 3 || dash > 50 || !isLower(text[0])) return false;
  for (size_t i = 1; i < dash; ++i) {
    if (!isLowerOrDigit(text[i])) return false;
  }
  std::string_view rest = text.substr(dash + 1);
  if (rest.size() < 4 || !isLower(rest[0]) || !isLowerOrDigit(rest[1]) || !isLowerOrDigit(rest[2])) return false;
  rest.remove_prefix(3);
  // As the pattern splits it: the weak ID is the shortest start of the rest
  // after which "--" and a reserved part, or nothing, end the text.
  size_t weak = 1;
  while (weak < rest.size() && !(rest.substr(weak, 2) == "--" && reservedPart(rest.substr(weak + 2)))) ++weak;
  const std::string_view id = rest.substr(0, weak);
  if (id.size() < 2 || id.size() > 72 || id.back() == '-' || id.find("--") != std::string_view::npos) return false;
  for (const char c : id) {
    if (!isLowerOrDigit(c) && c != '-') return false;
  }
  return true;
}

}  // namespace tarvix::tvid
