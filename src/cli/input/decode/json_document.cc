// Request documents read as JSON by the strict reader of every JSON text the
// CLI takes in: every value and key keeps where it stands, so that later
// refusals can name the place.
#include <vector>

#include "base/jsontext/reader.h"
#include "cli/input/decode/doc_node.h"

namespace tarvix::inputdecode {
namespace {

class docBuilder : public jsontext::Handler {
 public:
  explicit docBuilder(DocNode& root) : root_(root) {}

  Error BeginObject(const jsontext::Place& at) override {
    open_.push_back(&put(at, DocNode::Kind::kMapping));
    return nullptr;
  }
  Error Key(const jsontext::Place& at, std::string&& key) override {
    DocNode& k = open_.back()->keys.emplace_back();
    mark(k, at);
    k.kind = DocNode::Kind::kScalar;
    k.quoted = true;
    k.text = std::move(key);
    return nullptr;
  }
  Error EndObject(size_t) override {
    open_.pop_back();
    return nullptr;
  }
  Error BeginArray(const jsontext::Place& at) override {
    open_.push_back(&put(at, DocNode::Kind::kSequence));
    return nullptr;
  }
  Error EndArray(size_t) override {
    open_.pop_back();
    return nullptr;
  }
  Error Scalar(const jsontext::Place& at, size_t, jsontext::ScalarKind kind, std::string&& text) override {
    DocNode& n = put(at, kind == jsontext::ScalarKind::kNull ? DocNode::Kind::kNull : DocNode::Kind::kScalar);
    switch (kind) {
      case jsontext::ScalarKind::kString:
        n.quoted = true;
        n.text = std::move(text);
        break;
      case jsontext::ScalarKind::kNumber:
        n.text = std::move(text);
        break;
      case jsontext::ScalarKind::kTrue:
        n.text = "true";
        break;
      case jsontext::ScalarKind::kFalse:
        n.text = "false";
        break;
      case jsontext::ScalarKind::kNull:
        break;
    }
    return nullptr;
  }

 private:
  static void mark(DocNode& n, const jsontext::Place& at) {
    n.line = at.line;
    n.column = at.column;
  }

  // The node of a value: the document, an item of the open list, or the
  // value of the key just read (keys[i] names items[i]).
  DocNode& put(const jsontext::Place& at, DocNode::Kind kind) {
    DocNode& n = open_.empty() ? root_ : open_.back()->items.emplace_back();
    mark(n, at);
    n.kind = kind;
    return n;
  }

  DocNode& root_;
  std::vector<DocNode*> open_;
};

}  // namespace

Result<DocNode> ParseJSONDocument(std::string_view text) {
  DocNode root;
  docBuilder b(root);
  TARVIX_RETURN_IF_ERROR(jsontext::Read(text, b, jsontext::ReadOptions{.maxDepth = kMaxDocumentDepth}));
  return root;
}

}  // namespace tarvix::inputdecode
