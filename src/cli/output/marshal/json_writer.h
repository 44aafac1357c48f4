// JSON text from events or from a Node.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/output/marshal/json_sink.h"
#include "cli/output/marshal/node.h"

namespace tarvix::marshal {

struct JSONStyle {
  // Spaces per level; 0 writes everything on one line without blanks.
  // Indented text puts every member and element on a line of its own, writes
  // empty objects and arrays as "{}" and "[]", and ends without a line break.
  int indent = 2;
  // Writes <, >, & and the line and paragraph separators U+2028 and U+2029
  // as \u escapes, so the text can be embedded in HTML and script code.
  bool escapeHTML = false;
};

// Appends the JSON text of one value, given as events, to out.
class JSONWriter : public JSONSink {
 public:
  JSONWriter(std::string& out, const JSONStyle& style) : out_(out), style_(style) {}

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
  void BeforeValue();
  void Open(char bracket);
  void Close(char bracket);
  void Newline();

  std::string& out_;
  JSONStyle style_;
  // Per open container: whether it has members yet.
  std::vector<char> filled_;
  bool afterKey_ = false;
  std::string lineStart_;
};

std::string WriteJSON(const Node& node, const JSONStyle& style = {});

// Appends value as a quoted JSON string: ", \ and the control characters are
// escaped (\n, \t, ... or \u00XX); other bytes are copied, so value must be
// valid UTF-8.
void AppendJSONString(std::string& out, std::string_view value, bool escapeHTML = false);

}  // namespace tarvix::marshal
