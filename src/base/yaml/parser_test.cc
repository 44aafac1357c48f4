// The events every reader reads a YAML text through: libyaml's, with their
// places, styles, tags, anchors and aliases, and the refusals of the layer
// in one wording, at the places PyYAML names.
#include "base/yaml/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/yaml/document.h"
#include "base/yaml/testing_pyyaml.h"
#include "base/yaml/testing_shapes.h"

namespace tarvix::yamldoc {
namespace {

// The events of text, one a line: the kind, the place, then what the event
// carries; or the refusal.
std::string EventsOf(std::string_view text) {
  EventReader reader(text);
  std::string out;
  Event e;
  for (;;) {
    if (Error err = reader.Next(e)) return out + "error: " + err.Message();
    static constexpr const char* kKinds[] = {"doc", "/doc", "null", "scalar", "alias", "seq", "/seq", "map", "/map",
                                             "end"};
    out += kKinds[static_cast<int>(e.kind)];
    out += " " + std::to_string(e.place.line) + ":" + std::to_string(e.place.column);
    if (e.kind == Event::Kind::kSequenceStart || e.kind == Event::Kind::kMappingStart) {
      out += " content " + std::to_string(e.content.line) + ":" + std::to_string(e.content.column);
      if (e.flow) out += " flow";
    }
    if (!e.anchorName.empty()) out += " &" + std::string(e.anchorName) + "#" + std::to_string(e.anchor);
    if (!e.tag.empty()) out += " <" + std::string(e.tag) + ">";
    if (e.kind == Event::Kind::kScalar || e.kind == Event::Kind::kNull) {
      static constexpr const char* kStyles[] = {"plain", "single", "double", "literal", "folded"};
      out += " " + std::string(kStyles[static_cast<int>(e.style)]) + " [" + std::string(e.text) + "]";
      if (e.value != e.text) out += " value [" + std::string(e.value) + "]";
      if (e.plain) out += " typed";
    }
    out += "\n";
    if (e.kind == Event::Kind::kStreamEnd) return out;
  }
}

TEST(YAMLEvents, CarryPlacesStylesTagsAndAnchors) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"a block mapping",
       "a: 'x'\nb: &n !!str \"y\"\nc: *n\n",
       "doc 1:1\nmap 1:1 content 1:1\nscalar 1:1 plain [a] typed\nscalar 1:4 single [x]\nscalar 2:1 plain [b] typed\n"
       "scalar 2:4 &n#1 <tag:yaml.org,2002:str> double [y]\nscalar 3:1 plain [c] typed\nalias 3:4 &n#1\n/map 4:1\n"
       "/doc 4:1\nend 4:1\n"},
      {"collections and their content",
       "k: &s !!seq\n  - 1\nf: [a: b]\ng: {}\n",
       "doc 1:1\nmap 1:1 content 1:1\nscalar 1:1 plain [k] typed\nseq 1:4 content 2:3 &s#1 <tag:yaml.org,2002:seq>\n"
       "scalar 2:5 plain [1] typed\n/seq 3:1\nscalar 3:1 plain [f] typed\nseq 3:4 content 3:4 flow\n"
       "map 3:5 content 3:5 flow\nscalar 3:5 plain [a] typed\nscalar 3:8 plain [b] typed\n/map 3:9\n/seq 3:9\n"
       "scalar 4:1 plain [g] typed\nmap 4:4 content 4:4 flow\n/map 4:5\n/map 5:1\n/doc 5:1\nend 5:1\n"},
      {"nulls and the scalars their tags read",
       "- \n- ~\n- !!null x\n- !!int 0o17\n- !!bool Yes\n- !!float 1\n- !!binary |\n  aGVs\n  bG8=\n- ! n\n",
       "doc 1:1\nseq 1:1 content 1:1\nnull 1:2 plain [] typed\nnull 2:3 plain [~] typed\n"
       "null 3:3 <tag:yaml.org,2002:null> plain [x]\nscalar 4:3 <tag:yaml.org,2002:int> plain [0o17] value [15] typed\n"
       "scalar 5:3 <tag:yaml.org,2002:bool> plain [Yes] value [true] typed\n"
       "scalar 6:3 <tag:yaml.org,2002:float> plain [1] typed\n"
       "scalar 7:3 <tag:yaml.org,2002:binary> literal [aGVs\nbG8=\n] value [aGVsbG8=]\nscalar 10:3 <!> plain [n]\n"
       "/seq 11:1\n/doc 11:1\nend 11:1\n"},
      {"an anchor defined again",
       "- &a x\n- &a y\n- *a\n",
       "doc 1:1\nseq 1:1 content 1:1\nscalar 1:3 &a#1 plain [x] typed\nscalar 2:3 &a#2 plain [y] typed\n"
       "alias 3:3 &a#2\n/seq 4:1\n/doc 4:1\nend 4:1\n"},
      {"columns count characters after a byte order mark",
       "\xEF\xBB\xBF\xC3\xA9: \xC3\xA9\n\xC3\xA9: x\n",
       "doc 1:1\nmap 1:1 content 1:1\nscalar 1:1 plain [\xC3\xA9] typed\nscalar 1:4 plain [\xC3\xA9] typed\n"
       "scalar 2:1 plain [\xC3\xA9] typed\nscalar 2:4 plain [x] typed\n/map 3:1\n/doc 3:1\nend 3:1\n"},
      {"an empty stream", "# only\n", "end 2:1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(EventsOf(c.text), c.want) << c.name;
  // A view of no text at all.
  EXPECT_EQ(EventsOf(std::string_view()), "end 1:1\n");
}

// What the layer refuses besides libyaml, each at its node; and libyaml's
// own faults with its words, at its place and where what it was reading
// began.
TEST(YAMLEvents, RefusalsAtTheirPlace) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;  // the refusal
  };
  const Case cases[] = {
      {"a flow one level too deep", std::string(400, '[') + "[x" + std::string(401, ']'),
       "line 1, column 401: the document nests too deeply"},
      {"a block list one level too deep", [] {
         std::string text;
         for (int i = 0; i < 401; ++i) text += std::string(static_cast<size_t>(i), ' ') + "-\n";
         return text + std::string(401, ' ') + "- x\n";
       }(),
       "line 401, column 401: the document nests too deeply"},
      {"forty thousand levels", std::string(40'000, '{'), "line 1, column 401: the document nests too deeply"},
      {"an alias of no anchor", "a: 1\nb: *x\n", "line 2, column 4: found undefined alias"},
      {"an alias inside its anchor's node", "a: &a [1, {b: *a}]\n",
       "line 1, column 4: the document refers to itself through an alias"},
      {"!!int on a word", "a: !!int x\n", "line 1, column 4: the value tagged !!int is no integer"},
      {"!!bool on a word", "a: !!bool maybe\n", "line 1, column 4: the value tagged !!bool is no boolean"},
      {"!!float on a word", "a: !!float x\n", "line 1, column 4: the value tagged !!float is no number"},
      {"!!binary on no base64", "a: !!binary a*b\n", "line 1, column 4: the value tagged !!binary is no base64"},
      {"!!map on a scalar", "a: !!map x\n", "line 1, column 4: the tag !!map stands on a scalar"},
      {"!!str on a mapping", "a: !!str {b: c}\n", "line 1, column 4: the tag !!str stands on a mapping"},
      {"!!map on a sequence", "a: !!map [b]\n", "line 1, column 4: the tag !!map stands on a sequence"},
      {"a tag of the file's own on nothing", "a: !t\nb: 1\n",
       "line 1, column 4: a tag without a value (a tag ends at a blank: write one between it and its value)"},
      {"a quote glued to a tag", "a: !t'x'\n",
       "line 1, column 4: a tag without a value (a tag ends at a blank: write one between it and its value)"},
      // The merge tag on a key of no text is a merge key; on nothing
      // elsewhere, and any other tag on a key of nothing, stay refused.
      {"a tag of the file's own on a key of nothing", "a: {b: 1, !t : 2}\n",
       "line 1, column 11: a tag without a value (a tag ends at a blank: write one between it and its value)"},
      {"the merge tag on a value of nothing", "a:\n  b: !!merge\n",
       "line 2, column 6: a tag without a value (a tag ends at a blank: write one between it and its value)"},
      {"the merge tag on an item of nothing", "a: [!!merge ]\n",
       "line 1, column 5: a tag without a value (a tag ends at a blank: write one between it and its value)"},
      {"a quote glued to the merge tag on a key", "a:\n  !!merge'' : {b: 1}\n",
       "line 2, column 3: a tag without a value (a tag ends at a blank: write one between it and its value)"},
      // libyaml's own words.
      {"a mapping value where none may stand", "a: b: c\n",
       "line 1, column 5: mapping values are not allowed in this context"},
      {"a quote never closed", "a: \"b\nc: d\n",
       "line 3, column 1: found unexpected end of stream (while scanning a quoted scalar at line 1, column 4)"},
      {"a key without its colon", "a: 1\nb\n",
       "line 3, column 1: could not find expected ':' (while scanning a simple key at line 2, column 1)"},
      {"a tag of an undeclared handle", "a: !x!y z\n",
       "line 1, column 4: found undefined tag handle"},
      {"a control character", "a: b\x01\n", "line 1, column 5: control characters are not allowed"},
      {"DEL after letters past ASCII", "a: \xC3\xA9\xC3\xA9\x7F\n", "line 1, column 6: control characters are not allowed"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadDocument(c.text).error().Message(), c.want) << c.name;
}

// A reader that reads past the limit is refused where the document nests
// deeper, and a document within it is read whole.
TEST(YAMLEvents, DepthAtTheLimit) {
  const auto read = [](std::string_view text, int limit) {
    EventReader reader(text, limit);
    Event e;
    size_t deepest = 0;
    for (;;) {
      if (Error err = reader.Next(e)) return err.Message();
      deepest = std::max(deepest, reader.Depth());
      if (e.kind == Event::Kind::kStreamEnd) return "read, " + std::to_string(deepest) + " deep";
    }
  };
  EXPECT_EQ(read("[[[x]]]", 3), "read, 3 deep");
  EXPECT_EQ(read("[[[[x]]]]", 3), "line 1, column 4: the document nests too deeply");
  EXPECT_EQ(read("a:\n  b:\n    - &c [x]\n", 4), "read, 4 deep");
  EXPECT_EQ(read("a:\n  b:\n    - &c [[x]]\n", 4), "line 3, column 11: the document nests too deeply");
}

// The rest of a stream after its first document: documents of nothing pass,
// one with content is refused where its content begins, and so is text that
// is no YAML.
TEST(YAMLEvents, NoSecondDocument) {
  struct Case {
    std::string text;
    std::string want;  // empty: passes
  };
  const Case cases[] = {
      {"a: 1\n", ""},
      {"a: 1\n---\n", ""},
      {"a: 1\n--- ~\n...\n", ""},
      {"a: 1\n---\nb: 2\n", "line 3, column 1: a second document; the input must hold one"},
      {"a: 1\n--- !!null\n", "line 2, column 5: a second document; the input must hold one"},
      {"a: 1\n--- &x\n", "line 2, column 5: a second document; the input must hold one"},
      {"a: 1\n---\n[", "line 3, column 1: a second document; the input must hold one"},
      {"a: 1\n--- x\ny: z\n", "line 2, column 5: a second document; the input must hold one"},
  };
  for (const Case& c : cases) {
    EventReader reader(c.text);
    Event e;
    do {
      ASSERT_FALSE(reader.Next(e)) << c.text;
    } while (e.kind != Event::Kind::kDocumentEnd);
    const Error err = CheckNoSecondDocument(reader);
    EXPECT_EQ(err ? err.Message() : std::string(), c.want) << c.text;
  }
}

// The directives before the documents of a stream are counted before
// libyaml reads them, all documents' together: within the budget the stream
// is read, the first past it is refused at its line, however many follow.
// Lines that begin with "%" inside a scalar, or with a byte order mark
// before the "%", are no directives.
TEST(YAMLEvents, DirectivesWithinABudget) {
  const auto tags = [](size_t n, std::string_view lineBreak = "\n") {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
      text += "%TAG !t" + std::to_string(i) + "! tag:example.com,2000:t" + std::to_string(i) + "/";
      text += lineBreak;
    }
    return text;
  };
  // "N documents", or the refusal.
  const auto read = [](std::string_view text) {
    EventReader reader(text);
    Event e;
    int documents = 0;
    for (;;) {
      if (Error err = reader.Next(e)) return err.Message();
      if (e.kind == Event::Kind::kDocumentStart) ++documents;
      if (e.kind == Event::Kind::kStreamEnd) return std::to_string(documents) + " documents";
    }
  };
  ASSERT_EQ(kMaxDirectives, 64u) << "the lines below count 64 directives";
  struct Case {
    std::string name;
    std::string text;
    std::string want;
  };
  const std::string past = ": the document holds too many directives";
  const Case cases[] = {
      {"as many as the budget, the last one used", tags(64) + "--- !t63!x a\n", "1 documents"},
      {"one past it", tags(65) + "--- a\n", "line 65, column 1" + past},
      {"two hundred thousand", tags(200'000) + "--- a\n", "line 65, column 1" + past},
      {"a version, comments, blank lines and a byte order mark between",
       "%YAML 1.1\n# c\n\n   \n\xEF\xBB\xBF\n" + tags(64) + "--- a\n", "line 69, column 1" + past},
      {"documents of a stream count together", tags(40) + "--- a\n...\n" + tags(24) + "--- b\n", "2 documents"},
      {"the next document's one past them", tags(40) + "--- a\n...\n" + tags(25) + "--- b\n",
       "line 67, column 1" + past},
      {"after a document ended by them", "a: 1\n" + tags(65) + "--- b\n", "line 66, column 1" + past},
      {"after end markers, a comment, letters of two and three bytes",
       "\xC3\xA9: \xE2\x80\x9C\xC2\xA0\xE2\x80\x9D\n...   # end\n...\n" + tags(65) + "--- b\n",
       "line 68, column 1" + past},
      {"lines broken by carriage returns", tags(65, "\r\n") + "--- a\n", "line 65, column 1" + past},
      {"lines broken at U+0085 after a document", "a: 1\n...\n" + tags(65, "\xC2\x85") + "--- a\n",
       "line 67, column 1" + past},
      {"a byte order mark before a directive's sign", tags(64) + "\xEF\xBB\xBF%TAG !x! y:\n--- a\n",
       "line 65, column 2: found character that cannot start any token"},
      {"lines of a quoted scalar", "--- \"a\n" + tags(100) + "\"\n", "1 documents"},
      {"lines of a plain scalar", "--- a\n" + tags(100), "1 documents"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.want) << c.name;
}

// Places count as PyYAML and an editor count: lines broken at each of
// YAML's line breaks, columns in characters.
TEST(YAMLEvents, PlacesCountLinesAndCharacters) {
  struct Case {
    std::string text;
    size_t offset;
    int line, column;
  };
  const Case cases[] = {
      {"abc", 0, 1, 1},
      {"abc", 2, 1, 3},
      {"a\nbc", 3, 2, 2},
      {"a\r\nbc", 4, 2, 2},
      {"a\rbc", 3, 2, 2},
      {"a\xE2\x80\xA8" "bc", 5, 2, 2},
      {"a\xC2\x85" "b", 3, 2, 1},
      {"\xC3\xA9\xC3\xA9x", 4, 1, 3},
      {"\xEF\xBB\xBF" "abc", 5, 1, 3},
      {"\xEF\xBB\xBF" "a\nbc", 6, 2, 2},
      {"ab", 9, 1, 3},
  };
  for (const Case& c : cases) {
    const Place place = PlaceAt(c.text, c.offset);
    EXPECT_EQ(place.line, c.line) << c.text << " " << c.offset;
    EXPECT_EQ(place.column, c.column) << c.text << " " << c.offset;
  }
  EXPECT_EQ(FaultAt({}, "what").Message(), "what");
  EXPECT_EQ(FaultAt({2, 7}, "what").Message(), "line 2, column 7: what");
}

// The shapes that readers have read otherwise: read as PyYAML reads them,
// or refused where PyYAML refuses them, at the place of the fault or of
// what was being read.
TEST(YAMLEvents, ShapesReadAsPyYAMLReadsThem) {
  if (!testing::HavePyYAML()) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  std::vector<std::string> texts;
  for (const auto& shape : testing::ReadingShapes()) texts.push_back(shape.text);
  const auto reads = testing::ReadWithPyYAML(texts);
  for (size_t i = 0; i < texts.size(); ++i) {
    const char* name = testing::ReadingShapes()[i].name;
    auto doc = LoadDocument(texts[i]);
    if (reads[i].ok) {
      ASSERT_TRUE(doc.ok()) << name << ": " << doc.error().Message();
      EXPECT_EQ(testing::Judged(*doc), reads[i].value) << name;
      continue;
    }
    ASSERT_FALSE(doc.ok()) << name << ": read, where PyYAML refuses: " << reads[i].error;
    EXPECT_EQ(doc.error().Message().rfind(testing::ProblemPlace(reads[i]), 0), 0u)
        << name << ": " << doc.error().Message() << "; PyYAML: " << reads[i].error;
  }
}

}  // namespace
}  // namespace tarvix::yamldoc
