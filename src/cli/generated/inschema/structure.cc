#include "cli/generated/inschema/structure.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "base/text/strings.h"
#include "base/text/utf8.h"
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

// One node of the description, its keys in the order they are written.
struct Node {
  std::string name;  // written when named
  bool named = false;
  bool isList = false;
  std::string type;
  std::vector<std::string> tags;
  std::vector<std::string> comments;
  std::vector<std::string> oneofs;
  bool hasChildren = false;  // written even when empty (a map's pair)
  std::vector<std::pair<std::string, Node>> children;
  bool hasEnumValues = false;
  std::vector<Node> enumValues;
};

class StructureBuilder {
 public:
  explicit StructureBuilder(const SchemaOptions& opts) : opts_(opts) {}

  Node Root(const pb::Descriptor& request) {
    Node root;
    root.type = "structure";
    root.children = childrenOf(request, Place::Request);
    root.hasChildren = !root.children.empty();
    return root;
  }

  // withLabel: the node as a child in the tree, with its name, tags and
  // comments; place: where the field stands.
  Node Build(const pb::FieldDescriptor& f, bool withLabel, Place place) {
    Node node;
    if (withLabel) {
      node.name = f.name();
      node.named = true;
    }
    node.isList = f.is_repeated() && !f.is_map();
    node.type = f.is_map() ? "map" : nodeType(f);
    if (withLabel) {
      node.tags = tagsOf(f, place);
      node.comments = commentsOf(f);
    }
    if (const pb::OneofDescriptor* o = f.real_containing_oneof()) {
      for (int i = 0; i < o->field_count(); ++i) {
        if (o->field(i) != &f) node.oneofs.push_back(o->field(i)->name());
      }
    }
    if (f.is_map()) {
      node.hasChildren = true;
      node.children.emplace_back("key", Build(*f.message_type()->map_key(), true, Place::Nested));
      node.children.emplace_back("value", Build(*f.message_type()->map_value(), true, Place::Nested));
    } else if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE && node.type == "structure") {
      const pb::Descriptor* d = f.message_type();
      // A message that contains itself is described once along a path.
      if (onPath_.insert(d).second) {
        bool metadata = place == Place::Request && IsResourceMetadata(f);
        node.children = childrenOf(*d, metadata ? Place::RequestMetadata : Place::Nested);
        node.hasChildren = !node.children.empty();
        onPath_.erase(d);
      }
    } else if (f.cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
      node.hasEnumValues = true;
      const pb::EnumDescriptor& e = *f.enum_type();
      for (int i = 0; i < e.value_count(); ++i) {
        Node v;
        v.name = "\"" + e.value(i)->name() + "\"";
        v.named = true;
        v.type = "enum_value";
        std::string comment = lookup(e.value(i)->full_name(), *e.file());
        if (!comment.empty()) v.comments = lines(comment);
        node.enumValues.push_back(std::move(v));
      }
    }
    return node;
  }

  Error err() const { return err_; }

 private:
  std::vector<std::pair<std::string, Node>> childrenOf(const pb::Descriptor& d, Place place) {
    std::vector<std::pair<std::string, Node>> built;
    for (int i = 0; i < d.field_count(); ++i) {
      const pb::FieldDescriptor& f = *d.field(i);
      if (!Settable(f, opts_.mode)) continue;
      if (!opts_.structureOmits.empty() && opts_.structureOmits.count(std::string(f.full_name()))) continue;
      built.emplace_back(f.name(), Build(f, true, place));
    }
    // Children stand in byte order of their names (a message's field names
    // are distinct); each node is moved once.
    std::vector<size_t> order(built.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return built[a].first < built[b].first; });
    std::vector<std::pair<std::string, Node>> children;
    children.reserve(built.size());
    for (size_t i : order) children.push_back(std::move(built[i]));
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
    std::string comment = lookup(f.full_name(), *f.file());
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

  std::string lookup(const std::string& fullName, const pb::FileDescriptor& file) {
    Result<std::string> c = CommentOf(opts_, fullName, file);
    if (c.ok()) return *c;
    if (!err_) err_ = c.error();
    return std::string();
  }

  const SchemaOptions& opts_;
  std::set<const pb::Descriptor*> onPath_;
  Error err_;
};

// The text is written directly, as a JSON library writes the same document
// (keys in the order above; two blanks a level, or compact), with <, > and
// & escaped: the description is large and made for every command run.
class Writer {
 public:
  // indent < 0: compact.
  explicit Writer(int indent) : indent_(indent) {}

  // label: with the node's name, tags and comments.
  void Write(const Node& n, bool label, int level) {
    out_ += '{';
    bool first = true;
    auto key = [&](std::string_view k) {
      out_ += first ? "" : ",";
      first = false;
      newLine(level + 1);
      out_ += '"';
      out_ += k;
      out_ += indent_ < 0 ? "\":" : "\": ";
    };
    if (label && n.named) {
      key("name");
      string(n.name);
    }
    if (n.isList) {
      key("is_list");
      out_ += "true";
    }
    key("type");
    string(n.type);
    if (label && !n.tags.empty()) {
      key("tags");
      strings(n.tags, level + 1);
    }
    if (label && !n.comments.empty()) {
      key("comments");
      strings(n.comments, level + 1);
    }
    if (!n.oneofs.empty()) {
      key("oneofs");
      strings(n.oneofs, level + 1);
    }
    if (n.hasChildren) {
      key("children");
      if (n.children.empty()) {
        out_ += "{}";
      } else {
        out_ += '{';
        for (size_t i = 0; i < n.children.size(); ++i) {
          if (i > 0) out_ += ',';
          newLine(level + 2);
          string(n.children[i].first);
          out_ += indent_ < 0 ? ":" : ": ";
          Write(n.children[i].second, true, level + 2);
        }
        newLine(level + 1);
        out_ += '}';
      }
    }
    if (n.hasEnumValues) {
      key("enum_values");
      if (n.enumValues.empty()) {
        out_ += "[]";
      } else {
        out_ += '[';
        for (size_t i = 0; i < n.enumValues.size(); ++i) {
          if (i > 0) out_ += ',';
          newLine(level + 2);
          Write(n.enumValues[i], true, level + 2);
        }
        newLine(level + 1);
        out_ += ']';
      }
    }
    newLine(level);
    out_ += '}';
  }

  std::string Take() { return std::move(out_); }

 private:
  void newLine(int level) {
    if (indent_ < 0) return;
    out_ += '\n';
    out_.append(static_cast<size_t>(level * indent_), ' ');
  }

  void strings(const std::vector<std::string>& list, int level) {
    out_ += '[';
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out_ += ',';
      newLine(level + 1);
      string(list[i]);
    }
    newLine(level);
    out_ += ']';
  }

  void string(std::string_view s) {
    if (!text::ValidUTF8(s)) {
      // The library's replacement of broken sequences, with the same escapes.
      out_ += EscapeMarkup(ojson(std::string(s)).dump(-1, ' ', false, ojson::error_handler_t::replace));
      return;
    }
    out_ += '"';
    size_t plain = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (!kEscaped[c]) continue;
      out_.append(s.data() + plain, i - plain);
      plain = i + 1;
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        case '<': out_ += "\\u003c"; break;
        case '>': out_ += "\\u003e"; break;
        case '&': out_ += "\\u0026"; break;
        default: {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out_ += buf;
        }
      }
    }
    out_.append(s.data() + plain, s.size() - plain);
    out_ += '"';
  }

  // The bytes written escaped: control characters, quote, backslash and
  // the markup characters.
  static constexpr std::array<bool, 256> kEscaped = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[static_cast<size_t>(c)] = true;
    for (unsigned char c : {'"', '\\', '<', '>', '&'}) t[c] = true;
    return t;
  }();

  int indent_;
  std::string out_;
};

std::string serialise(const Node& n, bool label) {
  Writer w(2);
  w.Write(n, label, 0);
  return w.Take();
}

// The node at a dotted field path below the root, or null.
const Node* nodeAt(const Node& root, const std::string& path) {
  const Node* node = &root;
  for (const std::string& part : text::Split(path, ".")) {
    const Node* next = nullptr;
    for (const auto& [name, child] : node->children) {
      if (name == part) next = &child;
    }
    if (next == nullptr) return nullptr;
    node = next;
  }
  return node;
}

}  // namespace

Result<StructureTexts> InputStructureTexts(const pb::Descriptor& request, const SchemaOptions& opts,
                                           const std::vector<std::string>& elementPaths) {
  StructureTexts out;
  out.elements.resize(elementPaths.size());
  if (request.field_count() == 0) return out;
  StructureBuilder b(opts);
  Node root = b.Root(request);
  if (b.err()) return b.err();
  out.text = serialise(root, true);
  for (size_t i = 0; i < elementPaths.size(); ++i) {
    if (const Node* n = nodeAt(root, elementPaths[i])) {
      Writer w(-1);
      w.Write(*n, false, 0);
      out.elements[i] = w.Take();
    }
  }
  return out;
}

Result<std::string> InputJsonSchema(const pb::Descriptor& request, const SchemaOptions& opts) {
  auto texts = InputStructureTexts(request, opts, {});
  if (!texts.ok()) return texts.error();
  return std::move(texts->text);
}

Result<std::string> FieldJsonSchema(const pb::FieldDescriptor& field, const SchemaOptions& opts) {
  StructureBuilder b(opts);
  Node node = b.Build(field, false, Place::Nested);
  if (b.err()) return b.err();
  return serialise(node, true);
}

}  // namespace tarvix::inschema
