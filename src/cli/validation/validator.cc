/*
 * Checks protobuf messages against the validation rules held in their descriptors' options,
 * walking them by reflection. Two outcomes are kept apart: a value that breaks a rule is added to
 * the walker's violations and the walk goes on, while a rule that cannot be applied (unknown, of
 * the wrong kind, not compiling) returns an Error at once and the violations found so far are
 * dropped. The walk takes a message's own rules first, then its fields with their typed rules and
 * expressions, then the messages inside them, and extends the path as it descends. For updates a
 * mask narrows the walk level by level.
 */
#include "cli/validation/validator.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <re2/re2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <mutex>

#include "buf/validate/validate.pb.h"
#include "cli/validation/cel/evaluator.h"
#include "cli/validation/cel/string_checks.h"
#include "cli/validation/cel/value.h"
#include "sdk/proto/fieldmask/mask/mask.h"

namespace tarvix::validation {
namespace {

namespace pb = google::protobuf;
using cel::Value;

std::string ValueText(const Value& v) {
  if (v.Is<std::string>()) return v.As<std::string>();
  if (v.Is<uint64_t>()) return fmt::format("{}", v.As<uint64_t>());
  if (v.Is<cel::Duration>()) {
    auto d = v.As<cel::Duration>();
    if (d.nanos == 0) return fmt::format("{}s", d.seconds);
    return fmt::format("{}.{:09}s", d.seconds, d.nanos < 0 ? -d.nanos : d.nanos);
  }
  return cel::Format(v);
}

// Programs are cached for the life of the process, keyed by the expression text alone, so equal
// expressions on different fields share one program. The lock is held while compiling, so two
// threads cannot compile the same new expression side by side. Failures are not stored: a bad
// expression is compiled again, and reported again, at each use. The shared_ptr lets callers
// evaluate after the lock is released.
Result<std::shared_ptr<const cel::Program>> CompileCached(const std::string& expr) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<const cel::Program>> cache;
  std::lock_guard lock(mu);
  if (auto it = cache.find(expr); it != cache.end()) return it->second;
  auto p = cel::Program::Compile(expr);
  if (!p.ok()) return p.error();
  cache.emplace(expr, *p);
  return *p;
}

// State of one walk. Methods return an Error only when a rule cannot be applied; a null return
// says nothing about whether the value passed, which shows only in the violations gathered by Add.
// Callers must therefore look at both, the Error first.
class Walker {
 public:
  // Grows in the order of the walk. It is complete only if the walk returned null, and
  // violationsOf moves it out, so a walker serves for one validation.
  std::vector<Violation> violations;

  // changed: the part of m that an update changes; null for all of it.
  Error Message(const pb::Message& m, const std::string& path, const mask::Mask* changed = nullptr) {
    // The rules of the message come before those of its fields, and fields follow declaration
    // order, which fixes the order of the report. Without a mask the recursion enters only
    // messages that are present, so it ends with the data even when a message type contains
    // itself.
    TARVIX_RETURN_IF_ERROR(MessageRules(m, path, changed));
    const pb::Descriptor* d = m.GetDescriptor();
    for (int i = 0; i < d->field_count(); ++i) {
      if (changed == nullptr) {
        TARVIX_RETURN_IF_ERROR(Field(m, d->field(i), path));
      } else {
        TARVIX_RETURN_IF_ERROR(ChangedField(m, d->field(i), path, *changed));
      }
    }
    return nullptr;
  }

  // An update request. Its own rules and which of its fields are present
  // belong to the request as sent, not to the stored resource: the service
  // checks them whatever the update changes (an update without the
  // resource's metadata names nothing to update). Below its fields only what
  // changes is checked; changed null: nothing changes.
  Error UpdateRequest(const pb::Message& m, const mask::Mask* changed) {
    TARVIX_RETURN_IF_ERROR(MessageRules(m, "", nullptr));
    const pb::Descriptor* d = m.GetDescriptor();
    for (int i = 0; i < d->field_count(); ++i) {
      const pb::FieldDescriptor* f = d->field(i);
      const auto& rules = f->options().GetExtension(buf::validate::field);
      TARVIX_RETURN_IF_ERROR(CheckKnown(rules, std::string(f->name())));
      // Presence is tested here because ChangedField skips fields outside the mask. The continue
      // matters when the missing field is also in the mask: ChangedField could hand it to Field,
      // which would report the same "required" a second time.
      if (rules.ignore() != buf::validate::IGNORE_ALWAYS && rules.required() && !cel::HasField(m, f)) {
        Add(std::string(f->name()), "required", "value is required");
        continue;
      }
      // The mask is rooted at the request, so its first key names a field of the request. With a
      // mask of a.b, field a is entered with the submask b, and the other fields get no check
      // beyond the one for presence above.
      if (changed != nullptr) TARVIX_RETURN_IF_ERROR(ChangedField(m, f, "", *changed));
    }
    return nullptr;
  }

 private:
  // The rules of the message itself: its oneofs and expressions.
  Error MessageRules(const pb::Message& m, const std::string& path, const mask::Mask* changed) {
    const pb::Descriptor* d = m.GetDescriptor();
    const pb::Reflection* r = m.GetReflection();
    const auto& mrules = d->options().GetExtension(buf::validate::message);
    TARVIX_RETURN_IF_ERROR(CheckKnown(mrules, path));
    // Oneof rules declared as a message option over a list of field names, unlike the real
    // protobuf oneofs further down. Since the fields are independent, more than one can be set and
    // must be counted. With a mask that covers a but not b, a rule over [a, b] is skipped: m does
    // not tell what the stored b holds.
    for (const auto& one : mrules.oneof()) {
      if (!AllChanged(changed, one.fields())) continue;
      int set = 0;
      for (const std::string& name : one.fields()) {
        const pb::FieldDescriptor* f = d->FindFieldByName(name);
        if (f == nullptr) return errors::New(fmt::format("{}: oneof rule names unknown field {:?}", d->full_name(), name));
        set += cel::HasField(m, f);
      }
      if (set > 1) Add(path, "message.oneof", fmt::format("only one of {} can be set", fmt::join(one.fields(), ", ")));
      if (one.required() && set == 0) {
        Add(path, "message.oneof", fmt::format("one of {} must be set", fmt::join(one.fields(), ", ")));
      }
    }
    TARVIX_RETURN_IF_ERROR(Cel(mrules.cel(), cel::MessageValue(m), path, changed));
    // Protobuf itself makes sure that at most one member of a real oneof is set, so only the
    // required case is left to check. The count includes the synthetic oneofs behind optional
    // fields; they carry no options and so are never required here. The violation's path ends in
    // the name of the oneof, not of a member.
    for (int i = 0; i < d->oneof_decl_count(); ++i) {
      const pb::OneofDescriptor* o = d->oneof_decl(i);
      const auto& orules = o->options().GetExtension(buf::validate::oneof);
      TARVIX_RETURN_IF_ERROR(CheckKnown(orules, path));
      std::vector<std::string> members;
      for (int j = 0; j < o->field_count(); ++j) members.emplace_back(o->field(j)->name());
      if (orules.required() && AllChanged(changed, members) && r->GetOneofFieldDescriptor(m, o) == nullptr) {
        Add(Join(path, std::string(o->name())), "required", "exactly one field is required in oneof");
      }
    }
    return nullptr;
  }

  static std::string Join(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "." + name;
  }

  void Add(std::string path, std::string id, std::string message) {
    violations.push_back({std::move(path), std::move(id), std::move(message)});
  }

  // A rule that this validator does not know must not pass unnoticed.
  static Error CheckKnown(const pb::Message& rules, const std::string& path) {
    // Rules outside the compiled schema survive parsing as unknown fields, and that is how they
    // are noticed. GetUnknownFields covers just the message it is given, not those nested in it,
    // so each level of the rules (field, string, map, items and so on) needs its own call before
    // it is used.
    if (!rules.GetReflection()->GetUnknownFields(rules).empty()) {
      return errors::New(fmt::format("{}: unsupported validation rule in {}", path.empty() ? "." : path,
                                     rules.GetDescriptor()->full_name()));
    }
    return nullptr;
  }

  // Whether every one of the paths (relative to the message that changed
  // describes) changes; all of them do when changed is null.
  template <class Paths>
  static bool AllChanged(const mask::Mask* changed, const Paths& paths) {
    // An empty list of paths also gives true, so an expression that reads no field applies under
    // any mask. One path that is not fully covered is enough for false.
    if (changed == nullptr) return true;
    for (const auto& p : paths) {
      if (!mask::IsPathUnknown(changed, mask::FieldPath(ToKeys(p)))) return false;
    }
    return true;
  }
  // Two overloads let AllChanged take both plain field names, which become paths of one key, and
  // the longer chains that an expression reads.
  static std::vector<mask::FieldKey> ToKeys(const std::string& name) { return {name}; }
  static std::vector<mask::FieldKey> ToKeys(const std::vector<std::string>& chain) { return chain; }

  // changed: as for Message, relative to self; a rule applies when every
  // field it reads changes.
  Error Cel(const pb::RepeatedPtrField<buf::validate::Rule>& rules, const Value& self, const std::string& path,
            const mask::Mask* changed = nullptr) {
    for (const auto& rule : rules) {
      // Compiling comes before the mask test because the program itself tells which fields it
      // reads. As a result, an expression that does not compile is an error even when the mask
      // would have skipped its rule.
      auto program = CompileCached(rule.expression());
      if (!program.ok()) {
        return errors::Wrap(program.error(), fmt::format("compile rule {:?} at {}", rule.id(), path.empty() ? "." : path));
      }
      if (!AllChanged(changed, (*program)->Reads())) continue;
      auto got = (*program)->Eval(self);
      if (!got.ok()) {
        return errors::Wrap(got.error(), fmt::format("evaluate rule {:?} at {}", rule.id(), path.empty() ? "." : path));
      }
      // An expression reports failure in one of two ways. A bool fails on false and uses the
      // message of the rule, which may be empty; ValidationError::Message then prints "rule
      // failed". A string fails when it is not empty and is itself the message, so "" means the
      // value passed.
      if (got->Is<bool>()) {
        if (!got->As<bool>()) Add(path, rule.id(), rule.message());
      } else if (got->Is<std::string>()) {
        if (!got->As<std::string>().empty()) Add(path, rule.id(), got->As<std::string>());
      } else {
        return errors::New(fmt::format("evaluate rule {:?} at {}: result is {}, not bool or string", rule.id(),
                                       path.empty() ? "." : path, cel::TypeName(*got)));
      }
    }
    return nullptr;
  }

  // List items, map keys and map values have no presence of their own, so Element takes the zero
  // value as "not set". Messages and other kinds fall through to false: they are never treated as
  // missing.
  static bool IsZero(const Value& v) {
    if (v.Is<bool>()) return !v.As<bool>();
    if (v.Is<int64_t>()) return v.As<int64_t>() == 0;
    if (v.Is<uint64_t>()) return v.As<uint64_t>() == 0;
    if (v.Is<double>()) return v.As<double>() == 0;
    if (v.Is<std::string>()) return v.As<std::string>().empty();
    if (v.Is<cel::Bytes>()) return v.As<cel::Bytes>().data.empty();
    return false;
  }

  // Applies everything attached to one field: presence, typed rules, expressions, then the rules
  // of the messages it holds. The order is what keeps reports short, as a missing required field
  // yields one violation and nothing more.
  Error Field(const pb::Message& m, const pb::FieldDescriptor* f, const std::string& parent) {
    const auto& rules = f->options().GetExtension(buf::validate::field);
    std::string path = Join(parent, std::string(f->name()));
    TARVIX_RETURN_IF_ERROR(CheckKnown(rules, path));
    bool present = cel::HasField(m, f);
    bool explicit_presence = f->has_presence();
    if (rules.ignore() == buf::validate::IGNORE_ALWAYS) return Nested(m, f, path, present);
    if (rules.required() && !present) {
      Add(path, "required", "value is required");
      return nullptr;
    }
    // Without a value there is nothing for the other rules to look at.
    if (!present && (explicit_presence || rules.ignore() == buf::validate::IGNORE_IF_ZERO_VALUE)) return nullptr;
    // The map test must come first: protobuf represents a map as a repeated field of entry
    // messages, so is_repeated() is true for maps too.
    if (f->is_map()) {
      TARVIX_RETURN_IF_ERROR(MapRules(m, f, rules, path));
    } else if (f->is_repeated()) {
      TARVIX_RETURN_IF_ERROR(RepeatedRules(m, f, rules, path));
    } else {
      TARVIX_RETURN_IF_ERROR(Value1(cel::FieldValue(m, f), f, rules, path));
    }
    TARVIX_RETURN_IF_ERROR(Cel(rules.cel(), cel::FieldValue(m, f), path));
    return Nested(m, f, path, present);
  }

  // A field of a message that an update changes in part. A field it leaves
  // alone is not looked at: the service applies the update under its mask,
  // and what lies outside keeps the value it holds (an immutable field of a
  // message the update carries, which no update can set, among them). One
  // it changes whole is checked as always. A message changed in part keeps
  // its own rules that read only changed fields, and its fields are taken
  // one by one, even when it is absent (then the change resets them). Lists,
  // maps and well-known messages change whole.
  Error ChangedField(const pb::Message& m, const pb::FieldDescriptor* f, const std::string& parent,
                     const mask::Mask& changed) {
    // Three results are possible: null means the field is outside the mask, an empty submask means
    // the whole field changes, and any other submask names the parts that change.
    auto sub = mask::GetSubMask(&changed, std::string(f->name()));
    if (!sub.ok()) return sub.error();
    if (*sub == nullptr) return nullptr;
    // The order of these tests matters: message_type() is null for scalar fields, so the type test
    // has to come before it is used. Maps are covered by is_repeated(), so a mask that names a
    // single key still has the whole map checked.
    if ((*sub)->IsEmpty() || f->is_repeated() || f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE ||
        f->message_type()->well_known_type() != pb::Descriptor::WELLKNOWNTYPE_UNSPECIFIED) {
      return Field(m, f, parent);
    }
    const auto& rules = f->options().GetExtension(buf::validate::field);
    std::string path = Join(parent, std::string(f->name()));
    TARVIX_RETURN_IF_ERROR(CheckKnown(rules, path));
    if (rules.ignore() != buf::validate::IGNORE_ALWAYS) {
      // The expressions of the field see the message as self, so the submask, not the outer mask,
      // is the one that matches the paths they read.
      TARVIX_RETURN_IF_ERROR(Cel(rules.cel(), cel::FieldValue(m, f), path, sub->get()));
    }
    // GetMessage returns the default instance when the field is absent, so there is always a
    // message to walk. Suppose the mask is a.b, a is unset and b is required: b is looked up in
    // the default a and reported at a.b. This descent ends even for recursive types, because every
    // step uses up one level of the mask.
    return Message(m.GetReflection()->GetMessage(m, f), path, sub->get());
  }

  // Rules of the messages that a field holds.
  Error Nested(const pb::Message& m, const pb::FieldDescriptor* f, const std::string& path, bool present) {
    // Being absent stops the descent here, so required fields inside an unset message are not
    // reported.
    if (f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE || !present) return nullptr;
    const pb::Reflection* r = m.GetReflection();
    if (f->is_map()) {
      // Only values can be messages, as protobuf allows scalar map keys only. Entries are read as
      // a repeated field, whose order for a map is not defined, so violations of different keys
      // may come in any order. Keys are quoted and escaped in the path, as in labels["a.b"], which
      // keeps a dot in a key apart from a path separator.
      const pb::FieldDescriptor* vf = f->message_type()->map_value();
      if (vf->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return nullptr;
      for (int i = 0; i < r->FieldSize(m, f); ++i) {
        const pb::Message& entry = r->GetRepeatedMessage(m, f, i);
        std::string key = ValueText(cel::FieldValue(entry, f->message_type()->map_key()));
        TARVIX_RETURN_IF_ERROR(
            Message(entry.GetReflection()->GetMessage(entry, vf), fmt::format("{}[{:?}]", path, key)));
      }
      return nullptr;
    }
    if (f->is_repeated()) {
      for (int i = 0; i < r->FieldSize(m, f); ++i) {
        TARVIX_RETURN_IF_ERROR(Message(r->GetRepeatedMessage(m, f, i), fmt::format("{}[{}]", path, i)));
      }
      return nullptr;
    }
    return Message(r->GetMessage(m, f), path);
  }

  Error MapRules(const pb::Message& m, const pb::FieldDescriptor* f, const buf::validate::FieldRules& rules,
                 const std::string& path) {
    // A type case of 0 means that no typed rule is set. rules.map() then returns a default
    // instance whose has_ methods are all false, so the code below finds nothing to check.
    if (rules.type_case() != buf::validate::FieldRules::kMap && rules.type_case() != 0) return Mismatch(rules, f, path);
    const auto& mr = rules.map();
    TARVIX_RETURN_IF_ERROR(CheckKnown(mr, path));
    const pb::Reflection* r = m.GetReflection();
    uint64_t n = r->FieldSize(m, f);
    if (mr.has_min_pairs() && n < mr.min_pairs()) {
      Add(path, "map.min_pairs", fmt::format("map must be at least {} entries", mr.min_pairs()));
    }
    if (mr.has_max_pairs() && n > mr.max_pairs()) {
      Add(path, "map.max_pairs", fmt::format("map must be at most {} entries", mr.max_pairs()));
    }
    const pb::FieldDescriptor* kf = f->message_type()->map_key();
    const pb::FieldDescriptor* vf = f->message_type()->map_value();
    for (uint64_t i = 0; i < n; ++i) {
      const pb::Message& entry = r->GetRepeatedMessage(m, f, static_cast<int>(i));
      Value key = cel::FieldValue(entry, kf);
      std::string at = fmt::format("{}[{:?}]", path, ValueText(key));
      // Keys and values go through Element, which applies the rules written on the map field. The
      // rules that a message value carries in its own type are left to Nested, so they run once. A
      // key and its value share one path.
      if (mr.has_keys()) TARVIX_RETURN_IF_ERROR(Element(key, kf, mr.keys(), at));
      if (mr.has_values()) TARVIX_RETURN_IF_ERROR(Element(cel::FieldValue(entry, vf), vf, mr.values(), at));
    }
    return nullptr;
  }

  Error RepeatedRules(const pb::Message& m, const pb::FieldDescriptor* f, const buf::validate::FieldRules& rules,
                      const std::string& path) {
    if (rules.type_case() != buf::validate::FieldRules::kRepeated && rules.type_case() != 0) {
      return Mismatch(rules, f, path);
    }
    const auto& rr = rules.repeated();
    TARVIX_RETURN_IF_ERROR(CheckKnown(rr, path));
    const pb::Reflection* r = m.GetReflection();
    int n = r->FieldSize(m, f);
    // The size is an int and the limits are uint64, so the size is cast to compare both as
    // unsigned; FieldSize is never negative.
    if (rr.has_min_items() && static_cast<uint64_t>(n) < rr.min_items()) {
      Add(path, "repeated.min_items", fmt::format("value must contain at least {} item(s)", rr.min_items()));
    }
    if (rr.has_max_items() && static_cast<uint64_t>(n) > rr.max_items()) {
      Add(path, "repeated.max_items", fmt::format("value must contain no more than {} item(s)", rr.max_items()));
    }
    // The items are read once, for both the unique test and the item rules.
    std::vector<Value> items;
    for (int i = 0; i < n; ++i) items.push_back(cel::ElementValue(m, f, i));
    if (rr.unique()) {
      if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
        return errors::New(fmt::format("{}: repeated.unique applies to scalar items only", path));
      }
      bool dup = false;
      // Compares pairs and stops at the first match, so a list gets one violation however many
      // duplicates it has: for 3, 5, 3 the pair (0, 2) matches and the search ends. The cost grows
      // with the square of the length when all items differ.
      for (size_t i = 0; i < items.size() && !dup; ++i) {
        for (size_t j = i + 1; j < items.size() && !dup; ++j) dup = cel::Equal(items[i], items[j]);
      }
      if (dup) Add(path, "repeated.unique", "repeated value must contain unique items");
    }
    if (rr.has_items()) {
      for (int i = 0; i < n; ++i) {
        TARVIX_RETURN_IF_ERROR(Element(items[i], f, rr.items(), fmt::format("{}[{}]", path, i)));
      }
    }
    return nullptr;
  }

  // Rules of one list item, map key or map value.
  Error Element(const Value& v, const pb::FieldDescriptor* f, const buf::validate::FieldRules& rules,
                const std::string& path) {
    // Follows the same steps as Field, with IsZero in place of presence. It does not descend into
    // messages, because Nested walks the items and map values afterwards. For a list, f is the
    // repeated field itself, which has the type of its items.
    TARVIX_RETURN_IF_ERROR(CheckKnown(rules, path));
    if (rules.ignore() == buf::validate::IGNORE_ALWAYS) return nullptr;
    bool zero = IsZero(v);
    if (rules.required() && zero) {
      Add(path, "required", "value is required");
      return nullptr;
    }
    if (zero && rules.ignore() == buf::validate::IGNORE_IF_ZERO_VALUE) return nullptr;
    TARVIX_RETURN_IF_ERROR(Value1(v, f, rules, path));
    return Cel(rules.cel(), v, path);
  }

  // A rule of the wrong kind is a mistake in the schema and not in the value, hence an Error. The
  // type case is usable for the lookup because protobuf numbers oneof cases by their field
  // numbers.
  static Error Mismatch(const buf::validate::FieldRules& rules, const pb::FieldDescriptor* f, const std::string& path) {
    const pb::FieldDescriptor* kind = rules.GetDescriptor()->FindFieldByNumber(rules.type_case());
    return errors::New(fmt::format("{}: rule kind {:?} does not fit field {} of type {}", path,
                                   kind ? std::string(kind->name()) : "?", f->full_name(), f->type_name()));
  }

  // The expected rule kind of a scalar field, as the name of the FieldRules member.
  static std::string KindOf(const pb::FieldDescriptor* f) {
    // The result is compared with the name of the rule member that is set. Other message types
    // give "", which equals no member name, so a typed rule on an ordinary message ends in
    // Mismatch.
    if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE) {
      std::string_view n = f->message_type()->full_name();
      if (n == "google.protobuf.Duration") return "duration";
      if (n == "google.protobuf.Timestamp") return "timestamp";
      if (n == "google.protobuf.Any") return "any";
      return "";
    }
    return std::string(f->type_name());  // "int64", "string", "enum", "sfixed32", ...
  }

  Error Value1(const Value& v, const pb::FieldDescriptor* f, const buf::validate::FieldRules& rules,
               const std::string& path) {
    if (rules.type_case() == 0) return nullptr;
    const pb::FieldDescriptor* member = rules.GetDescriptor()->FindFieldByNumber(rules.type_case());
    std::string kind = KindOf(f);
    // Wrapper messages carry the rules of the value they wrap.
    if (kind.empty() && f->message_type()->well_known_type() >= pb::Descriptor::WELLKNOWNTYPE_DOUBLEVALUE &&
        f->message_type()->well_known_type() <= pb::Descriptor::WELLKNOWNTYPE_BOOLVALUE) {
      kind = f->message_type()->field(0)->type_name();
    }
    // This comparison is what the casts below depend on: once the names agree, v can be read as
    // the type that the rule kind expects.
    if (member->name() != kind) return Mismatch(rules, f, path);
    const pb::Message& kr = rules.GetReflection()->GetMessage(rules, member);
    TARVIX_RETURN_IF_ERROR(CheckKnown(kr, path));
    if (kind == "string") return StringRules(v.As<std::string>(), rules.string(), path);
    if (kind == "bytes") return BytesRules(v.As<cel::Bytes>().data, rules.bytes(), path);
    if (kind == "any") return AnyRules(v, rules.any(), path);
    // Proto3 enums are open and can hold numbers without a name, which is what this looks for. It
    // does not return, so const, in and not_in are still checked in Ordered.
    if (kind == "enum" && rules.enum_().defined_only() &&
        f->enum_type()->FindValueByNumber(static_cast<int>(v.As<int64_t>())) == nullptr) {
      Add(path, "enum.defined_only", "value must be one of the defined enum values");
    }
    return Ordered(v, kr, kind, path);
  }

  // const, bounds, in and not_in of the number, enum, bool, duration and
  // timestamp rules, read through reflection as they share their layout.
  Error Ordered(const Value& v, const pb::Message& kr, const std::string& kind, const std::string& path) {
    const pb::Descriptor* d = kr.GetDescriptor();
    const pb::Reflection* r = kr.GetReflection();
    // Gives nullopt both when the rule kind has no such member and when it is unset. That is why
    // one body serves every kind: bool rules have no bounds, for example, and simply skip them.
    auto get = [&](const char* name) -> std::optional<Value> {
      const pb::FieldDescriptor* f = d->FindFieldByName(name);
      if (f == nullptr || !r->HasField(kr, f)) return std::nullopt;
      return cel::FieldValue(kr, f);
    };
    auto cmp = [&](const Value& a, const Value& b) -> Result<int> { return cel::Compare(a, b); };
    if (auto c = get("const"); c && !cel::Equal(v, *c)) {
      Add(path, kind + ".const", fmt::format("value must equal {}", ValueText(*c)));
    }
    std::optional<Value> lo = get("gt"), lo_eq = get("gte"), hi = get("lt"), hi_eq = get("lte");
    // Must be worked out before the merge below, after which lo and hi no longer tell which member
    // they came from.
    bool lo_inclusive = !lo && lo_eq;
    bool hi_inclusive = !hi && hi_eq;
    if (!lo) lo = lo_eq;
    if (!hi) hi = hi_eq;
    if (lo || hi) {
      bool above = true, below = true;
      if (lo) {
        auto c = cmp(v, *lo);
        if (!c.ok()) return errors::Wrap(c.error(), path);
        above = lo_inclusive ? *c >= 0 : *c > 0;
      }
      if (hi) {
        auto c = cmp(v, *hi);
        if (!c.ok()) return errors::Wrap(c.error(), path);
        below = hi_inclusive ? *c <= 0 : *c < 0;
      }
      std::string lo_id = lo_inclusive ? "gte" : "gt", hi_id = hi_inclusive ? "lte" : "lt";
      std::string lo_text = lo_inclusive ? "greater than or equal to" : "greater than";
      std::string hi_text = hi_inclusive ? "less than or equal to" : "less than";
      if (lo && hi) {
        auto order = cmp(*hi, *lo);
        if (!order.ok()) return errors::Wrap(order.error(), path);
        // An upper bound below the lower one turns the range inside out. With gt 10 and lt 5, the
        // value 7 is neither above 10 nor below 5 and fails as "gt_lt_exclusive", while 3 and 12
        // pass. With gt 5 and lt 10, both sides must hold, so 7 passes and 3 fails. Equal bounds
        // count as a normal range.
        bool exclusive = *order < 0;  // a range outside [hi, lo]
        bool ok = exclusive ? (above || below) : (above && below);
        if (!ok) {
          Add(path, fmt::format("{}.{}_{}{}", kind, lo_id, hi_id, exclusive ? "_exclusive" : ""),
              fmt::format("value must be {} {} {} {} {}", lo_text, ValueText(*lo), exclusive ? "or" : "and",
                          hi_text, ValueText(*hi)));
        }
      } else if (lo && !above) {
        Add(path, kind + "." + lo_id, fmt::format("value must be {} {}", lo_text, ValueText(*lo)));
      } else if (hi && !below) {
        Add(path, kind + "." + hi_id, fmt::format("value must be {} {}", hi_text, ValueText(*hi)));
      }
    }
    TARVIX_RETURN_IF_ERROR(InList(v, kr, kind, path));
    if (auto fin = get("finite"); fin && fin->template As<bool>() && v.Is<double>() && !std::isfinite(v.As<double>())) {
      Add(path, kind + ".finite", "value must be finite");
    }
    if (kind == "timestamp") return TimeRules(v.As<cel::Timestamp>(), kr, path);
    return nullptr;
  }

  Error InList(const Value& v, const pb::Message& kr, const std::string& kind, const std::string& path) {
    // Empty lists are skipped, as an "in" with no entries would otherwise reject every value. For
    // "in" [a, b] and the value c, found is false where true is wanted, so it is reported; for
    // "not_in" the wanted answer is reversed. The loop goes on after a match because the message
    // lists every entry.
    for (const char* name : {"in", "not_in"}) {
      const pb::FieldDescriptor* f = kr.GetDescriptor()->FindFieldByName(name);
      if (f == nullptr || kr.GetReflection()->FieldSize(kr, f) == 0) continue;
      Value list = cel::FieldValue(kr, f);
      bool found = false;
      std::vector<std::string> texts;
      for (const Value& x : *list.As<std::shared_ptr<const cel::List>>()) {
        found = found || cel::Equal(v, x);
        texts.push_back(ValueText(x));
      }
      bool is_in = std::string_view(name) == "in";
      if (found != is_in) {
        Add(path, kind + "." + name,
            fmt::format("value must {}be in list [{}]", is_in ? "" : "not ", fmt::join(texts, ", ")));
      }
    }
    return nullptr;
  }

  Error TimeRules(const cel::Timestamp& t, const pb::Message& kr, const std::string& path) {
    // The cast holds because Ordered calls this only for the kind "timestamp", where kr is the
    // timestamp member of the rules.
    const auto& tr = static_cast<const buf::validate::TimestampRules&>(kr);
    // The clock is read once, so the three tests below agree on what "now" is.
    auto now = std::chrono::system_clock::now().time_since_epoch();
    int64_t now_s = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    if (tr.lt_now() && t.seconds >= now_s) Add(path, "timestamp.lt_now", "value must be less than now");
    if (tr.gt_now() && t.seconds <= now_s) Add(path, "timestamp.gt_now", "value must be greater than now");
    if (tr.has_within()) {
      // Subtracts the smaller from the larger, so the distance counts both into the past and into
      // the future. The limit itself is allowed: with within 60s and now at 1000, 940 gives 60 and
      // passes, 939 gives 61 and fails.
      int64_t diff = t.seconds > now_s ? t.seconds - now_s : now_s - t.seconds;
      if (diff > tr.within().seconds()) {
        Add(path, "timestamp.within", fmt::format("value must be within {} of now",
                                                  ValueText(cel::MessageValue(tr.within()))));
      }
    }
    return nullptr;
  }

  Error StringRules(const std::string& s, const buf::validate::StringRules& sr, const std::string& path) {
    size_t chars = 0;
    // Counts UTF-8 code points by skipping continuation bytes, which have the form 10xxxxxx. "é"
    // is the bytes C3 A9: C3 is counted and A9 is not, so it has 1 character for len but 2 bytes
    // for len_bytes.
    for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
    if (sr.has_const_() && s != sr.const_()) Add(path, "string.const", fmt::format("value must equal `{}`", sr.const_()));
    if (sr.has_len() && chars != sr.len()) Add(path, "string.len", fmt::format("value length must be {} characters", sr.len()));
    if (sr.has_min_len() && chars < sr.min_len()) {
      Add(path, "string.min_len", fmt::format("value length must be at least {} characters", sr.min_len()));
    }
    if (sr.has_max_len() && chars > sr.max_len()) {
      Add(path, "string.max_len", fmt::format("value length must be at most {} characters", sr.max_len()));
    }
    if (sr.has_len_bytes() && s.size() != sr.len_bytes()) {
      Add(path, "string.len_bytes", fmt::format("value length must be {} bytes", sr.len_bytes()));
    }
    if (sr.has_min_bytes() && s.size() < sr.min_bytes()) {
      Add(path, "string.min_bytes", fmt::format("value length must be at least {} bytes", sr.min_bytes()));
    }
    if (sr.has_max_bytes() && s.size() > sr.max_bytes()) {
      Add(path, "string.max_bytes", fmt::format("value length must be at most {} bytes", sr.max_bytes()));
    }
    if (sr.has_pattern()) {
      RE2::Options opts;
      opts.set_log_errors(false);
      // The pattern is compiled on each call. PartialMatch accepts a match anywhere in the string,
      // so a pattern has to carry its own ^ and $ to cover the whole value. RE2's own logging is
      // off since a bad pattern is returned as an error.
      RE2 re(sr.pattern(), opts);
      if (!re.ok()) return errors::New(fmt::format("{}: invalid pattern {:?}: {}", path, sr.pattern(), re.error()));
      if (!RE2::PartialMatch(s, re)) {
        Add(path, "string.pattern", fmt::format("value does not match regex pattern `{}`", sr.pattern()));
      }
    }
    if (sr.has_prefix() && !s.starts_with(sr.prefix())) {
      Add(path, "string.prefix", fmt::format("value does not have prefix `{}`", sr.prefix()));
    }
    if (sr.has_suffix() && !s.ends_with(sr.suffix())) {
      Add(path, "string.suffix", fmt::format("value does not have suffix `{}`", sr.suffix()));
    }
    if (sr.has_contains() && s.find(sr.contains()) == std::string::npos) {
      Add(path, "string.contains", fmt::format("value does not contain substring `{}`", sr.contains()));
    }
    if (sr.has_not_contains() && s.find(sr.not_contains()) != std::string::npos) {
      Add(path, "string.not_contains", fmt::format("value contains substring `{}`", sr.not_contains()));
    }
    TARVIX_RETURN_IF_ERROR(InList(Value(s), sr, "string", path));
    return WellKnownString(s, sr, path);
  }

  Error WellKnownString(const std::string& s, const buf::validate::StringRules& sr, const std::string& path) {
    using SR = buf::validate::StringRules;
    // One row per format: the end of the rule id, the wording for the message, and the check. The
    // lambdas capture nothing, so they convert to plain function pointers, and they fix the extra
    // arguments, such as the IP version, that the check functions take.
    struct Form {
      const char* id;
      const char* what;
      bool (*check)(std::string_view);
    };
    // Keyed by the field number of the rule. Every member listed here must be a bool field,
    // because the lookup below reads it with GetBool. A rule that is missing from the table ends
    // in an "unsupported string rule" error, so a new format needs a row here.
    static const std::map<int, Form> kForms = {
        {SR::kEmail, {"email", "email address", [](std::string_view x) { return cel::IsEmail(x); }}},
        {SR::kHostname, {"hostname", "hostname", [](std::string_view x) { return cel::IsHostname(x); }}},
        {SR::kIp, {"ip", "IP address", [](std::string_view x) { return cel::IsIp(x); }}},
        {SR::kIpv4, {"ipv4", "IPv4 address", [](std::string_view x) { return cel::IsIp(x, 4); }}},
        {SR::kIpv6, {"ipv6", "IPv6 address", [](std::string_view x) { return cel::IsIp(x, 6); }}},
        {SR::kUri, {"uri", "URI", [](std::string_view x) { return cel::IsUri(x); }}},
        {SR::kUriRef, {"uri_ref", "URI Reference", [](std::string_view x) { return cel::IsUriRef(x); }}},
        {SR::kAddress,
         {"address", "hostname, or ip address",
          [](std::string_view x) { return cel::IsHostname(x) || cel::IsIp(x); }}},
        {SR::kUuid, {"uuid", "UUID", [](std::string_view x) { return cel::IsUuid(x); }}},
        {SR::kTuuid, {"tuuid", "trimmed UUID", [](std::string_view x) { return cel::IsTrimmedUuid(x); }}},
        {SR::kIpWithPrefixlen,
         {"ip_with_prefixlen", "IP prefix", [](std::string_view x) { return cel::IsIpWithPrefixLen(x); }}},
        {SR::kIpv4WithPrefixlen,
         {"ipv4_with_prefixlen", "IPv4 address with prefix length",
          [](std::string_view x) { return cel::IsIpWithPrefixLen(x, 4); }}},
        {SR::kIpv6WithPrefixlen,
         {"ipv6_with_prefixlen", "IPv6 address with prefix length",
          [](std::string_view x) { return cel::IsIpWithPrefixLen(x, 6); }}},
        {SR::kIpPrefix, {"ip_prefix", "IP prefix", [](std::string_view x) { return cel::IsIpPrefix(x, 0, true); }}},
        {SR::kIpv4Prefix,
         {"ipv4_prefix", "IPv4 prefix", [](std::string_view x) { return cel::IsIpPrefix(x, 4, true); }}},
        {SR::kIpv6Prefix,
         {"ipv6_prefix", "IPv6 prefix", [](std::string_view x) { return cel::IsIpPrefix(x, 6, true); }}},
        {SR::kHostAndPort,
         {"host_and_port", "host and port pair", [](std::string_view x) { return cel::IsHostAndPort(x, true); }}},
    };
    if (sr.well_known_case() == SR::WELL_KNOWN_NOT_SET) return nullptr;
    // Handled apart because this member is an enum, not a bool, and has no row in the table. The
    // strict patterns apply unless strict is explicitly set to false; the loose one refuses only
    // NUL, LF and CR. An empty header value passes, while an empty name gets an id of its own.
    if (sr.well_known_case() == SR::kWellKnownRegex) {
      static const RE2 kName("^:?[0-9a-zA-Z!#$%&\\'*+-.^_|~\\x60]+$");
      static const RE2 kValue("^[^\\x00-\\x08\\x0A-\\x1F\\x7F]*$");
      static const RE2 kLoose("^[^\\x00\\x0A\\x0D]*$");
      bool strict = !sr.has_strict() || sr.strict();
      if (sr.well_known_regex() == buf::validate::KNOWN_REGEX_HTTP_HEADER_NAME) {
        if (s.empty()) Add(path, "string.well_known_regex.header_name_empty", "value is empty, which is not a valid HTTP header name");
        else if (!RE2::FullMatch(s, strict ? kName : kLoose)) {
          Add(path, "string.well_known_regex.header_name", "value must be a valid HTTP header name");
        }
      } else if (sr.well_known_regex() == buf::validate::KNOWN_REGEX_HTTP_HEADER_VALUE) {
        if (!RE2::FullMatch(s, strict ? kValue : kLoose)) {
          Add(path, "string.well_known_regex.header_value", "value must be a valid HTTP header value");
        }
      }
      return nullptr;
    }
    auto it = kForms.find(sr.well_known_case());
    if (it == kForms.end()) return errors::New(fmt::format("{}: unsupported string rule", path));
    const Form& form = it->second;
    // A member can be set to false, which selects the case in the oneof but asks for no check.
    bool on = sr.GetReflection()->GetBool(sr, sr.GetDescriptor()->FindFieldByNumber(sr.well_known_case()));
    if (!on) return nullptr;
    if (s.empty()) {
      Add(path, fmt::format("string.{}_empty", form.id), fmt::format("value is empty, which is not a valid {}", form.what));
    } else if (!form.check(s)) {
      Add(path, fmt::format("string.{}", form.id), fmt::format("value must be a valid {}", form.what));
    }
    return nullptr;
  }

  Error BytesRules(const std::string& s, const buf::validate::BytesRules& br, const std::string& path) {
    if (br.has_const_() && s != br.const_()) Add(path, "bytes.const", "value must equal the given bytes");
    if (br.has_len() && s.size() != br.len()) Add(path, "bytes.len", fmt::format("value length must be {} bytes", br.len()));
    if (br.has_min_len() && s.size() < br.min_len()) {
      Add(path, "bytes.min_len", fmt::format("value length must be at least {} bytes", br.min_len()));
    }
    if (br.has_max_len() && s.size() > br.max_len()) {
      Add(path, "bytes.max_len", fmt::format("value must be at most {} bytes", br.max_len()));
    }
    if (br.has_pattern()) {
      RE2::Options opts;
      opts.set_log_errors(false);
      RE2 re(br.pattern(), opts);
      if (!re.ok()) return errors::New(fmt::format("{}: invalid pattern {:?}: {}", path, br.pattern(), re.error()));
      if (!RE2::PartialMatch(s, re)) {
        Add(path, "bytes.pattern", fmt::format("value must match regex pattern `{}`", br.pattern()));
      }
    }
    if (br.has_prefix() && !s.starts_with(br.prefix())) Add(path, "bytes.prefix", "value does not have the given prefix");
    if (br.has_suffix() && !s.ends_with(br.suffix())) Add(path, "bytes.suffix", "value does not have the given suffix");
    if (br.has_contains() && s.find(br.contains()) == std::string::npos) {
      Add(path, "bytes.contains", "value does not contain the given bytes");
    }
    // The "in" test needs the size check, since an empty list would reject everything. "not_in"
    // does not: searching an empty list returns its end, which reads as not found.
    if (br.in_size() > 0 && std::find(br.in().begin(), br.in().end(), s) == br.in().end()) {
      Add(path, "bytes.in", "value must be in the given list");
    }
    if (std::find(br.not_in().begin(), br.not_in().end(), s) != br.not_in().end()) {
      Add(path, "bytes.not_in", "value must not be in the given list");
    }
    using BR = buf::validate::BytesRules;
    // Addresses in bytes are judged by length alone: 4 for IPv4, 16 for IPv6, either for "ip". As
    // in the string formats, a member set to false checks nothing.
    if ((br.well_known_case() == BR::kIp && br.ip() && s.size() != 4 && s.size() != 16) ||
        (br.well_known_case() == BR::kIpv4 && br.ipv4() && s.size() != 4) ||
        (br.well_known_case() == BR::kIpv6 && br.ipv6() && s.size() != 16)) {
      const char* id = br.well_known_case() == BR::kIp ? "ip" : (br.well_known_case() == BR::kIpv4 ? "ipv4" : "ipv6");
      const char* what = br.well_known_case() == BR::kIp ? "IP" : (br.well_known_case() == BR::kIpv4 ? "IPv4" : "IPv6");
      Add(path, fmt::format("bytes.{}", id), fmt::format("value must be a valid {} address", what));
    }
    return nullptr;
  }

  Error AnyRules(const Value& v, const buf::validate::AnyRules& ar, const std::string& path) {
    const pb::Message& any = *v.As<cel::MessageRef>().message;
    // Field 1 of google.protobuf.Any is type_url. It is compared as a whole string, prefix
    // included, and the packed message is not unpacked.
    std::string url = any.GetReflection()->GetString(any, any.GetDescriptor()->FindFieldByNumber(1));
    if (ar.in_size() > 0 && std::find(ar.in().begin(), ar.in().end(), url) == ar.in().end()) {
      Add(path, "any.in", "type URL must be in the allow list");
    }
    if (std::find(ar.not_in().begin(), ar.not_in().end(), url) != ar.not_in().end()) {
      Add(path, "any.not_in", "type URL must not be in the block list");
    }
    return nullptr;
  }
};

}  // namespace

// One line per violation, without a newline at the end, such as "a.b: value is required
// [required]". The path is left out for rules of the root message, and the id when a rule has
// none.
std::string ValidationError::Message() const {
  std::string out;
  for (const Violation& v : violations_) {
    if (!out.empty()) out += '\n';
    if (!v.field_path.empty()) out += v.field_path + ": ";
    out += v.message.empty() ? std::string("rule failed") : v.message;
    if (!v.rule_id.empty()) out += " [" + v.rule_id + "]";
  }
  return out;
}

namespace {

// Null means that the message passed. Otherwise the violations are moved into the error, and the
// walker must not be used again.
Error violationsOf(Walker& w) {
  if (w.violations.empty()) return nullptr;
  return Error(std::make_shared<ValidationError>(std::move(w.violations)));
}

}  // namespace

// Checks all of m. The empty path stands for the root, so the paths of its fields start with their
// own names.
Error Validate(const pb::Message& m) {
  Walker w;
  TARVIX_RETURN_IF_ERROR(w.Message(m, ""));
  return violationsOf(w);
}

// Checks an update request, whose mask must be relative to the request itself. An error in a rule
// comes back before any violations are considered, as in Validate.
Error ValidateChanges(const pb::Message& m, const mask::Mask& changed) {
  Walker w;
  // As a whole mask an empty one would name everything; here it is nothing.
  TARVIX_RETURN_IF_ERROR(w.UpdateRequest(m, changed.IsEmpty() ? nullptr : &changed));
  return violationsOf(w);
}

}  // namespace tarvix::validation
