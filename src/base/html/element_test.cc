/*
 * Builds one tree with each kind of node and compares its markup with an exact string.
 */
#include "base/html/element.h"

#include <gtest/gtest.h>

namespace tarvix::html {
namespace {

TEST(Element, MarkupIsWrittenAsBuilt) {
  Node page = Node::Element(
      "div", {Node::Element("h2", {Node::Text("Name")}),
              Node::Element("p", {{"style", "padding-left:4ch"}, {"href", "a&b"}},
                            {Node::Text("<x> & \"y\""), Node(), Node::Group({Node::Text("1"), Node(), Node::Text("2")})}),
              Node::Group({}), Node::Element("td", {})});
  EXPECT_EQ(page.Markup(),
            "<div><h2>Name</h2><p href=\"a&b\" style=\"padding-left:4ch\"><x> & \"y\"12</p><td></td></div>");
  EXPECT_EQ(Node().Markup(), "");
  EXPECT_TRUE(Node().Absent());
  // An empty group writes nothing either, but it still counts as present.
  EXPECT_FALSE(Node::Group({}).Absent());
}

}  // namespace
}  // namespace tarvix::html
