/*
 * Converts between the text typed for a protobuf field and the field's value in a message, and
 * builds the validators that judge the text beforehand. parseToValue splits lists and maps at
 * commas, and map entries at their first equals sign, then storeOne parses each part by its kind;
 * valueText writes the same notation back. For numbers, booleans, timestamps, durations and Anys
 * the validators run that same storeOne on a throwaway message, so checking and storing agree.
 * Whether a value is secret is read from the outer field and handed down, so that errors can hide
 * what was typed.
 */
#include "cli/interactive/fieldentry/values.h"

#include <fmt/format.h>
#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/duration.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/util/json_util.h>
#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/text/duration.h"
#include "base/text/rfc3339.h"
#include "base/text/utf8.h"
#include "cli/errors/kinds.h"
#include "cli/input/decode/input.h"
#include "cli/interactive/errors/errors.h"
#include "cli/output/filters/filters.h"
#include "sdk/proto/redact/sanitize.h"
#include "base/secrets/secret_registry.h"
#include "sdk/schemadocs/any_types.h"

namespace tarvix::interactive {

namespace {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

constexpr std::string_view kTimestamp = "google.protobuf.Timestamp";
constexpr std::string_view kDuration = "google.protobuf.Duration";
constexpr std::string_view kAny = "google.protobuf.Any";

// Empty for a field that is not a message, so comparing the result with the names above is simply
// false for scalars and enums. The view points into the descriptor.
std::string_view messageName(const FD* f) {
  return f->cpp_type() == FD::CPPTYPE_MESSAGE ? std::string_view(f->message_type()->full_name()) : "";
}

std::string_view trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\n\r\f\v");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\n\r\f\v");
  return s.substr(b, e - b + 1);
}

// Gives one piece more than there are separators, empty ones included: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty piece, not none. The pieces are views into the text
// behind s and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

// Base 10 only: an optional sign for signed kinds, then digits.
template <class T>
bool parseInt(std::string_view s, T& out) {
  // std::from_chars does not take a leading plus, so the sign is cut off here and only a minus is
  // put back. Unsigned kinds skip this step, so "-1" fails at the digit check.
  bool neg = false;
  if constexpr (std::is_signed_v<T>) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
      neg = s[0] == '-';
      s.remove_prefix(1);
    }
  }
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // The minus goes back before the conversion so that the lowest value fits: "-2147483648" is a
  // valid int32, while 2147483648 alone is out of range.
  std::string text = (neg ? "-" : "") + std::string(s);
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// Decimal or hexadecimal literals, infinity and not-a-number in any case;
// out-of-range values refused.
bool parseDouble(std::string_view s, double& out) {
  // strtod skips leading blanks, and on an empty text its end pointer would equal the text's end,
  // which the check below takes for success.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  std::string text(s);
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view body = lower;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  if (body.rfind("nan", 0) == 0 && body != "nan") return false;  // no "nan(…)"
  // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
  // be taken for this call's.
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return false;
  bool infText = body == "inf" || body == "infinity";
  // ERANGE can mean underflow too, but only overflow is refused: "1e400" fails, while "1e-400" is
  // accepted as zero or a value close to it.
  if (errno == ERANGE && std::isinf(out) && !infText) return false;
  return true;
}

bool parseBool(std::string_view s, bool& out) {
  static const char* const yes[] = {"1", "t", "T", "TRUE", "true", "True"};
  static const char* const no[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (const char* y : yes)
    if (s == y) return out = true, true;
  // The comma expression stores false in out but returns true, since the return value tells
  // whether the text was understood.
  for (const char* n : no)
    if (s == n) return out = false, true;
  return false;
}

// Reached from storeOne for enums and for messages other than Timestamp, Duration and Any. The
// result is an internal error, not a bad-input one, since no other text would have been accepted.
Error unsupported(const FD* f) {
  if (f->cpp_type() == FD::CPPTYPE_ENUM) {
    return clierrors::NewInternalError(
        errors::New(fmt::format("[bug] failed to parse input: unexpected enum kind for {}", f->full_name())));
  }
  if (f->cpp_type() == FD::CPPTYPE_MESSAGE) {
    return clierrors::NewInternalError(errors::New(fmt::format("[bug] failed to parse input: unexpected message type {} for {}",
                                                         f->message_type()->full_name(), f->full_name())));
  }
  return clierrors::NewInternalError(errors::New(
      fmt::format("[bug] failed to parse input: unknown kind {} for {}", f->type_name(), f->full_name())));
}

// Read as a request document is: protobuf's decoder alone aborts the process
// on some Anys (a second "value", a cut text).
Result<pb::Any> unmarshalAny(std::string_view text) {
  pb::Any any;
  const inputdecode::Input in{std::string(text), "the answer", std::string(inputdecode::kInputTypeJSON)};
  // The decoder's own error is replaced by a parse error, so a bad Any is reported like a wrong
  // answer of another kind.
  if (in.Unmarshal(&any)) return NewParseError("protobuf.Any", std::string(text));
  return any;
}

// The answer as an error quotes it: hidden where it is a secret's value,
// which its prompt did not show either.
std::string shownAnswer(std::string_view s, bool secret) {
  return secret ? std::string(secrets::kHiddenSecret) : std::string(s);
}

// Parses one value of the field's kind from text and stores it: added to
// the list when the field is repeated, else set. secret: the text is (part
// of) the value of a field marked secret.
Error storeOne(const FD* f, std::string_view s, pb::Message& msg, bool secret) {
  const pb::Reflection* r = msg.GetReflection();
  bool add = f->is_repeated();
  auto fail = [&] { return NewParseError(kindName(f), shownAnswer(s, secret)); };
  // Each case parses the whole text before it touches msg, so a refused value leaves the message
  // as it was.
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32: {
      int32_t v;
      if (!parseInt(s, v)) return fail();
      add ? r->AddInt32(&msg, f, v) : r->SetInt32(&msg, f, v);
      return Error();
    }
    case FD::CPPTYPE_INT64: {
      int64_t v;
      if (!parseInt(s, v)) return fail();
      add ? r->AddInt64(&msg, f, v) : r->SetInt64(&msg, f, v);
      return Error();
    }
    case FD::CPPTYPE_UINT32: {
      uint32_t v;
      if (!parseInt(s, v)) return fail();
      add ? r->AddUInt32(&msg, f, v) : r->SetUInt32(&msg, f, v);
      return Error();
    }
    case FD::CPPTYPE_UINT64: {
      uint64_t v;
      if (!parseInt(s, v)) return fail();
      add ? r->AddUInt64(&msg, f, v) : r->SetUInt64(&msg, f, v);
      return Error();
    }
    case FD::CPPTYPE_DOUBLE: {
      double v;
      if (!parseDouble(s, v)) return fail();
      add ? r->AddDouble(&msg, f, v) : r->SetDouble(&msg, f, v);
      return Error();
    }
    case FD::CPPTYPE_FLOAT: {
      double v;
      // The text is parsed as a double, so the narrower range of float needs its own test: "1e39"
      // is finite as a double but above FLT_MAX and is refused. Infinity and not-a-number pass.
      if (!parseDouble(s, v) || (std::isfinite(v) && std::fabs(v) > FLT_MAX)) return fail();
      add ? r->AddFloat(&msg, f, static_cast<float>(v)) : r->SetFloat(&msg, f, static_cast<float>(v));
      return Error();
    }
    case FD::CPPTYPE_BOOL: {
      bool v;
      if (!parseBool(s, v)) return fail();
      add ? r->AddBool(&msg, f, v) : r->SetBool(&msg, f, v);
      return Error();
    }
    case FD::CPPTYPE_STRING:
      // A typed answer is UTF-8 already; a file's contents ("file:<path>")
      // may be any bytes, which only a bytes field holds.
      if (f->type() == FD::TYPE_STRING && !text::ValidUTF8(s)) return NewParseError(kindName(f), "invalid UTF-8");
      add ? r->AddString(&msg, f, std::string(s)) : r->SetString(&msg, f, std::string(s));
      return Error();
    case FD::CPPTYPE_MESSAGE: {
      std::string_view type = messageName(f);
      if (type == kTimestamp) {
        auto t = text::ParseRFC3339Instant(s);
        if (!t) return fail();
        // Built in the generated type, then copied through the base Message interface, because the
        // target may be a dynamic message, as the scratch one in validateOne is.
        pb::Timestamp ts;
        ts.set_seconds(t->seconds);
        ts.set_nanos(t->nanos);
        (add ? r->AddMessage(&msg, f) : r->MutableMessage(&msg, f))->CopyFrom(ts);
        return Error();
      }
      if (type == kDuration) {
        auto d = text::ParseDuration(s);
        if (!d) return fail();
        pb::Duration dur;
        // Division and remainder both round toward zero, so seconds and nanos never have opposite
        // signs, as Duration requires: -1.5s is -1500000000 nanoseconds and becomes -1 seconds and
        // -500000000 nanos.
        dur.set_seconds(d->count() / 1000000000);
        dur.set_nanos(static_cast<int32_t>(d->count() % 1000000000));
        (add ? r->AddMessage(&msg, f) : r->MutableMessage(&msg, f))->CopyFrom(dur);
        return Error();
      }
      if (type == kAny) {
        auto any = unmarshalAny(s);
        if (!any) return any.error();
        (add ? r->AddMessage(&msg, f) : r->MutableMessage(&msg, f))->CopyFrom(*any);
        return Error();
      }
      return unsupported(f);
    }
    default:
      return unsupported(f);
  }
}

// An index of zero or more picks an element of a repeated field; a negative one reads a singular
// field. The key and value of a map entry count as singular, since the entry is a message of its
// own.
std::string scalarText(const pb::Message& msg, const FD* f, int index) {
  const pb::Reflection* r = msg.GetReflection();
  bool rep = index >= 0;
  switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32:
      return std::to_string(rep ? r->GetRepeatedInt32(msg, f, index) : r->GetInt32(msg, f));
    case FD::CPPTYPE_INT64:
      return std::to_string(rep ? r->GetRepeatedInt64(msg, f, index) : r->GetInt64(msg, f));
    case FD::CPPTYPE_UINT32:
      return std::to_string(rep ? r->GetRepeatedUInt32(msg, f, index) : r->GetUInt32(msg, f));
    case FD::CPPTYPE_UINT64:
      return std::to_string(rep ? r->GetRepeatedUInt64(msg, f, index) : r->GetUInt64(msg, f));
    case FD::CPPTYPE_DOUBLE:
      return fmt::format("{}", rep ? r->GetRepeatedDouble(msg, f, index) : r->GetDouble(msg, f));
    case FD::CPPTYPE_FLOAT:
      return fmt::format("{}", rep ? r->GetRepeatedFloat(msg, f, index) : r->GetFloat(msg, f));
    case FD::CPPTYPE_BOOL:
      return (rep ? r->GetRepeatedBool(msg, f, index) : r->GetBool(msg, f)) ? "true" : "false";
    case FD::CPPTYPE_STRING:
      return rep ? r->GetRepeatedString(msg, f, index) : r->GetString(msg, f);
    case FD::CPPTYPE_ENUM: {
      const auto* v = rep ? r->GetRepeatedEnum(msg, f, index) : r->GetEnum(msg, f);
      return v ? std::string(v->name()) : "";
    }
    case FD::CPPTYPE_MESSAGE: {
      const pb::Message& m = rep ? r->GetRepeatedMessage(msg, f, index) : r->GetMessage(msg, f);
      std::string_view type = messageName(f);
      if (type == kTimestamp) {
        // Read by name through reflection, because the message may be a dynamic one that cannot be
        // cast to the generated Timestamp.
        const auto* rr = m.GetReflection();
        const auto* d = m.GetDescriptor();
        int64_t secs = rr->GetInt64(m, d->FindFieldByName("seconds"));
        int32_t nanos = rr->GetInt32(m, d->FindFieldByName("nanos"));
        return text::FormatRFC3339Nano(text::Instant{secs, nanos});
      }
      if (type == kDuration) {
        const auto* rr = m.GetReflection();
        const auto* d = m.GetDescriptor();
        int64_t secs = rr->GetInt64(m, d->FindFieldByName("seconds"));
        int32_t nanos = rr->GetInt32(m, d->FindFieldByName("nanos"));
        return text::FormatDuration(std::chrono::seconds(secs) + std::chrono::nanoseconds(nanos));
      }
      // An Any or another message type is written as JSON. If that fails the text is empty, just
      // as valueText gives for an unset field.
      std::string json;
      pb::util::JsonPrintOptions opts;
      if (!schemadocs::MessageToJson(m, &json, opts).ok()) return "";
      return json;
    }
  }
  return "";
}

// The key of a map entry as text.
std::string entryKeyText(const pb::Message& entry) {
  return scalarText(entry, entry.GetDescriptor()->map_key(), -1);
}

Error storeMapPiece(const FD* f, std::string_view piece, pb::Message& msg) {
  const bool secret = redact::IsSecretField(*f);
  // Only the first equals sign separates, so "a=b=c" has the key "a" and the value "b=c". Blanks
  // around the sign are kept: "a = 1" has the key "a ", and its value " 1" is refused for a
  // number.
  size_t eq = piece.find('=');
  if (eq == std::string_view::npos) {
    return clierrors::NewBadInputError(errors::New(
        fmt::format("could not find `=` to separate key and value: {}", shownAnswer(piece, secret))));
  }
  const pb::Reflection* r = msg.GetReflection();
  // The entry is built apart from the map, so a bad key or value leaves the map without a
  // half-filled entry.
  std::unique_ptr<pb::Message> entry(r->GetMutableRepeatedFieldRef<pb::Message>(&msg, f).NewMessage());
  const pb::Descriptor* ed = f->message_type();
  TARVIX_RETURN_IF_ERROR(storeOne(ed->map_key(), piece.substr(0, eq), *entry, secret));
  TARVIX_RETURN_IF_ERROR(storeOne(ed->map_value(), piece.substr(eq + 1), *entry, secret));
  // A later pair replaces an earlier one with the same key.
  std::string key = entryKeyText(*entry);
  // Reflection shows a map as a list of entries and does not merge equal keys when one is added,
  // hence the search. "a=1,b=2,a=3" ends as two entries, a=3 and b=2. Comparing text is enough
  // because the keys of one map share a kind.
  for (int i = 0; i < r->FieldSize(msg, f); ++i) {
    if (entryKeyText(r->GetRepeatedMessage(msg, f, i)) == key) {
      r->MutableRepeatedMessage(&msg, f, i)->CopyFrom(*entry);
      return Error();
    }
  }
  r->AddMessage(&msg, f)->CopyFrom(*entry);
  return Error();
}

// Used for enums and for message types that storeOne cannot parse; running storeOne on them would
// turn every answer into an internal error.
FieldValidator acceptAll() {
  return [](std::string_view) { return Error(); };
}

// Only a text of length zero skips the check; blanks alone still go to v.
FieldValidator allowEmptyValidateFunc(FieldValidator v) {
  return [v = std::move(v)](std::string_view s) { return s.empty() ? Error() : v(s); };
}

// Splits and trims just as parseToValue does, so "1, 2" is checked as "1" and "2". The two must
// change together, or an accepted answer could fail when stored. The first bad element ends the
// check.
FieldValidator validateRepeatedFunc(FieldValidator one) {
  return [one = std::move(one)](std::string_view s) {
    for (auto e : split(s, ','))
      if (Error err = one(trim(e))) return err;
    return Error();
  };
}

FieldValidator validateMapFunc(FieldValidator key, FieldValidator value, bool secret) {
  return [key = std::move(key), value = std::move(value), secret](std::string_view s) {
    for (auto piece : split(s, ',')) {
      piece = trim(piece);
      size_t eq = piece.find('=');
      if (eq == std::string_view::npos) {
        // Without an equals sign the key cannot be told from the value, so for a secret field the
        // whole piece is hidden.
        return errors::New(
            fmt::format("could not find `=` to separate key and value: {}", shownAnswer(piece, secret)));
      }
      if (Error err = key(piece.substr(0, eq))) return err;
      if (Error err = value(piece.substr(eq + 1))) return err;
    }
    return Error();
  };
}

}  // namespace

// The name of the field's kind as parse errors give it; the three special message types get a name
// of their own instead of the bare "message".
std::string kindName(const FD* f) {
  std::string_view type = messageName(f);
  if (type == kTimestamp) return "timestamp";
  if (type == kDuration) return "duration";
  if (type == kAny) return "protobuf.Any";
  return f->type_name();
}

bool isEffectivelyRequired(const FD* f) {
  if (filters::IsRequired(f)) return true;
  const pb::OneofDescriptor* o = f->containing_oneof();
  // A required oneof with a single member leaves no other choice, so that member counts as
  // required although it is not marked so itself.
  return o && o->field_count() == 1 && filters::IsOneofRequired(o);
}

Error checkIfFileAndExists(std::string_view answer, std::string_view kind, const PathResolver& resolve) {
  if (!namesFile(answer)) return Error();
  // The five characters of "file:" are dropped and the rest trimmed, so "file: a.txt" resolves
  // "a.txt". An answer that names no file has already passed above.
  auto path = resolve(std::string(trim(answer.substr(5))));
  if (!path) return path.error();
  struct stat st;
  if (::stat(path->c_str(), &st) != 0) {
    // errno is copied at once, before another call can change it. ENOTDIR means that a parent in
    // the path is not a directory, so the file cannot exist either.
    int e = errno;
    if (e == ENOENT || e == ENOTDIR) return NewParseError(std::string(kind), "no such file");
    return NewParseError(std::string(kind), fmt::format("cannot check the file: {}", std::strerror(e)));
  }
  if (S_ISDIR(st.st_mode)) return NewParseError(std::string(kind), "directory is not allowed");
  return Error();
}

namespace {

// Builds the check for a single value, without splitting. The returned function keeps the
// descriptor pointer for parsed kinds, so the descriptor must outlive it. For string and bytes
// fields it checks only that the text is not empty and that a named file exists; the file's
// contents are not read here.
FieldValidator validateOne(const FD* f, const PathResolver& resolve, bool secret) {
  switch (f->cpp_type()) {
    case FD::CPPTYPE_STRING: {
      std::string kind = kindName(f);
      return [kind, resolve](std::string_view s) {
        if (s.empty()) return NewParseError(kind, "empty string");
        return checkIfFileAndExists(s, kind, resolve);
      };
    }
    case FD::CPPTYPE_ENUM:
      return acceptAll();
    case FD::CPPTYPE_MESSAGE: {
      std::string_view type = messageName(f);
      if (type != kTimestamp && type != kDuration && type != kAny) return acceptAll();
      break;
    }
    default:
      break;
  }
  // The one value is parsed into a scratch message of the field's own type.
  return [f, secret](std::string_view s) {
    // Dynamic prototypes belong to their factory and die with it, so one factory is kept for the
    // whole run and each type's prototype is built once.
    static pb::DynamicMessageFactory factory;
    const pb::Message* prototype = factory.GetPrototype(f->containing_type());
    if (!prototype) return Error();
    std::unique_ptr<pb::Message> scratch(prototype->New());
    // For a repeated field this adds one element to the scratch list; for a map's key or value the
    // containing type is the entry message.
    return storeOne(f, s, *scratch, secret);
  };
}

}  // namespace

// Treats the text as one value even when the field is repeated, so a comma in it does not split
// it.
FieldValidator validateOneFunc(const FD* f, const PathResolver& resolve) {
  return validateOne(f, resolve, redact::IsSecretField(*f));
}

FieldValidator validateFunc(const FD* f, bool allowEmpty, const PathResolver& resolve) {
  // Lets list elements and map values of string or bytes kind be empty, so "a=" passes for a map
  // to strings. Map keys do not get this, so "=b" is refused there.
  auto emptyOK = [](const FD* field, FieldValidator v) {
    return field->cpp_type() == FD::CPPTYPE_STRING ? allowEmptyValidateFunc(std::move(v)) : v;
  };
  // Taken from the outer field and passed on for the map's key and value, whose own descriptors
  // are not asked.
  const bool secret = redact::IsSecretField(*f);
  FieldValidator v;
  if (f->is_map()) {
    const FD* key = f->message_type()->map_key();
    const FD* value = f->message_type()->map_value();
    v = validateMapFunc(validateOne(key, resolve, secret), emptyOK(value, validateOne(value, resolve, secret)),
                        secret);
  } else if (f->is_repeated()) {
    v = validateRepeatedFunc(emptyOK(f, validateOne(f, resolve, secret)));
  } else {
    v = validateOne(f, resolve, secret);
  }
  // This wrapper looks at the whole answer before it is split, so an optional number list accepts
  // "" but still refuses "1,,2".
  return allowEmpty ? allowEmptyValidateFunc(std::move(v)) : v;
}

// Replaces a list or map instead of adding to it. Pieces are stored one after another, so on
// "1,x,3" the old list is gone and 1 is already stored when the error returns. Only pieces are
// trimmed: " 5" is refused for a single number but accepted inside "1, 5".
Error parseToValue(const FD* f, std::string_view text, pb::Message& msg) {
  const pb::Reflection* r = msg.GetReflection();
  if (f->is_map()) {
    r->ClearField(&msg, f);
    for (auto piece : split(text, ',')) TARVIX_RETURN_IF_ERROR(storeMapPiece(f, trim(piece), msg));
    return Error();
  }
  if (f->is_repeated()) {
    r->ClearField(&msg, f);
    for (auto e : split(text, ',')) TARVIX_RETURN_IF_ERROR(storeOne(f, trim(e), msg, redact::IsSecretField(*f)));
    return Error();
  }
  return storeOne(f, text, msg, redact::IsSecretField(*f));
}

// Writes lists as "1,2" and maps as "a=1,b=2", the notation parseToValue reads. Map fields also
// count as repeated, so both take the first branch.
std::string valueText(const pb::Message& msg, const FD* f) {
  const pb::Reflection* r = msg.GetReflection();
  if (f->is_repeated()) {
    std::string out;
    int n = r->FieldSize(msg, f);
    for (int i = 0; i < n; ++i) {
      if (i) out += ",";
      if (f->is_map()) {
        const pb::Message& entry = r->GetRepeatedMessage(msg, f, i);
        const pb::Descriptor* ed = f->message_type();
        out += scalarText(entry, ed->map_key(), -1) + "=" + scalarText(entry, ed->map_value(), -1);
      } else {
        out += scalarText(msg, f, i);
      }
    }
    return out;
  }
  // A field without presence tracking counts as unset while it holds its default, so a plain
  // proto3 integer of 0 gives an empty text, not "0".
  if (!r->HasField(msg, f)) return "";
  return scalarText(msg, f, -1);
}

}  // namespace tarvix::interactive
