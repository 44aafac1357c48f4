#include "cli/input/decode/doc_node.h"

#include <fmt/format.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "base/text/key_path.h"
#include "base/yaml/document.h"
#include "base/yaml/reader_text.h"

namespace tarvix::inputdecode {
namespace {

void SetMark(DocNode& out, const YAML::Mark& mark) {
  if (mark.is_null()) return;
  out.line = mark.line + 1;
  out.column = mark.column + 1;
}

// Where the document's last scalar starts, noted while it is converted.
struct LastScalar {
  std::optional<YAML::Mark> mark;
};

// Whether the quoted scalar at pos (after any tag or anchor) has its closing
// quote; true for a scalar that is not quoted. The YAML reader takes a
// quoted scalar that the end of the input cuts off after a line break as
// if it were closed there, holding the whole rest of the document; only the
// document's last scalar can be such a one.
bool quoteClosed(std::string_view text, size_t pos) {
  while (pos < text.size() && (text[pos] == '!' || text[pos] == '&')) {
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t' && text[pos] != '\n' && text[pos] != '\r') {
      ++pos;
    }
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r')) {
      ++pos;
    }
  }
  if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) return true;
  const char quote = text[pos];
  for (size_t i = pos + 1; i < text.size(); ++i) {
    if (quote == '"' && text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      // Inside single quotes a doubled quote stands for one.
      if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
        ++i;
      } else {
        return true;
      }
    }
  }
  return false;
}

// The document has passed yamldoc::CheckExpansion, so the recursion ends.
// A mapping's merge keys ("<<: *base") are resolved: the keys they bring
// are the mapping's own.
Error FromYAML(const YAML::Node& node, LastScalar& last, DocNode& out) {
  SetMark(out, node.Mark());
  switch (node.Type()) {
    case YAML::NodeType::Scalar:
      if (!node.Mark().is_null() && (!last.mark || node.Mark().pos > last.mark->pos)) last.mark = node.Mark();
      out.kind = DocNode::Kind::kScalar;
      out.text = node.Scalar();
      // "?" marks a plain scalar whose type the content decides; "!" a quoted
      // one; a tag such as !!str also makes it a string.
      out.quoted = node.Tag() != "?";
      return nullptr;
    case YAML::NodeType::Sequence:
      out.kind = DocNode::Kind::kSequence;
      out.items.reserve(node.size());
      for (const YAML::Node& item : node) TARVIX_RETURN_IF_ERROR(FromYAML(item, last, out.items.emplace_back()));
      return nullptr;
    case YAML::NodeType::Map: {
      out.kind = DocNode::Kind::kMapping;
      auto entries = yamldoc::MergedEntries(node);
      if (!entries.ok()) return entries.error();
      out.items.reserve(entries->size());
      out.keys.reserve(entries->size());
      for (const auto& [key, value] : *entries) {
        TARVIX_RETURN_IF_ERROR(FromYAML(key, last, out.keys.emplace_back()));
        TARVIX_RETURN_IF_ERROR(FromYAML(value, last, out.items.emplace_back()));
      }
      return nullptr;
    }
    default:
      out.kind = DocNode::Kind::kNull;
      return nullptr;
  }
}

// Builds a DocNode from the YAML parser's events, one document, aliases kept.
class YAMLEventBuilder : public YAML::EventHandler {
 public:
  DocNode root;
  bool sawDocument = false;

  void OnDocumentStart(const YAML::Mark&) override { sawDocument = true; }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { Next(mark).kind = DocNode::Kind::kNull; }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { Next(mark).kind = DocNode::Kind::kAlias; }
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t,
                const std::string& value) override {
    DocNode& n = Next(mark);
    n.kind = DocNode::Kind::kScalar;
    n.text = value;
    n.quoted = tag != "?";
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    Open(mark, DocNode::Kind::kSequence);
  }
  void OnSequenceEnd() override { stack_.pop_back(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
    Open(mark, DocNode::Kind::kMapping);
  }
  void OnMapEnd() override { stack_.pop_back(); }

 private:
  DocNode& Next(const YAML::Mark& mark) {
    DocNode* n = &root;
    if (!stack_.empty()) {
      DocNode& parent = *stack_.back();
      // A mapping's events alternate key and value.
      if (parent.kind == DocNode::Kind::kMapping && parent.keys.size() == parent.items.size()) {
        n = &parent.keys.emplace_back();
      } else {
        n = &parent.items.emplace_back();
      }
    }
    SetMark(*n, mark);
    return *n;
  }

  void Open(const YAML::Mark& mark, DocNode::Kind kind) {
    DocNode& n = Next(mark);
    n.kind = kind;
    stack_.push_back(&n);
  }

  // Open containers; a container's children only grow while it is the
  // innermost one, so the pointers stay valid.
  std::vector<DocNode*> stack_;
};

Error FromYAMLException(const YAML::Exception& e) {
  if (e.mark.is_null()) return errors::New(e.msg);
  return errors::New(fmt::format("line {}, column {}: {}", e.mark.line + 1, e.mark.column + 1, e.msg));
}

}  // namespace

namespace {

Error checkKeys(const DocNode& node, std::string& path) {
  const size_t size = path.size();
  if (node.kind == DocNode::Kind::kSequence) {
    for (size_t i = 0; i < node.items.size(); ++i) {
      text::AppendIndexStep(path, i);
      TARVIX_RETURN_IF_ERROR(checkKeys(node.items[i], path));
      path.resize(size);
    }
    return nullptr;
  }
  if (node.kind != DocNode::Kind::kMapping) return nullptr;
  std::unordered_map<std::string_view, const DocNode*> keys;
  for (size_t i = 0; i < node.keys.size(); ++i) {
    const DocNode& key = node.keys[i];
    if (key.kind == DocNode::Kind::kScalar) {
      text::AppendKeyStep(path, key.text);
      if (auto [at, fresh] = keys.emplace(key.text, &key); !fresh) {
        return text::GivenTwice(path, {at->second->line, at->second->column}, {key.line, key.column});
      }
    }
    TARVIX_RETURN_IF_ERROR(checkKeys(node.items[i], path));
    path.resize(size);
  }
  return nullptr;
}

}  // namespace

Error CheckUniqueKeys(const DocNode& root) {
  std::string path;
  return checkKeys(root, path);
}

Result<FirstYAMLDocument> ParseFirstYAMLDocument(std::string_view text) {
  auto readable = yamldoc::ReaderText(text);
  if (!readable.ok()) return readable.error();
  std::istringstream in{*readable};
  FirstYAMLDocument out;
  try {
    YAML::Parser parser(in);
    YAMLEventBuilder first;
    if (!parser.HandleNextDocument(first)) return out;
    out.document = std::move(first.root);
    try {
      YAMLEventBuilder next;
      out.further = parser.HandleNextDocument(next);
    } catch (const YAML::Exception&) {
      out.further = true;
    }
    return out;
  } catch (const YAML::DeepRecursion& e) {
    return errors::New(fmt::format("line {}, column {}: the document nests too deeply",
                                   e.mark.line + 1, e.mark.column + 1));
  } catch (const YAML::Exception& e) {
    return FromYAMLException(e);
  }
}

Result<DocNode> ParseYAMLDocument(std::string_view text) {
  auto node = yamldoc::LoadDocument(text);
  if (!node.ok()) return node.error();
  DocNode out;
  LastScalar last;
  TARVIX_RETURN_IF_ERROR(FromYAML(*node, last, out));
  // The reader counts positions after a byte order mark.
  const size_t bom = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (last.mark && !quoteClosed(text, static_cast<size_t>(last.mark->pos) + bom)) {
    return errors::New(fmt::format("line {}, column {}: the quoted scalar that starts here has no closing quote",
                                   last.mark->line + 1, last.mark->column + 1));
  }
  return out;
}

}  // namespace tarvix::inputdecode
