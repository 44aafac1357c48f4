/*
 * Compares the output of WriteJSON and AppendJSONString with the expected text, character for
 * character. One small tree with nested, empty and scalar members is written both indented and
 * compact, so the two layouts can be set side by side. The escape cases call AppendJSONString
 * directly, with and without the HTML option.
 */
#include "cli/output/marshal/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix::marshal {
namespace {

Node Sample() {
  Node root = Node::Object();
  root.Add("name", Node::String("a"));
  root.Add("empty_object", Node::Object());
  root.Add("empty_array", Node::Array());
  // Add and Append return the stored child; list and item are filled before their parents get
  // another member.
  Node& list = root.Add("list", Node::Array());
  list.Append(Node::Number("1"));
  Node& item = list.Append(Node::Object());
  item.Add("ok", Node::Bool(true));
  item.Add("none", Node::Null());
  return root;
}

TEST(JSONWriterTest, Layouts) {
  struct Case {
    std::string name;
    Node node;
    JSONStyle style;
    std::string want;
  };
  // An indent of 0 drops the line breaks and also the blank after the colon.
  const Case cases[] = {
      {"indented: a line per member, {} and [] for empty, no final break", Sample(), JSONStyle{},
       "{\n"
       "  \"name\": \"a\",\n"
       "  \"empty_object\": {},\n"
       "  \"empty_array\": [],\n"
       "  \"list\": [\n"
       "    1,\n"
       "    {\n"
       "      \"ok\": true,\n"
       "      \"none\": null\n"
       "    }\n"
       "  ]\n"
       "}"},
      {"compact", Sample(), JSONStyle{.indent = 0},
       R"({"name":"a","empty_object":{},"empty_array":[],"list":[1,{"ok":true,"none":null}]})"},
      {"empty root object", Node::Object(), JSONStyle{}, "{}"},
      {"scalar root", Node::String("x"), JSONStyle{}, "\"x\""},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteJSON(c.node, c.style), c.want) << c.name;
}

TEST(JSONWriterTest, StringEscapes) {
  struct Case {
    std::string name;
    std::string value;
    bool escapeHTML;
    std::string want;
  };
  const Case cases[] = {
      {"quote and backslash", "a\"b\\c", false, R"("a\"b\\c")"},
      {"short escapes", "\b\f\n\r\t", false, R"("\b\f\n\r\t")"},
      {"other control characters", std::string("\x00\x01\x1f", 3), false,
       R"("\u0000\u0001\u001f")"},
      {"DEL and UTF-8 kept", "\x7f\xc3\xa9\xe2\x80\xa8", false, "\"\x7f\xc3\xa9\xe2\x80\xa8\""},
      {"HTML characters kept", "<a>&", false, R"("<a>&")"},
      {"HTML characters escaped", "<a>&", true, R"("\u003ca\u003e\u0026")"},
      {"line separators escaped for HTML", "\xe2\x80\xa8\xe2\x80\xa9", true, R"("\u2028\u2029")"},
  };
  for (const Case& c : cases) {
    std::string got;
    AppendJSONString(got, c.value, c.escapeHTML);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::marshal
