/*
 * Turns protobuf messages and their fields into CEL values through reflection, and names, compares
 * and prints those values. FieldValue splits maps and lists into elements and reads each through
 * ScalarValue. ScalarValue hands message fields to MessageValue, which unpacks wrappers by calling
 * ScalarValue on their inner field. Other messages stay as bare pointers, so the source message
 * must outlive the values made from it. Equal and Compare share the same number and time helpers
 * but differ on NaN and on kinds that do not match: Equal answers false where Compare returns an
 * error.
 */
#include "cli/validation/cel/value.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include <cmath>
#include <optional>

#include "base/text/quote.h"

namespace tarvix::validation::cel {

namespace pb = google::protobuf;

std::string TypeName(const Value& v) {
  // Indexed by the position of the alternative in the variant of Value, so both orders must change
  // together: index 2 is int64_t and gives "int", index 11 is Timestamp.
  static constexpr const char* kNames[] = {"null_type", "bool",  "int",  "uint",     "double",   "string",
                                           "bytes",     "list",  "map",  "message",  "google.protobuf.Duration",
                                           "google.protobuf.Timestamp"};
  // Messages report their own full name, so the "message" entry serves to keep the two entries
  // after it at their indexes.
  if (v.Is<MessageRef>()) return std::string(v.As<MessageRef>().message->GetDescriptor()->full_name());
  return kNames[v.v.index()];
}

namespace {

// An index of -1 reads a singular field, while 0 or more picks that element of a repeated one.
// Reflection has separate getters for the two and treats the wrong one as a fatal error.
Value ScalarValue(const pb::Message& m, const pb::FieldDescriptor* f, int index) {
  const pb::Reflection* r = m.GetReflection();
  bool rep = index >= 0;
  switch (f->cpp_type()) {
    case pb::FieldDescriptor::CPPTYPE_INT32:
      // Value has no 32-bit alternatives, so narrow integers are widened and rules see a single
      // int and a single uint kind.
      return static_cast<int64_t>(rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
    case pb::FieldDescriptor::CPPTYPE_INT64:
      return rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f);
    case pb::FieldDescriptor::CPPTYPE_UINT32:
      return static_cast<uint64_t>(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
    case pb::FieldDescriptor::CPPTYPE_UINT64:
      return rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f);
    case pb::FieldDescriptor::CPPTYPE_FLOAT:
      // Widening is exact but does not restore decimals: a float field set to 0.1 becomes about
      // 0.100000001 and is not equal to the double 0.1.
      return static_cast<double>(rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f));
    case pb::FieldDescriptor::CPPTYPE_DOUBLE:
      return rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f);
    case pb::FieldDescriptor::CPPTYPE_BOOL:
      return rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f);
    case pb::FieldDescriptor::CPPTYPE_ENUM:
      return static_cast<int64_t>(rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f));
    case pb::FieldDescriptor::CPPTYPE_STRING: {
      std::string s = rep ? r->GetRepeatedString(m, f, index) : r->GetString(m, f);
      // Strings and bytes share one C++ type in reflection, so the declared type has to tell them
      // apart.
      if (f->type() == pb::FieldDescriptor::TYPE_BYTES) return Bytes{std::move(s)};
      return s;
    }
    case pb::FieldDescriptor::CPPTYPE_MESSAGE: {
      // Must come before the read below: GetMessage returns the default instance for an unset
      // field, which MessageValue would unpack to a zero, making an unset Int64Value look like 0.
      // Elements of a repeated field have no presence, so they skip this test.
      if (!rep && f->message_type()->full_name().starts_with("google.protobuf.") &&
          f->message_type()->full_name().ends_with("Value") && !r->HasField(m, f)) {
        return Null{};  // an unset wrapper reads as null
      }
      return MessageValue(rep ? r->GetRepeatedMessage(m, f, index) : r->GetMessage(m, f));
    }
  }
  return Null{};
}

}  // namespace

Value MessageValue(const pb::Message& m) {
  const pb::Descriptor* d = m.GetDescriptor();
  std::string_view name = d->full_name();
  if (name == "google.protobuf.Duration" || name == "google.protobuf.Timestamp") {
    const pb::Reflection* r = m.GetReflection();
    // Both types number seconds as 1 and nanos as 2. Looking the fields up by number avoids a cast
    // to the generated class.
    int64_t s = r->GetInt64(m, d->FindFieldByNumber(1));
    int32_t n = r->GetInt32(m, d->FindFieldByNumber(2));
    if (name == "google.protobuf.Duration") return Duration{s, n};
    return Timestamp{s, n};
  }
  // A range test on the enum, which lists the scalar wrappers contiguously from DoubleValue to
  // BoolValue. Their field 1 is a scalar, so the call back into ScalarValue goes no deeper.
  if (d->well_known_type() >= pb::Descriptor::WELLKNOWNTYPE_DOUBLEVALUE &&
      d->well_known_type() <= pb::Descriptor::WELLKNOWNTYPE_BOOLVALUE) {
    return ScalarValue(m, d->FindFieldByNumber(1), -1);
  }
  return MessageRef{&m};
}

Value ElementValue(const pb::Message& m, const pb::FieldDescriptor* f, int i) { return ScalarValue(m, f, i); }

Value FieldValue(const pb::Message& m, const pb::FieldDescriptor* f) {
  const pb::Reflection* r = m.GetReflection();
  // Map fields also count as repeated, so this test has to come first; otherwise a map would turn
  // into a list of entry messages.
  if (f->is_map()) {
    auto entries = std::make_shared<MapEntries>();
    int n = r->FieldSize(m, f);
    const pb::FieldDescriptor* kf = f->message_type()->map_key();
    const pb::FieldDescriptor* vf = f->message_type()->map_value();
    for (int i = 0; i < n; ++i) {
      const pb::Message& entry = r->GetRepeatedMessage(m, f, i);
      // Each map entry is a message with singular key and value fields, hence -1. Pairs keep the
      // order reflection gives them, which is not sorted.
      entries->emplace_back(ScalarValue(entry, kf, -1), ScalarValue(entry, vf, -1));
    }
    return std::shared_ptr<const MapEntries>(entries);
  }
  if (f->is_repeated()) {
    auto list = std::make_shared<List>();
    int n = r->FieldSize(m, f);
    for (int i = 0; i < n; ++i) list->push_back(ScalarValue(m, f, i));
    return std::shared_ptr<const List>(list);
  }
  return ScalarValue(m, f, -1);
}

bool HasField(const pb::Message& m, const pb::FieldDescriptor* f) {
  const pb::Reflection* r = m.GetReflection();
  // Reflection's HasField must not be called on a repeated field, so presence of lists and maps is
  // taken from their size.
  if (f->is_repeated()) return r->FieldSize(m, f) > 0;
  return r->HasField(m, f);  // proto3 implicit presence: true exactly when non-zero
}

namespace {

template <class T>
std::optional<long double> AsNumber(const Value& v) {
  if (v.Is<int64_t>()) return static_cast<long double>(v.As<int64_t>());
  if (v.Is<uint64_t>()) return static_cast<long double>(v.As<uint64_t>());
  if (v.Is<double>()) return static_cast<long double>(v.As<double>());
  return std::nullopt;
}

bool IsNumber(const Value& v) { return v.Is<int64_t>() || v.Is<uint64_t>() || v.Is<double>(); }

// Exact comparison of two numbers of possibly different kinds.
int CompareNumbers(const Value& a, const Value& b) {
  if (a.Is<int64_t>() && b.Is<uint64_t>()) {
    // Settled before the cast, which would turn -1 into 18446744073709551615 and rank it above
    // nearly every uint.
    if (a.As<int64_t>() < 0) return -1;
    uint64_t x = static_cast<uint64_t>(a.As<int64_t>()), y = b.As<uint64_t>();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.Is<uint64_t>() && b.Is<int64_t>()) return -CompareNumbers(b, a);
  if (a.Is<int64_t>() && b.Is<int64_t>()) {
    return a.As<int64_t>() < b.As<int64_t>() ? -1 : (a.As<int64_t>() > b.As<int64_t>() ? 1 : 0);
  }
  if (a.Is<uint64_t>() && b.Is<uint64_t>()) {
    return a.As<uint64_t>() < b.As<uint64_t>() ? -1 : (a.As<uint64_t>() > b.As<uint64_t>() ? 1 : 0);
  }
  // At least one side is a double here. Where long double has 64 bits of mantissa, the 64-bit
  // integers convert exactly, so 9007199254740993 stays greater than the double 9007199254740992.
  // Both arguments must be numbers, or an empty optional is dereferenced.
  long double x = *AsNumber<long double>(a), y = *AsNumber<long double>(b);
  // NaN would come out as 0, that is equal, because both tests are false; callers rule it out
  // first.
  return x < y ? -1 : (x > y ? 1 : 0);
}

template <class T>
int CompareTime(const T& a, const T& b) {
  // Assumes normalized values, with nanos under one second: 4 s and 999000000 ns sorts before 5 s
  // because the seconds decide.
  if (a.seconds != b.seconds) return a.seconds < b.seconds ? -1 : 1;
  if (a.nanos != b.nanos) return a.nanos < b.nanos ? -1 : 1;
  return 0;
}

}  // namespace

bool Equal(const Value& a, const Value& b) {
  if (IsNumber(a) && IsNumber(b)) {
    if ((a.Is<double>() && std::isnan(a.As<double>())) || (b.Is<double>() && std::isnan(b.As<double>()))) {
      return false;
    }
    return CompareNumbers(a, b) == 0;
  }
  // From here on both sides hold the same alternative, which is what lets the code below read b
  // with the type tested on a; a mismatch would throw.
  if (a.v.index() != b.v.index()) return false;
  if (a.Is<Null>()) return true;
  if (a.Is<bool>()) return a.As<bool>() == b.As<bool>();
  if (a.Is<std::string>()) return a.As<std::string>() == b.As<std::string>();
  if (a.Is<Bytes>()) return a.As<Bytes>().data == b.As<Bytes>().data;
  if (a.Is<Duration>()) return CompareTime(a.As<Duration>(), b.As<Duration>()) == 0;
  if (a.Is<Timestamp>()) return CompareTime(a.As<Timestamp>(), b.As<Timestamp>()) == 0;
  if (a.Is<MessageRef>()) {
    const pb::Message* x = a.As<MessageRef>().message;
    const pb::Message* y = b.As<MessageRef>().message;
    // MessageDifferencer expects two messages of the same type, so the descriptors are compared
    // first.
    return x->GetDescriptor() == y->GetDescriptor() && pb::util::MessageDifferencer::Equals(*x, *y);
  }
  if (a.Is<std::shared_ptr<const List>>()) {
    const List& x = *a.As<std::shared_ptr<const List>>();
    const List& y = *b.As<std::shared_ptr<const List>>();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      // Elements go through Equal again, so the list [1, 2u] equals [1u, 2.0], and a list holding
      // NaN is not equal even to itself.
      if (!Equal(x[i], y[i])) return false;
    }
    return true;
  }
  const MapEntries& x = *a.As<std::shared_ptr<const MapEntries>>();
  const MapEntries& y = *b.As<std::shared_ptr<const MapEntries>>();
  if (x.size() != y.size()) return false;
  // Order does not matter: each key of x is searched for in y, at quadratic cost. With equal sizes
  // and unique keys, finding all of x in y is enough. The first matching key decides, and keys
  // match across number kinds, so 1 finds 1u.
  for (const auto& [k, v] : x) {
    bool found = false;
    for (const auto& [k2, v2] : y) {
      if (Equal(k, k2)) {
        found = Equal(v, v2);
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

Result<int> Compare(const Value& a, const Value& b) {
  if (IsNumber(a) && IsNumber(b)) {
    if ((a.Is<double>() && std::isnan(a.As<double>())) || (b.Is<double>() && std::isnan(b.As<double>()))) {
      return errors::New("comparison with NaN");
    }
    return CompareNumbers(a, b);
  }
  if (a.v.index() == b.v.index()) {
    if (a.Is<bool>()) return static_cast<int>(a.As<bool>()) - static_cast<int>(b.As<bool>());
    if (a.Is<std::string>()) {
      int c = a.As<std::string>().compare(b.As<std::string>());
      // compare() promises a sign but not a magnitude, so the result is reduced to -1, 0 or 1.
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.Is<Bytes>()) {
      int c = a.As<Bytes>().data.compare(b.As<Bytes>().data);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.Is<Duration>()) return CompareTime(a.As<Duration>(), b.As<Duration>());
    if (a.Is<Timestamp>()) return CompareTime(a.As<Timestamp>(), b.As<Timestamp>());
  }
  // Reached by mismatched kinds, and also by two nulls, lists, maps or messages, which can be
  // equal but have no order.
  return errors::New(fmt::format("no ordering between {} and {}", TypeName(a), TypeName(b)));
}

std::string Format(const Value& v) {
  if (v.Is<Null>()) return "null";
  if (v.Is<bool>()) return v.As<bool>() ? "true" : "false";
  if (v.Is<int64_t>()) return fmt::format("{}", v.As<int64_t>());
  // The suffix keeps uint 5 apart from int 5 in a report.
  if (v.Is<uint64_t>()) return fmt::format("{}u", v.As<uint64_t>());
  if (v.Is<double>()) return fmt::format("{}", v.As<double>());
  if (v.Is<std::string>()) return text::Quote(v.As<std::string>());
  if (v.Is<Bytes>()) return "b" + text::Quote(v.As<Bytes>().data);
  // Nanos are left out here and for timestamps, so 4 s and 999000000 ns prints as duration(4s).
  if (v.Is<Duration>()) return fmt::format("duration({}s)", v.As<Duration>().seconds);
  if (v.Is<Timestamp>()) return fmt::format("timestamp({})", v.As<Timestamp>().seconds);
  if (v.Is<MessageRef>()) return TypeName(v) + "{...}";
  std::string out;
  if (v.Is<std::shared_ptr<const List>>()) {
    for (const Value& e : *v.As<std::shared_ptr<const List>>()) out += (out.empty() ? "" : ", ") + Format(e);
    return "[" + out + "]";
  }
  for (const auto& [k, e] : *v.As<std::shared_ptr<const MapEntries>>()) {
    out += (out.empty() ? "" : ", ") + Format(k) + ": " + Format(e);
  }
  return "{" + out + "}";
}

}  // namespace tarvix::validation::cel
