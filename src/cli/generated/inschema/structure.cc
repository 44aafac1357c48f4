#include "cli/generated/inschema/structure.h"

#include <google/protobuf/descriptor.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "base/text/strings.h"
#include "cli/generated/inschema/field_rules.h"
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

std::vector<std::string> lines(const std::string& text) { return text::Split(text, "\n"); }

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

class StructureBuilder {
 public:
  explicit StructureBuilder(const SchemaOptions& opts) : opts_(opts) {}

  ojson Root(const pb::Descriptor& request) {
    ojson root = ojson::object();
    root["type"] = "structure";
    ojson children = childrenOf(request, Place::Request);
    if (!children.empty()) root["children"] = std::move(children);
    return root;
  }

  // withLabel: the node as a child in the tree, with its name, tags and
  // comments; place: where the field stands.
  ojson Node(const pb::FieldDescriptor& f, bool withLabel, Place place) {
    ojson node = ojson::object();
    if (withLabel) node["name"] = f.name();
    if (f.is_repeated() && !f.is_map()) node["is_list"] = true;
    node["type"] = f.is_map() ? "map" : nodeType(f);
    if (withLabel) {
      std::vector<std::string> tags = tagsOf(f, place);
      if (!tags.empty()) node["tags"] = tags;
      std::vector<std::string> comments = commentsOf(f);
      if (!comments.empty()) node["comments"] = comments;
    }
    if (const pb::OneofDescriptor* o = f.real_containing_oneof()) {
      std::vector<std::string> others;
      for (int i = 0; i < o->field_count(); ++i) {
        if (o->field(i) != &f) others.push_back(o->field(i)->name());
      }
      if (!others.empty()) node["oneofs"] = others;
    }
    if (f.is_map()) {
      ojson children = ojson::object();
      children["key"] = Node(*f.message_type()->map_key(), true, Place::Nested);
      children["value"] = Node(*f.message_type()->map_value(), true, Place::Nested);
      node["children"] = std::move(children);
    } else if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE && nodeType(f) == "structure") {
      const pb::Descriptor* d = f.message_type();
      // A message that contains itself is described once along a path.
      if (onPath_.insert(d).second) {
        bool metadata = place == Place::Request && IsResourceMetadata(f);
        ojson children = childrenOf(*d, metadata ? Place::RequestMetadata : Place::Nested);
        if (!children.empty()) node["children"] = std::move(children);
        onPath_.erase(d);
      }
    } else if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
      ojson values = ojson::array();
      const pb::EnumDescriptor& e = *f.enum_type();
      for (int i = 0; i < e.value_count(); ++i) {
        ojson v = ojson::object();
        v["name"] = "\"" + e.value(i)->name() + "\"";
        v["type"] = "enum_value";
        std::string comment = lookup(e.value(i)->full_name());
        if (!comment.empty()) v["comments"] = lines(comment);
        values.push_back(std::move(v));
      }
      node["enum_values"] = std::move(values);
    }
    return node;
  }

  Error err() const { return err_; }

 private:
  ojson childrenOf(const pb::Descriptor& d, Place place) {
    std::map<std::string, ojson> byName;  // children stand in byte order of their names
    for (int i = 0; i < d.field_count(); ++i) {
      const pb::FieldDescriptor& f = *d.field(i);
      if (!Settable(f, opts_.mode)) continue;
      if (opts_.structureOmits.count(std::string(f.full_name()))) continue;
      byName.emplace(f.name(), Node(f, true, place));
    }
    ojson children = ojson::object();
    for (auto& [name, node] : byName) children[name] = std::move(node);
    return children;
  }

  std::vector<std::string> tagsOf(const pb::FieldDescriptor& f, Place place) {
    std::vector<std::string> tags;
    const pb::FieldOptions& o = f.options();
    if (o.HasExtension(tarvix::field_deprecation_details)) {
      const std::string& at = o.GetExtension(tarvix::field_deprecation_details).effective_at();
      tags.push_back(at.empty() ? "[deprecated]" : "[deprecated: supported until " + at + "]");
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
    if (o.GetExtension(tarvix::sensitive) || o.GetExtension(tarvix::credentials)) tags.push_back("[sensitive]");
    for (const auto& [behavior, tag] : kBehaviorTags) {
      if (HasBehavior(f, behavior)) tags.push_back(tag);
    }
    return tags;
  }

  std::vector<std::string> commentsOf(const pb::FieldDescriptor& f) {
    std::string comment = lookup(f.full_name());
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
    return out;
  }

  std::string lookup(const std::string& fullName) {
    Result<std::string> c = CommentOf(opts_, fullName);
    if (c.ok()) return *c;
    if (!err_) err_ = c.error();
    return std::string();
  }

  const SchemaOptions& opts_;
  std::set<const pb::Descriptor*> onPath_;
  Error err_;
};

std::string serialise(const ojson& doc) {
  return EscapeMarkup(doc.dump(2, ' ', false, ojson::error_handler_t::replace));
}

}  // namespace

Result<std::string> InputJsonSchema(const pb::Descriptor& request, const SchemaOptions& opts) {
  if (request.field_count() == 0) return std::string();
  StructureBuilder b(opts);
  ojson root = b.Root(request);
  if (b.err()) return b.err();
  return serialise(root);
}

Result<std::string> FieldJsonSchema(const pb::FieldDescriptor& field, const SchemaOptions& opts) {
  StructureBuilder b(opts);
  ojson node = b.Node(field, false, Place::Nested);
  if (b.err()) return b.err();
  return serialise(node);
}

}  // namespace tarvix::inschema
