// One YAML document with bounded depth and alias expansion: what a reader
// may walk, and the positions of what it may not.
#include "base/yaml/document.h"

#include <gtest/gtest.h>

#include <string>

#include "base/yaml/testing_documents.h"

namespace tarvix::yamldoc {
namespace {

using testing::AliasBomb;

TEST(YAMLDocument, LoadDocument) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the error; empty when the document loads
  };
  const Case cases[] = {
      {"aliases used a few times", "base: &b {k: v}\none: *b\ntwo: [*b, *b]\n", ""},
      {"empty stream", "", ""},
      {"empty second document", "a: 1\n---\n", ""},
      {"second document", "a: 1\n---\nb: 2\n", "line 3, column 1: a second document; the input must hold one"},
      {"empty documents after the document", "a: 1\n---\n...\n---\n~\n", ""},
      // The YAML reader stays at a comma outside a flow collection, reading
      // empty documents there without end.
      {"comma outside a flow collection", ", n\"value\":\n", "line 1, column 1: the text here is not YAML"},
      {"comma as a second document", "a: 1\n---\n,", "line 3, column 1: the text here is not YAML"},
      {"mapping that holds itself", "x: &a {k: *a}\n",
       "line 1, column 4: the document refers to itself through an alias"},
      {"list that holds itself", "x: &a [*a]\n", "line 1, column 4: the document refers to itself through an alias"},
      {"loop through two nodes", "x: &a {b: &b [1, *a]}\ny: *b\n",
       "line 1, column 4: the document refers to itself through an alias"},
      {"eleven levels of ten-fold aliases", AliasBomb(11),
       "line 1, column 34: the document expands too much through aliases"},
      {"deep without a loop", std::string(1200, '[') + std::string(1200, ']'),
       "line 1, column 1001: the document nests too deeply"},
      // Below the depth that the text is scanned for, the reader's own guard
      // speaks (at the start of a document that is all flow).
      {"deeper than the reader goes", std::string(600, '[') + std::string(600, ']'),
       "line 1, column 1: the document nests too deeply"},
      {"syntax", "a: b: c\n", "line 1, column 5: illegal map value"},
  };
  for (const Case& c : cases) {
    auto got = LoadDocument(c.text);
    EXPECT_EQ(got.ok() ? std::string() : got.error().Message(), c.want) << c.name;
  }
}

TEST(YAMLDocument, AllowanceGrowsWithTheText) {
  // A million scalars need a text of hundreds of kilobytes, which padding
  // in a comment provides.
  ASSERT_FALSE(LoadDocument(AliasBomb(6)).ok());
  auto padded = LoadDocument(AliasBomb(6) + "# " + std::string(600000, '.') + "\n");
  EXPECT_TRUE(padded.ok()) << padded.error().Message();
}

}  // namespace
}  // namespace tarvix::yamldoc
