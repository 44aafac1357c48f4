/*
 * Asks a user for the fields of a protobuf request, using its descriptor and reflection, then
 * previews the result. InteractiveInput runs in rounds: metadata in one pass, spec in a required
 * and an optional pass, then the other top-level fields; choosing to correct starts a new round on
 * the same request. The walker recurses from populateFields through populateField into messages,
 * lists and maps. The bool these return says whether something was set, and callers holding a
 * working copy use it to decide whether to write that copy back.
 */
#include "cli/interactive/fieldentry/entry.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include "base/term/color.h"
#include "base/text/quote.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/fieldentry/values.h"
#include "cli/output/filters/filters.h"
#include "sdk/proto/redact/sanitize.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::interactive {

namespace {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;
using Path = std::vector<std::string>;
// Says "skip this field" for one pass over a message.
using PassFilter = bool (*)(const pb::Message&, const FD*);

// Filter for the first spec pass: only effectively required fields get through, so the user meets
// those before the optional ones.
bool skipNonRequired(const pb::Message&, const FD* f) { return !isEffectivelyRequired(f); }
// Filter for the optional pass: a required field is dropped once it has a value, so one left unset
// in the first pass is asked again.
bool skipFilledRequired(const pb::Message& m, const FD* f) {
  return isEffectivelyRequired(f) && isFieldPopulated(m, f);
}
bool skipNone(const pb::Message&, const FD*) { return false; }

bool meaningfulEmpty(const FD* f) { return filters::hasBehavior(f, tarvix::MEANINGFUL_EMPTY_VALUE); }

bool isWellKnownMessage(const FD* f) {
  return f->cpp_type() == FD::CPPTYPE_MESSAGE && filters::IsWellKnown(f->message_type());
}

Path extend(const Path& p, std::string element) {
  Path out = p;
  out.push_back(std::move(element));
  return out;
}

std::vector<const FD*> allFields(const pb::Descriptor* d) {
  std::vector<const FD*> out;
  for (int i = 0; i < d->field_count(); ++i) out.push_back(d->field(i));
  return out;
}

Error internal(const Error& err) { return clierrors::NewInternalError(err); }

// A failed read at a yes/no question counts as no.
bool ask(EntryPrompts& p, std::string_view question, bool defaultYes) {
  auto yes = p.Confirm(question, defaultYes);
  return yes.ok() && *yes;
}

class Walker {
 public:
  Walker(EntryPrompts& p, const EntryOptions& o) : p_(p), o_(o) {}

  Result<bool> populateMessageFields(pb::Message& m, PassFilter filter, const Path& path) {
    return populateFields(m, filter, path, allFields(m.GetDescriptor()));
  }

  Result<bool> populateFields(pb::Message& m, PassFilter filter, const Path& path, const std::vector<const FD*>& fields) {
    std::set<const pb::OneofDescriptor*> handled;
    bool anySet = false;
    for (const FD* f : fields) {
      if (mustBeSkipped(f) || filter(m, f)) continue;
      if (const pb::OneofDescriptor* o = f->containing_oneof()) {
        // The first member reached asks for the whole group and later members are passed over.
        // With subnet_id and public_address in network, subnet_id brings up the choice and
        // public_address adds no second one.
        if (!handled.insert(o).second) continue;
        // A proto3 optional field sits in a synthetic oneof of its own; with one member there is
        // nothing to choose, so it is asked as a plain field.
        if (o->field_count() >= 2) {
          std::vector<std::string> options;
          for (int i = 0; i < o->field_count(); ++i) options.push_back(labelFromField(path, o->field(i)));
          bool required = filters::IsOneofRequired(o);
          if (!required) options.push_back("do not set any");
          std::string label = flagName(extend(path, std::string(o->name())));
          if (required) label += " (required)";
          auto chosen = p_.Select(fmt::format("Select one of ({})", label), options);
          if (!chosen) return internal(chosen.error());
          // The extra option comes after the members, so its index equals the member count: 2 for
          // a group of two. Taking it writes nothing, and a member set before stays.
          if (*chosen >= o->field_count()) continue;
          f = o->field(*chosen);
        }
      }
      auto set = populateField(m, f, filter, path);
      if (!set) return set.error();
      anySet = anySet || *set;
    }
    return anySet;
  }

 private:
  Result<bool> populateField(pb::Message& m, const FD* f, PassFilter filter, const Path& path) {
    if (f->cpp_type() == FD::CPPTYPE_MESSAGE && !isWellKnownMessage(f) && !f->is_map()) {
      return f->is_repeated() ? populateList(m, f, path) : populateMessage(m, f, filter, path);
    }
    if (f->is_map()) {
      const FD* value = f->message_type()->map_value();
      if (value->cpp_type() == FD::CPPTYPE_MESSAGE && !isWellKnownMessage(value)) return populateMap(m, f, path);
    }
    std::string label = labelFromField(path, f);
    const pb::Reflection* r = m.GetReflection();
    if (f->cpp_type() == FD::CPPTYPE_ENUM && !f->is_map()) {
      const pb::EnumDescriptor* e = f->enum_type();
      std::vector<const pb::EnumValueDescriptor*> values;
      for (int i = 0; i < e->value_count(); ++i) {
        // The zero value counts as unset below, so choosing it would leave a required enum empty;
        // it is not offered for one.
        if (e->value(i)->number() == 0 && isEffectivelyRequired(f)) continue;
        values.push_back(e->value(i));
      }
      std::vector<std::string> names;
      for (const auto* v : values) names.push_back(std::string(v->name()));
      auto chosen = p_.Select(label, names);
      if (!chosen) return internal(chosen.error());
      const auto* v = values[static_cast<size_t>(*chosen)];
      if (v->number() == 0) return false;
      r->SetEnum(&m, f, v);
      return true;
    }
    std::string answer;
    if (f->cpp_type() == FD::CPPTYPE_BOOL && !f->is_map()) {
      std::string current = valueText(m, f);
      if (current.empty()) current = "false";
      // The current value goes first so that Enter keeps it: true gives true, false and an unset
      // field gives false, true.
      std::vector<std::string> options = {current, current == "true" ? "false" : "true"};
      auto chosen = p_.Select(label, options);
      if (!chosen) return internal(chosen.error());
      answer = options[static_cast<size_t>(*chosen)];
    } else {
      if (o_.flagUsage) {
        // The label starts with the flag name, which holds no space, so the text before the first
        // space is the lookup key: "name (string)" gives name.
        std::string usage = o_.flagUsage(label.substr(0, label.find(' ')));
        if (!usage.empty()) p_.Print(usage + "\n");
      }
      auto got = p_.InputField(label, valueText(m, f), f);
      if (!got) return internal(got.error());
      answer = *got;
    }
    if (answer.empty()) {
      // An optional string tells an empty text from an absent one, so an empty answer stores a
      // present empty value. For other fields it means no answer, and the stored value stays.
      if (f->cpp_type() == FD::CPPTYPE_STRING && f->has_optional_keyword()) {
        r->SetString(&m, f, "");
        return true;
      }
      return false;
    }
    TARVIX_RETURN_IF_ERROR(parseToValue(f, answer, m));
    return true;
  }

  Result<bool> populateMessage(pb::Message& m, const FD* f, PassFilter filter, const Path& path) {
    const pb::Reflection* r = m.GetReflection();
    bool had = r->HasField(m, f);
    // Edits a detached copy: taking the mutable submessage up front would make the field present
    // even when nothing gets set.
    std::unique_ptr<pb::Message> working(r->GetMessage(m, f).New());
    if (had) working->CopyFrom(r->GetMessage(m, f));
    std::string name = flagName(extend(path, std::string(f->name())));
    // A required section is entered without a question. One whose empty value has a meaning is
    // asked about even if required, since absent and empty then differ.
    bool entered = (isEffectivelyRequired(f) && !meaningfulEmpty(f)) ||
                   ask(p_, fmt::format("Do you want to populate the {} message ?", name), true);
    bool set = false;
    bool cleared = false;
    if (entered) {
      // A member just picked from a oneof is asked in full; the filter of the running pass could
      // otherwise hide some of its fields.
      auto got = populateMessageFields(*working, f->containing_oneof() ? skipNone : filter,
                                       extend(path, std::string(f->name())));
      if (!got) return got.error();
      set = *got;
    } else if (meaningfulEmpty(f) && had) {
      cleared = ask(p_, fmt::format("Do you want to clear the {} message ?", name), false);
    }
    // Entering a section whose empty value has a meaning is enough to store it, even with no field
    // set inside.
    if (set || (meaningfulEmpty(f) && entered)) {
      r->MutableMessage(&m, f)->CopyFrom(*working);
      return true;
    }
    if (cleared) r->ClearField(&m, f);
    return false;
  }

  Result<bool> populateList(pb::Message& m, const FD* f, const Path& path) {
    const pb::Reflection* r = m.GetReflection();
    std::string name = flagName(extend(path, std::string(f->name())));
    bool entered = (isEffectivelyRequired(f) && !meaningfulEmpty(f)) ||
                   ask(p_, fmt::format("Do you want to populate the {} message ?", name), true);
    if (!entered) return false;
    bool anySet = false;
    // Existing elements come first, then new ones. With two stored, j of 0 and 1 offer changes; at
    // 2 it equals the size and the add question follows. An added element raises both j and the
    // size, so the walk stays in the adding branch.
    for (int j = 0;;) {
      Path elementPath = extend(extend(path, std::string(f->name())), std::to_string(j));
      if (j < r->FieldSize(m, f)) {
        if (ask(p_, fmt::format("Change values for the {} element of the {} list", j, name), true)) {
          auto got = populateMessageFields(*r->MutableRepeatedMessage(&m, f, j), skipNone, elementPath);
          if (!got) return got.error();
          anySet = true;
        }
        ++j;
        continue;
      }
      // With no elements yet, entering the list already stands for wanting the first one, so no
      // question comes before it.
      if (j > 0 && !ask(p_, fmt::format("Add another entry to the {} list?", name), true)) break;
      // NewMessage hands over ownership. The element stays outside the list until something is set
      // in it, so an entry of empty answers ends the list without leaving a blank element.
      std::unique_ptr<pb::Message> element(r->GetMutableRepeatedFieldRef<pb::Message>(&m, f).NewMessage());
      auto got = populateMessageFields(*element, skipNone, elementPath);
      if (!got) return got.error();
      if (!*got) break;
      r->AddMessage(&m, f)->CopyFrom(*element);
      anySet = true;
      ++j;
    }
    return anySet;
  }

  Result<bool> populateMap(pb::Message& m, const FD* f, const Path& path) {
    if (!ask(p_, fmt::format("Do you want to populate the {} map ?", text::Quote(f->name())), true)) return false;
    const pb::Reflection* r = m.GetReflection();
    const pb::Descriptor* ed = f->message_type();
    std::string label = labelFromField(path, f);
    bool anySet = false;
    for (;;) {
      // Keys in byte order of their texts, with the entry index of each.
      std::vector<std::pair<std::string, int>> keys;
      for (int i = 0; i < r->FieldSize(m, f); ++i) {
        keys.emplace_back(valueText(r->GetRepeatedMessage(m, f, i), ed->map_key()), i);
      }
      std::sort(keys.begin(), keys.end());
      std::vector<std::string> actions = {"End editing", "Add new key-value pair"};
      // With no entries these two actions are absent, so the key choice below has at least one
      // option.
      if (!keys.empty()) {
        actions.push_back("Update existing key-value pair");
        actions.push_back("Delete existing key-value pair");
      }
      auto action = p_.Select(fmt::format("Choose an action for the {} map", label), actions);
      if (!action) return action.error();
      if (*action == 0) break;
      int index = -1;
      std::string keyText;
      if (*action == 1) {
        auto key = p_.InputField("key", "", ed->map_key());
        if (!key) return key.error();
        // The typed key is parsed into a scratch entry and read back, so it is compared in the
        // same text form as the stored keys.
        std::unique_ptr<pb::Message> probe(r->GetMutableRepeatedFieldRef<pb::Message>(&m, f).NewMessage());
        TARVIX_RETURN_IF_ERROR(parseToValue(ed->map_key(), *key, *probe));
        keyText = valueText(*probe, ed->map_key());
        // Adding a key that is present turns into an update of its entry instead of a second entry
        // with that key.
        for (const auto& [k, i] : keys)
          if (k == keyText) index = i;
        if (index < 0) {
          r->AddMessage(&m, f)->CopyFrom(*probe);
          index = r->FieldSize(m, f) - 1;
        }
      } else {
        std::vector<std::string> texts;
        for (const auto& k : keys) texts.push_back(k.first);
        auto chosen = p_.Select("Choose the key", texts);
        if (!chosen) return chosen.error();
        keyText = keys[static_cast<size_t>(*chosen)].first;
        index = keys[static_cast<size_t>(*chosen)].second;
        if (*action == 3) {
          // Reflection removes only the last element, so the entry is swapped there first.
          // Deleting index 0 of a, b, c leaves c, b, and the next round looks the indices up
          // again.
          int last = r->FieldSize(m, f) - 1;
          if (index != last) r->SwapElements(&m, f, index, last);
          r->RemoveLast(&m, f);
          continue;
        }
      }
      pb::Message* entry = r->MutableRepeatedMessage(&m, f, index);
      const FD* valueField = ed->map_value();
      pb::Message* value = entry->GetReflection()->MutableMessage(entry, valueField);
      auto got = populateMessageFields(*value, skipNone, extend(extend(path, std::string(f->name())), keyText));
      if (!got) return got.error();
      anySet = true;
    }
    return anySet;
  }

  EntryPrompts& p_;
  const EntryOptions& o_;
};

const FD* getMessageFieldByName(const pb::Descriptor* d, std::string_view name) {
  for (int i = 0; i < d->field_count(); ++i) {
    const FD* f = d->field(i);
    if (f->name() == name && f->cpp_type() == FD::CPPTYPE_MESSAGE && !f->is_repeated()) return f;
  }
  return nullptr;
}

// Walks the top-level message field; it is set when something was set in
// it, and otherwise stays as it was (absent when it was absent).
Error processTopField(Walker& w, pb::Message& request, const FD* f, const std::vector<PassFilter>& passes,
                      const std::function<bool()>& beforeSecondPass) {
  const pb::Reflection* r = request.GetReflection();
  // One copy serves all passes, so the optional pass sees what the required pass filled. An error
  // returns before the copy is written back and leaves this field of the request unchanged.
  std::unique_ptr<pb::Message> working(r->GetMessage(request, f).New());
  if (r->HasField(request, f)) working->CopyFrom(r->GetMessage(request, f));
  bool set = false;
  for (size_t i = 0; i < passes.size(); ++i) {
    // Asked only between passes. A no ends the walk but keeps what the earlier pass set.
    if (i > 0 && !beforeSecondPass()) break;
    auto got = w.populateMessageFields(*working, passes[i], {});
    if (!got) return got.error();
    set = set || *got;
  }
  if (set) r->MutableMessage(&request, f)->CopyFrom(*working);
  return Error();
}

}  // namespace

// Builds the name in one scan. pendingBreak holds back a dash until another letter or digit
// arrives, so leading, trailing and doubled separators leave no extra dash: __a..b__ gives a-b.
std::string toKebab(std::string_view s) {
  std::string out;
  bool pendingBreak = false;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c)) {
      pendingBreak = !out.empty();
      continue;
    }
    if (std::isupper(c) && !out.empty() && i > 0) {
      unsigned char prev = static_cast<unsigned char>(s[i - 1]);
      bool nextLower = i + 1 < s.size() && std::islower(static_cast<unsigned char>(s[i + 1]));
      // A capital starts a word after a small letter, or as the last capital of a run before a
      // small letter: HTTPServer breaks before S. After a digit it starts none, so Ipv4Address
      // gives ipv4address.
      if (std::islower(prev) || (std::isupper(prev) && nextLower)) pendingBreak = true;
    }
    if (pendingBreak && !out.empty() && out.back() != '-') out += '-';
    pendingBreak = false;
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

std::string flagName(const Path& path) {
  std::string joined;
  for (const auto& e : path) {
    // Dropped wherever they occur in the path. The path spec, extra_disks, 0, name joins to
    // extra_disks-0-name, and the kebab step turns that into extra-disks-0-name.
    if (e == "metadata" || e == "spec") continue;
    if (!joined.empty()) joined += "-";
    joined += e;
  }
  return toKebab(joined);
}

std::string labelFromField(const Path& path, const FD* f) {
  std::vector<std::string> tags;
  if (isEffectivelyRequired(f)) tags.push_back("(required)");
  if (f->has_optional_keyword()) tags.push_back("(optional)");
  if (meaningfulEmpty(f)) tags.push_back("(meaningful_empty)");
  if (f->is_map()) {
    tags.push_back("(map)");
    std::string k = kindName(f->message_type()->map_key());
    std::string v = kindName(f->message_type()->map_value());
    tags.push_back(fmt::format("{0}={1}[,{0}={1}]", k, v));
  } else if (f->is_repeated()) {
    tags.push_back("(list)");
    tags.push_back(fmt::format("{0}[,{0}]", kindName(f)));
  } else {
    std::string type = kindName(f);
    if (f->cpp_type() == FD::CPPTYPE_MESSAGE && !isWellKnownMessage(f) && meaningfulEmpty(f)) type = "bool";
    tags.push_back("(" + type + ")");
    if (type == "timestamp") tags.push_back("2006-01-02T15:04:05Z07:00");
    if (type == "duration") tags.push_back("2m30s");
  }
  std::string label = flagName(extend(path, std::string(f->name())));
  for (const auto& t : tags) label += " " + t;
  // An empty flag name, as for the top-level spec field, leaves the label starting with a space,
  // which is cut here.
  size_t b = label.find_first_not_of(' ');
  return b == std::string::npos ? "" : label.substr(b);
}

bool mustBeSkipped(const FD* f) {
  if (filters::IsFieldDeprecated(f) && !isEffectivelyRequired(f)) return true;
  if (filters::IsOutputOnly(f) || filters::hasBehavior(f, tarvix::IDENTIFIER)) return true;
  if (f->is_repeated() && !f->is_map() && f->cpp_type() == FD::CPPTYPE_ENUM) return true;
  return f->name() == "resource_version";
}

bool isFieldPopulated(const pb::Message& msg, const FD* f) {
  if (f->is_repeated()) return msg.GetReflection()->FieldSize(msg, f) > 0;
  // A proto3 scalar without the optional keyword reads as absent at its default, so an int64 of 0
  // counts as unpopulated.
  return msg.GetReflection()->HasField(msg, f);
}

Error InteractiveInput(EntryPrompts& prompts, pb::Message& request, const EntryOptions& options) {
  const pb::Descriptor* d = request.GetDescriptor();
  for (;;) {
    Walker w(prompts, options);
    prompts.Warn(kFileNote);
    if (!options.shortDescription.empty()) prompts.Print(options.shortDescription + "\n\n");
    if (const FD* metadata = getMessageFieldByName(d, "metadata")) {
      TARVIX_RETURN_IF_ERROR(processTopField(w, request, metadata, {skipNone}, [] { return true; }));
    }
    if (const FD* spec = getMessageFieldByName(d, "spec")) {
      prompts.Print(term::Colorize("Populate required fields", term::Color::kBold, options.color) + "\n");
      TARVIX_RETURN_IF_ERROR(processTopField(w, request, spec, {skipNonRequired, skipFilledRequired}, [&] {
        return ask(prompts, "Do you want to populate the optional fields?", false);
      }));
    }
    std::vector<const FD*> others;
    for (const FD* f : allFields(d)) {
      if (mustBeSkipped(f) || f->name() == "metadata" || f->name() == "spec") continue;
      others.push_back(f);
    }
    auto got = w.populateFields(request, skipNone, {}, others);
    if (!got) return got.error();

    std::string rendered;
    if (options.render) {
      // The preview reaches the screen: a secret that was set shows as
      // hidden there, and one that was not stays out, as in the request.
      std::unique_ptr<pb::Message> shown(request.New());
      shown->CopyFrom(request);
      redact::SanitizeSetFields(*shown);
      auto r = options.render(*shown);
      if (!r) return clierrors::NewInternalError(errors::Wrap(r.error(), "marshal output"));
      rendered = *r;
    }
    prompts.Print(term::Colorize("\nResource will be created:\n\n", term::Color::kBold, options.color));
    prompts.Print(term::Colorize(rendered, term::Color::kGreen, options.color) + "\n");
    // The result is an index: 0 applies, 2 aborts, and 1 falls through to another round over the
    // same request. Abort returns an error but does not undo what was filled in.
    auto action = prompts.Select("Select an action", {"Apply", "Correct the values", "Abort"});
    if (!action) return action.error();
    if (*action == 0) return Error();
    if (*action == 2) return clierrors::NewCancelledByUserError(errors::New("cancelled by the user"));
  }
}

}  // namespace tarvix::interactive
