/*
 * Builds the help model of a flag from its declaration and annotations, and prints it as text.
 * FlagUsageLineFromPflag gathers names, tags, type label, usage and JSON structure into a
 * FlagUsageLine. AppendWithIdent then writes the flag column, collects what belongs beside or
 * below it in one body text and hands that to AppendGenUsage for layout. A JSON structure arrives
 * as annotation text or as a tree, and JSONStructureOf gives the printer one form for both. The
 * line holds views into the flag's annotations, so these must stay alive and unchanged while the
 * line is in use.
 */
#include "cli/usage/flag_usage.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "base/text/strings.h"
#include "cli/usage/annotations.h"
#include "cli/usage/help_text.h"
#include "cli/usage/markdown_text.h"

namespace tarvix::usage {

// A bad item costs only itself: one that is not an object is skipped, and a field that is missing
// or of the wrong type keeps its default.
std::vector<FlagAlias> FlagAliasesOf(const command::Command& cmd) {
  std::vector<FlagAlias> out;
  auto it = cmd.annotations.find(kFlagAliases);
  if (it == cmd.annotations.end() || it->second == "null") return out;
  nlohmann::json doc = nlohmann::json::parse(it->second, nullptr, false);
  if (!doc.is_array()) return out;
  for (const auto& item : doc) {
    if (!item.is_object()) continue;
    FlagAlias a;
    if (auto v = item.find("alias"); v != item.end() && v->is_string()) a.Alias = v->get<std::string>();
    if (auto v = item.find("flag"); v != item.end() && v->is_string()) a.Flag = v->get<std::string>();
    if (auto v = item.find("hide_original"); v != item.end() && v->is_boolean()) a.HideOriginal = v->get<bool>();
    if (auto v = item.find("hidden"); v != item.end() && v->is_boolean()) a.Hidden = v->get<bool>();
    out.push_back(std::move(a));
  }
  return out;
}

// Hidden aliases and those of other flags are passed over before they can count. Among the rest,
// the last one decides whether the flag's own name is hidden. With b (not hiding) and then a
// (hiding), the sorted names are a, b, so a becomes the shown name and b the one alias left.
ShownName ShownFlagName(const command::Flag& flag, const std::vector<FlagAlias>& aliases) {
  std::vector<std::string> names;
  bool hideOriginal = false;
  for (const FlagAlias& a : aliases) {
    if (a.Hidden || a.Flag != flag.name) continue;
    names.push_back(a.Alias);
    hideOriginal = a.HideOriginal;
  }
  std::sort(names.begin(), names.end());
  if (!hideOriginal || names.empty()) return {flag.name, names};
  return {names.front(), std::vector<std::string>(names.begin() + 1, names.end())};
}

bool FlagUsageLine::HasTag(const Tag& tag) const { return std::find(Tags.begin(), Tags.end(), tag) != Tags.end(); }

std::string FlagUsageLine::PrintWithIdent(const PrintOptions& o) const {
  std::string out;
  AppendWithIdent(out, o);
  return out;
}

void FlagUsageLine::AppendWithIdent(std::string& out, const PrintOptions& o) const {
  const TextFunctions& tf = o.TextFunctions ? *o.TextFunctions : PlainTextFunctions();
  std::string names;
  names.reserve(Name.size() + Short.size() + 8);
  if (!Short.empty()) {
    ((names += '-') += Short) += ", --";
  } else {
    // Four blanks are as wide as "-n, ", so the names line up with those of flags that have a
    // shorthand.
    names += o.Idents.WithShort ? "    --" : "--";
  }
  names += Name;
  for (const std::string& alias : Aliases) (names += ", --") += alias;
  // out may already hold earlier text, so the width is measured from here. The indent before the
  // names counts as part of it.
  const size_t flagStart = out.size();
  out += o.Idents.Flag;
  tf.FlagName.AppendTo(out, names);
  // The blank is written even when the placeholder is empty, so a switch prints as "--force
  // (bool)" with two blanks. LenToUsage counts it as well; the two must change together.
  if (o.WithTypeDefValue) (out += ' ') += TypeDefaultValue;
  if (o.WithType) ((out += " (") += Type) += ')';
  if (o.WithTags) {
    for (const Tag& tag : Tags) tf.Italic.AppendTo(out += ' ', tag);
  }
  if (!o.WithUsage) return;
  const size_t flagTextSize = out.size() - flagStart;

  // Room for the usage and the lists below it, each name with its marks.
  size_t room = Usage.size() + 64;
  for (const std::string& v : EnumValues) room += v.size() + 4;
  if (o.WithMutuallyExclusive) {
    for (std::string_view m : MutuallyExclusive) room += m.size() + 8;
  }
  std::string body;
  body.reserve(room);
  // Escaping covers the usage and the value summary. Enum values and excluded names go into the
  // body as they stand.
  const auto plain = [&](std::string_view text) {
    if (o.EscapeUsage && FromSchema) {
      AppendEscapedMarkdown(body, text);
    } else {
      body += text;
    }
  };
  plain(Usage);
  std::string summary = ValueSpec.Summary();
  if (!summary.empty()) {
    body += '\n';
    plain(summary);
  }
  if (!EnumValues.empty()) {
    body += "\nA value must be one of: ";
    for (const std::string& v : EnumValues) (body += "\n * ") += v;
  }
  if (o.WithMutuallyExclusive && !MutuallyExclusive.empty()) {
    body += "\nMutually exclusive with: ";
    // The list is looked up by its names together with tf, because the same names read differently
    // under other marks.
    if (const std::string* known = o.Wraps != nullptr ? o.Wraps->FindList(MutuallyExclusive, &tf) : nullptr) {
      body += *known;
    } else {
      const size_t listStart = body.size();
      std::string name;
      for (size_t i = 0; i < MutuallyExclusive.size(); ++i) {
        if (i > 0) body += ", ";
        (name = "--") += MutuallyExclusive[i];
        tf.Italic.AppendTo(body, name);
      }
      if (o.Wraps != nullptr) o.Wraps->KeepList(MutuallyExclusive, &tf, std::string_view(body).substr(listStart));
    }
  }
  if (JSONStructure != nullptr || !JSONSchema.empty()) {
    // When the text does not decode, the structure view is left out and the error message takes
    // the place of the sample under "(schema)".
    auto entry = JSONStructureOf(*this);
    // PrintEntry starts with a line break of its own, so the one added here leaves a blank line
    // above the view.
    if (o.WithStructure && entry.ok()) (body += '\n') += PrintEntry(**entry, 0, tf);
    body += "\n\n(schema)\n\n";
    body += entry.ok() ? o.JSONOptions.Marshal(**entry) : entry.error().Message();
  }
  // The usage goes after a line break when asked; the break goes again when
  // the usage lays out as nothing.
  const size_t layoutStart = out.size();
  if (o.NewLineUsage) out += '\n';
  const size_t before = out.size();
  // Only the long lines of a flag that excludes others tend to come again:
  // the flags it excludes list the same group.
  const bool listsExclusions = o.WithMutuallyExclusive && !MutuallyExclusive.empty();
  // On a line of its own the usage is indented by Idents.Usage alone; otherwise the width of the
  // flag text just written is added to that.
  AppendGenUsage(out, text::TrimSpace(body), o.NewLineUsage ? 0 : static_cast<int>(flagTextSize),
                 static_cast<int>(o.Idents.Usage.size()), o.TextWrap, listsExclusions ? o.Wraps : nullptr);
  if (out.size() == before) out.resize(layoutStart);
}

// For a string flag called name without shorthand: 6 + 4 for the four blanks, dashes and name,
// then 7 + 6 + 4 for the placeholder, the label and the blanks and parentheses around them, 27 in
// all. Idents.Flag is not part of it.
size_t FlagUsageLine::LenToUsage() const {
  // From the sizes of the parts, as AppendWithIdent writes them: a block
  // measures its lines again for every header above them.
  size_t n = (Short.empty() ? 6 : Short.size() + 5) + Name.size();
  for (const std::string& alias : Aliases) n += alias.size() + 4;
  n += TypeDefaultValue.size() + Type.size() + 4;
  for (const Tag& tag : Tags) n += tag.size() + 1;
  return n;
}

Result<std::shared_ptr<const Entry>> JSONStructureOf(const FlagUsageLine& line) {
  // A tree wins over a text and is shared rather than copied. With neither, this returns the null
  // pointer as a success, not an error.
  if (line.JSONStructure != nullptr || line.JSONSchema.empty()) return line.JSONStructure;
  auto entry = UnmarshalEntry(line.JSONSchema);
  if (!entry.ok()) return entry.error();
  return std::shared_ptr<const Entry>(std::make_shared<Entry>(std::move(*entry)));
}

FlagUsageLine FlagUsageLineFromPflag(const command::Flag& flag, const std::vector<FlagAlias>& aliases) {
  // The annotations read here, found in one pass over the flag's map.
  static const std::vector<std::string> kNone;
  // Starting at an empty list lets first read these without a null check. exclusive may stay null
  // and is tested before use.
  const std::vector<std::string>* deprecation = &kNone;
  const std::vector<std::string>* required = &kNone;
  const std::vector<std::string>* requiredFlag = &kNone;
  const std::vector<std::string>* schema = &kNone;
  const std::vector<std::string>* exclusive = nullptr;
  const std::vector<std::string>* proto = &kNone;
  for (const auto& [key, values] : flag.annotations) {
    const std::string_view k = key;
    if (k == kGeneratedFromProto) {
      proto = &values;
    } else if (k == kDeprecationDetails) {
      deprecation = &values;
    } else if (k == command::kRequiredFlagAnnotation) {
      required = &values;
    } else if (k == kRequiredFlag) {
      requiredFlag = &values;
    } else if (k == kJSONSchema) {
      schema = &values;
    } else if (k == kMutuallyExclusiveFlag) {
      exclusive = &values;
    }
  }
  const auto first = [](const std::vector<std::string>* values) -> std::string_view {
    return values->empty() ? std::string_view() : std::string_view(values->front());
  };
  FlagUsageLine line;
  line.FromSchema = first(proto) == "true";
  // Either source is enough and both together still give one tag. Deprecated is added before
  // required, which is also the order they print in.
  if (!flag.deprecated.empty() || !first(deprecation).empty()) line.Tags.push_back(kTagDeprecated);
  if (first(required) == "true" || first(requiredFlag) == "true") line.Tags.push_back(kTagRequired);
  std::string typeName = flag.value ? flag.value->Type() : std::string("string");
  TypeText type = PrintType(typeName);
  // A single enum is labelled like a string; a list of enum values keeps the label of its own
  // type.
  if (typeName == "enum") type = PrintType("string");
  // A list of enum values accepts the same names as a single one.
  if ((typeName == "enum" || typeName == "enumSlice") && flag.value) {
    line.EnumValues = flag.value->PossibleValuesSet().value_or(std::vector<std::string>{});
  }
  // The annotation text is looked at first, and the value's tree only when there is none, so at
  // most one of the two gets set here.
  if (const std::string_view jsonSchema = first(schema); !jsonSchema.empty()) {
    line.JSONSchema = jsonSchema;
  } else if (std::string_view(typeName) == "stringArray") {
    // Only a list of texts can carry a structure: other flags skip the cast.
    if (const auto* structured = dynamic_cast<const JSONStructuredValue*>(flag.value.get())) {
      line.JSONStructure = structured->JSONStructure();
    }
  }
  // Replaces the label chosen from the value's type, whichever way the structure came.
  if (line.JSONStructure != nullptr || !line.JSONSchema.empty()) {
    type = PrintType(typeName == "stringArray" ? "json array" : "json");
  }
  line.TypeDefaultValue = std::move(type.placeholder);
  line.Type = std::move(type.label);
  if (exclusive != nullptr) line.MutuallyExclusive.assign(exclusive->begin(), exclusive->end());
  ShownName shown = ShownFlagName(flag, aliases);
  line.Name = std::move(shown.name);
  line.Aliases = std::move(shown.aliases);
  line.Short = flag.shorthand;
  // Moved from here, so the tests on typeName have to stay above this line.
  line.ValueType = std::move(typeName);
  line.Usage = FormatUsage(flag.usage);
  line.ValueSpec = ValueSpecOf(flag);
  return line;
}

namespace {

// Appends the structure view of e: one text, not one per level.
void appendEntry(std::string& s, const Entry& e, int indent, const TextFunctions& tf) {
  s += '\n';
  s.append(static_cast<size_t>(std::max(indent, 0)), ' ');
  if (!e.Name.empty()) {
    tf.Bold.AppendTo(s, e.Name);
    s += " -> ";
  }
  s += '(';
  // An enum reads as a string here; the names it accepts are listed at the end of the entry.
  s += e.Type == "enum" ? std::string_view("string") : std::string_view(e.Type);
  s += ')';
  for (const Tag& tag : e.Tags) tf.Italic.AppendTo(s += ' ', tag);
  // Comments, exclusions and enum values stand two columns deeper than the entry, level with its
  // children.
  const size_t m = static_cast<size_t>(std::max(indent + 2, 0));
  auto newLine = [&] {
    s += '\n';
    s.append(m, ' ');
  };
  for (const std::string& c : e.Comments) {
    newLine();
    s += c;
  }
  if (!e.Oneofs.empty()) {
    // Sorted in a copy, as the entry is const and may be shared.
    std::vector<std::string> partners = e.Oneofs;
    std::sort(partners.begin(), partners.end());
    newLine();
    s += "Mutually exclusive with: ";
    for (size_t i = 0; i < partners.size(); ++i) {
      if (i > 0) s += ", ";
      tf.Italic.AppendTo(s, partners[i]);
    }
  }
  for (const auto& [key, child] : e.Children) {
    // The child's text begins with a line break too, so the two together leave a blank line above
    // it.
    s += '\n';
    appendEntry(s, child, indent + 2, tf);
  }
  if (!e.EnumValues.empty()) {
    newLine();
    s += "A value must be one of:";
    for (const Entry& v : e.EnumValues) {
      newLine();
      s += " * ";
      // Names are lowered in this view, while the flag's own EnumValues print as given.
      s += text::ToLower(v.Name);
    }
  }
}

}  // namespace

std::string PrintEntry(const Entry& e, int indent, const TextFunctions& tf) {
  std::string s;
  appendEntry(s, e, indent, tf);
  return s;
}

}  // namespace tarvix::usage
