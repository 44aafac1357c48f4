// YAML text from events or from a Node: one block-style document. Mappings
// keep the member order of the value, nested collections are indented by
// `indent` spaces (a collection inside a sequence item starts on the item's
// line, after "- "), empty collections are written "{}" and "[]", strings
// are quoted whenever a plain scalar would read back differently, and the
// text ends with a line break.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/output/marshal/json_sink.h"
#include "cli/output/marshal/node.h"

namespace tarvix::marshal {

// Appends the YAML document of one value, given as events, to out.
class YAMLWriter : public JSONSink {
 public:
  YAMLWriter(std::string& out, int indent) : out_(out), best_(indent > 0 ? indent : 2) {}

  void BeginObject() override;
  void Key(std::string_view key) override;
  void EndObject() override;
  void BeginArray() override;
  void EndArray() override;
  void Null() override;
  void Bool(bool value) override;
  void Number(std::string_view literal) override;
  void String(std::string_view value) override;

 private:
  // Where the next value goes: the document's root, after a mapping key's
  // ":" or after a sequence item's "-"; column is that key's or dash's.
  enum class Slot { kRoot, kAfterKey, kAfterDash };

  struct Frame {
    bool mapping;
    Slot slot;        // where the collection itself stands
    int indent;       // column of its keys or dashes
    bool opened;      // a first member has been written
    bool inlineNext;  // the next member continues the line (after "- ")
  };

  void BeginValue();
  void BeginMember(Frame& frame);
  void Begin(bool mapping);
  void End(const char* empty);
  void Scalar(std::string_view text);
  void StringScalar(std::string_view value, int content, int parent, bool simpleKey);
  void Literal(std::string_view value, int content, int parent, bool leadingBlank);
  int Child(int column) const { return best_ * ((column + best_) / best_); }
  void Pad(int n) { out_.append(static_cast<size_t>(n), ' '); }
  void EndLine();

  std::string& out_;
  int best_;
  std::vector<Frame> frames_;
  Slot slot_ = Slot::kRoot;
  int column_ = -1;
};

std::string WriteYAML(const Node& node, int indent = 2);

}  // namespace tarvix::marshal
