#include "cli/api/inschema/structure.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "base/text/strings.h"
#include "base/text/utf8.h"
#include "cli/api/inschema/field_rules.h"
#include "cli/usage/entry_json.h"
#include "sdk/proto/redact/sanitize.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::inschema {

namespace pb = google::protobuf;
using ojson = nlohmann::ordered_json;

namespace {

std::string nodeType(const pb::FieldDescriptor& f) {
  using F = pb::FieldDescriptor;
  switch (f.type()) {
    case F::TYPE_STRING: return "string";
    case F::TYPE_BOOL: return "bool";
    case F::TYPE_BYTES: return "bytes";
    case F::TYPE_INT32:
    case F::TYPE_SINT32:
    case F::TYPE_SFIXED32: return "int32";
    case F::TYPE_INT64:
    case F::TYPE_SINT64:
    case F::TYPE_SFIXED64: return "int64";
    case F::TYPE_UINT32:
    case F::TYPE_FIXED32: return "uint32";
    case F::TYPE_UINT64:
    case F::TYPE_FIXED64: return "uint64";
    case F::TYPE_DOUBLE:
    case F::TYPE_FLOAT: return "double";
    case F::TYPE_ENUM: return "enum";
    default: break;
  }
  const std::string& name = f.message_type()->full_name();
  if (name == "google.protobuf.Timestamp") return "timestamp";
  if (name == "google.protobuf.Duration") return "duration";
  return "structure";
}

std::vector<std::string> lines(std::string_view text) { return text::Split(text, "\n"); }

std::string upperFirst(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// Field behaviours shown as tags, in the order of their numbers.
constexpr std::pair<int, const char*> kBehaviorTags[] = {
    {tarvix::IMMUTABLE, "[immutable]"},
    {tarvix::IDENTIFIER, "[identifier]"},
    {tarvix::INPUT_ONLY, "[input_only]"},
    {tarvix::MEANINGFUL_EMPTY_VALUE, "[meaningful_empty_value]"},
    {tarvix::NON_EMPTY_DEFAULT, "[non_empty_default]"},
};

// Where a field stands: the create rule makes the name of the request's own
// resource metadata required.
enum class Place { Request, RequestMetadata, Nested };

using usage::Entry;

// A text of the tree as the JSON library would read it back from the
// written description: broken UTF-8 sequences replaced.
std::string readable(std::string s) {
  if (text::ValidUTF8(s)) return s;
  std::string dumped = ojson(s).dump(-1, ' ', false, ojson::error_handler_t::replace);
  return ojson::parse(dumped).get<std::string>();
}

// The lines of a text, each readable. A line break never stands inside a
// UTF-8 sequence, so the lines of a valid text are valid as they are.
std::vector<std::string> readableLines(std::string_view text) {
  std::vector<std::string> out = lines(text);
  if (text::ValidUTF8(text)) return out;
  for (std::string& line : out) line = readable(std::move(line));
  return out;
}

// The field behaviours of f, looked up once for all the rules that read them.
class Behaviors {
 public:
  explicit Behaviors(const pb::FieldDescriptor& f) : list_(f.options().GetRepeatedExtension(tarvix::field_behavior)) {}
  bool Has(int behavior) const { return std::find(list_.begin(), list_.end(), behavior) != list_.end(); }

 private:
  const pb::RepeatedField<tarvix::FieldBehavior>& list_;
};

class StructureBuilder {
 public:
  explicit StructureBuilder(const SchemaOptions& opts) : opts_(opts), mode_(opts.mode) {}

  Entry Root(const pb::Descriptor& request) {
    Entry root;
    root.Type = "structure";
    root.Children = childrenOf(request, Place::Request);
    return root;
  }

  // withLabel: the node as a child in the tree, with its name, tags and
  // comments; place: where the field stands.
  Entry Build(const pb::FieldDescriptor& f, bool withLabel, Place place) {
    Entry node;
    BuildInto(node, f, withLabel, place);
    return node;
  }

  // Build into a node made in its place (a map's node, say), not moved
  // there.
  void BuildInto(Entry& node, const pb::FieldDescriptor& f, bool withLabel, Place place) {
    if (withLabel) node.Name = f.name();
    node.IsList = f.is_repeated() && !f.is_map();
    node.Type = f.is_map() ? "map" : nodeType(f);
    if (withLabel) {
      node.Tags = tagsOf(f, place);
      node.Comments = commentsOf(f);
    }
    if (const pb::OneofDescriptor* o = f.real_containing_oneof()) {
      for (int i = 0; i < o->field_count(); ++i) {
        if (o->field(i) != &f) node.Oneofs.push_back(o->field(i)->name());
      }
    }
    if (f.is_map()) {
      BuildInto(node.Children["key"], *f.message_type()->map_key(), true, Place::Nested);
      BuildInto(node.Children["value"], *f.message_type()->map_value(), true, Place::Nested);
    } else if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE && node.Type == "structure") {
      const pb::Descriptor* d = f.message_type();
      // A message that contains itself is described once along a path.
      if (onPath_.insert(d).second) {
        bool metadata = place == Place::Request && IsResourceMetadata(f);
        // The list of a bulk update holds whole requests, each of which
        // creates its resource when it names none: their fields all take
        // input, as a plain request's do.
        const MethodMode outer = mode_;
        if (opts_.bulkElements && place == Place::Request && f.is_repeated()) mode_ = MethodMode::Plain;
        node.Children = childrenOf(*d, metadata ? Place::RequestMetadata : Place::Nested);
        mode_ = outer;
        onPath_.erase(d);
      }
    } else if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
      const pb::EnumDescriptor& e = *f.enum_type();
      node.EnumValues.reserve(static_cast<size_t>(e.value_count()));
      for (int i = 0; i < e.value_count(); ++i) {
        Entry& v = node.EnumValues.emplace_back();
        v.Name.reserve(e.value(i)->name().size() + 2);
        v.Name.append(1, '"').append(e.value(i)->name()).append(1, '"');
        v.Type = "enum_value";
        std::string_view comment = lookup(e.value(i)->full_name(), *e.file());
        if (!comment.empty()) v.Comments = readableLines(comment);
      }
    }
  }

  Error err() const { return err_; }

 private:
  // Children stand in byte order of their names (a message's field names
  // are distinct).
  std::map<std::string, Entry> childrenOf(const pb::Descriptor& d, Place place) {
    std::map<std::string, Entry> children;
    for (int i = 0; i < d.field_count(); ++i) {
      const pb::FieldDescriptor& f = *d.field(i);
      if (!Settable(f, mode_)) continue;
      if (!opts_.structureOmits.empty() && opts_.structureOmits.count(f.full_name())) continue;
      BuildInto(children[f.name()], f, true, place);
    }
    return children;
  }

  std::vector<std::string> tagsOf(const pb::FieldDescriptor& f, Place place) {
    std::vector<std::string> tags;
    const pb::FieldOptions& o = f.options();
    if (o.HasExtension(tarvix::field_deprecation_details)) {
      const std::string& at = o.GetExtension(tarvix::field_deprecation_details).effective_at();
      tags.push_back(readable(at.empty() ? "[deprecated]" : "[deprecated: supported until " + at + "]"));
    }
    if (f.has_optional_keyword()) tags.push_back("[optional]");
    bool metadataName = place == Place::RequestMetadata && f.name() == "name" && NameRequired(opts_);
    if (ValidationRequired(f) || metadataName) tags.push_back("[required]");
    if (f.is_map()) tags.push_back("[map]");
    if (f.message_type() != nullptr && !f.is_map()) {
      const std::string& name = f.message_type()->full_name();
      if (name == "google.protobuf.Timestamp" || name == "google.protobuf.Duration") tags.push_back("[" + name + "]");
    }
    // A credential is a secret too: the tree marks it like any sensitive
    // value.
    if (redact::IsSecretField(f)) tags.push_back("[sensitive]");
    const Behaviors behaviors(f);
    for (const auto& [behavior, tag] : kBehaviorTags) {
      if (behaviors.Has(behavior)) tags.push_back(tag);
    }
    return tags;
  }

  std::vector<std::string> commentsOf(const pb::FieldDescriptor& f) {
    std::string_view comment = lookup(f.full_name(), *f.file());
    const bool valid = text::ValidUTF8(comment);
    std::vector<std::string> out = comment.empty() ? std::vector<std::string>{} : lines(comment);
    const pb::FieldOptions& o = f.options();
    if (o.HasExtension(tarvix::field_deprecation_details)) {
      std::string first = upperFirst(o.GetExtension(tarvix::field_deprecation_details).description());
      if (!first.empty()) {
        if (first.back() != '.') first += '.';
        if (out.empty()) {
          out.push_back(first);
        } else {
          out[0] = first + " " + out[0];
        }
      }
    }
    if (valid && !o.HasExtension(tarvix::field_deprecation_details)) return out;
    for (std::string& line : out) line = readable(std::move(line));
    return out;
  }

  // Valid until the next look-up.
  std::string_view lookup(const std::string& fullName, const pb::FileDescriptor& file) {
    Result<std::string_view> c = CommentViewOf(opts_, fullName, file, held_);
    if (c.ok()) return *c;
    if (!err_) err_ = c.error();
    return std::string_view();
  }

  const SchemaOptions& opts_;
  MethodMode mode_;  // the mode of the fields being walked
  std::set<const pb::Descriptor*> onPath_;
  std::string held_;  // a comment that is not read in place
  Error err_;
};

// The node at a dotted field path below the root, or null.
const Entry* nodeAt(const Entry& root, const std::string& path) {
  const Entry* node = &root;
  for (const std::string& part : text::Split(path, ".")) {
    auto it = node->Children.find(part);
    if (it == node->Children.end()) return nullptr;
    node = &it->second;
  }
  return node;
}

}  // namespace

Result<InputStructureTree> InputStructure(const pb::Descriptor& request, const SchemaOptions& opts,
                                          const std::vector<std::string>& elementPaths) {
  InputStructureTree out;
  out.elements.resize(elementPaths.size());
  if (request.field_count() == 0) return out;
  StructureBuilder b(opts);
  auto root = std::make_shared<Entry>(b.Root(request));
  if (b.err()) return b.err();
  for (size_t i = 0; i < elementPaths.size(); ++i) {
    if (const Entry* n = nodeAt(*root, elementPaths[i])) out.elements[i] = usage::EntryText(*n, -1, false);
  }
  out.root = std::move(root);
  return out;
}

Result<StructureTexts> InputStructureTexts(const pb::Descriptor& request, const SchemaOptions& opts,
                                           const std::vector<std::string>& elementPaths) {
  auto tree = InputStructure(request, opts, elementPaths);
  if (!tree.ok()) return tree.error();
  StructureTexts out;
  if (tree->root != nullptr) out.text = usage::EntryText(*tree->root, 2);
  out.elements = std::move(tree->elements);
  return out;
}

Result<std::string> InputJsonSchema(const pb::Descriptor& request, const SchemaOptions& opts) {
  auto texts = InputStructureTexts(request, opts, {});
  if (!texts.ok()) return texts.error();
  return std::move(texts->text);
}

Result<std::string> FieldJsonSchema(const pb::FieldDescriptor& field, const SchemaOptions& opts) {
  StructureBuilder b(opts);
  Entry node = b.Build(field, false, Place::Nested);
  if (b.err()) return b.err();
  return usage::EntryText(node, 2);
}

}  // namespace tarvix::inschema
