// Shapes of YAML that readers have read otherwise than YAML and PyYAML do,
// for the tests of every reader: each reader reads each as PyYAML reads it,
// or refuses it where PyYAML does. A shape is a mapping of one key, "k",
// that a test may put at any depth (Indented), or a whole file.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "base/yaml/document.h"
#include "base/yaml/node.h"
#include "base/yaml/plain_scalar.h"

namespace tarvix::yamldoc::testing {

struct Shape {
  const char* name;
  std::string text;
  // Only a file may be this text: it holds no mapping to put elsewhere.
  bool wholeFile = false;
};

inline const std::vector<Shape>& ReadingShapes() {
  static const std::vector<Shape> shapes = {
      {"a single-quoted scalar closed on a line of blanks", "k: 'a\n\n\n  '\n"},
      {"a double-quoted scalar of line breaks closed on blanks", "k: \"\n\n  \"\n"},
      {"a leading comma in a flow sequence", "k: [ , a, b ]\n"},
      {"a doubled comma in a flow sequence", "k: [ a, b, , ]\n"},
      {"a doubled comma in a flow mapping", "k: {a: 1,, b: 2}\n"},
      {"an anchor at the key's column before its list", "k:\n&anchor\n- a\n"},
      {"a tag at the key's column before its mapping", "k:\n!!map\n  a: b\n"},
      {"a flow key over two lines without a value", "k: { multi\n  line, a: b}\n"},
      {"a quoted flow key over two lines", "k: { \"multi\n  line\", a: b}\n"},
      {"a folded scalar that keeps its final breaks", "k: >+\n  a\n\n\n"},
      {"a lone carriage return between keys", "k: a\rj: b\n"},
      {"escapes of a next line and a no-break space", "k: \"a\\Nb\\_c\"\n"},
      {"a key without its colon", "k: a\nj\n"},
      {"a quote never closed", "k: \"abc\nj: d\n"},
      {"a tab before a key", "k:\n\tj: d\n"},
      {"an alias of no anchor", "k: *a\n"},
      {"the merge tag on a key of no text", "k:\n  a: 1\n  !!merge : {b: 2, a: 3}\n"},
      {"a directive with no document", "%YAML 1.2\n", true},
      {"a file of a comma", ",", true},
  };
  return shapes;
}

// text with every line but the first indented by spaces more, to stand as
// a node spaces deeper than the top of a document.
inline std::string Indented(std::string_view text, int spaces) {
  std::string out(static_cast<size_t>(spaces), ' ');
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // A line break of the text, not the one that ends it.
    if ((text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) &&
        i + 1 < text.size()) {
      out.append(static_cast<size_t>(spaces), ' ');
    }
  }
  return out;
}

// A node as testing::ReadWithPyYAML shows what PyYAML reads: texts as they
// are, a plain scalar typed as PyYAML types the shapes' scalars ("\0int:1",
// null as "\0NoneType:None"), a mapping's merge keys resolved.
inline nlohmann::json Judged(const Node& node) {
  switch (node.GetKind()) {
    case Node::Kind::kNull:
      return std::string("\0NoneType:None", 14);
    case Node::Kind::kScalar: {
      if (!node.Tag().empty() || node.Style() != ScalarStyle::kPlain) return node.Text();
      switch (ResolvePlain(node.Text())) {
        case PlainType::kBool:
          return std::string(1, '\0') + (*PlainBool(node.Text()) ? "bool:True" : "bool:False");
        case PlainType::kInteger:
          return std::string(1, '\0') + "int:" + node.Text();
        default:
          return node.Text();
      }
    }
    case Node::Kind::kSequence: {
      nlohmann::json out = nlohmann::json::array();
      for (const Node& item : node.Items()) out.push_back(Judged(item));
      return out;
    }
    case Node::Kind::kMapping: {
      nlohmann::json out = nlohmann::json::object();
      auto entries = MergedEntries(node);
      for (const auto& [key, value] : entries.ok() ? *entries : node.Members()) out[key.Text()] = Judged(value);
      return out;
    }
  }
  return nullptr;
}

}  // namespace tarvix::yamldoc::testing
