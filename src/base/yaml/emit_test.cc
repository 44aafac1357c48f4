// Documents written through libyaml's emitter: what is written reads back,
// to this reader and to PyYAML, as what was written, every character at the
// edges of YAML's printable set included; a file's scalar keeps its style
// where it can.
#include "base/yaml/emit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/yaml/document.h"
#include "base/yaml/quoted.h"
#include "base/yaml/testing_printable.h"
#include "base/yaml/testing_pyyaml.h"

namespace tarvix::yamldoc {
namespace {

// {text: text} as the files' writer writes a string.
std::string StringKeyAndValue(const std::string& text) {
  Writer out;
  out.BeginMapping();
  out.String(text);
  out.String(text);
  out.EndMapping();
  auto written = out.Finish();
  EXPECT_TRUE(written.ok()) << written.error().Message();
  return written.ok() ? *written : std::string();
}

// Every character YAML writes only escaped stands in the file escaped;
// every one reads back as itself, as a key and as a value, plain or not.
TEST(YAMLWriter, EdgesOfThePrintableSet) {
  std::vector<std::string> documents, texts;
  for (const auto& c : testing::EdgeCharacters()) {
    for (const std::string& text : {"x" + c.utf8 + "y", "x: " + c.utf8, c.utf8 + "8080"}) {
      const std::string document = StringKeyAndValue(text);
      if (OnlyEscaped(c.code)) EXPECT_EQ(document.find(c.utf8), std::string::npos) << c.name << ": " << document;
      if (c.utf8 != testing::kReplacementCharacter) {
        EXPECT_EQ(document.find(testing::kReplacementCharacter), std::string::npos) << c.name << ": " << document;
      }
      auto read = LoadDocument(document);
      ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().Message() << "\n" << document;
      ASSERT_TRUE(read->IsMapping() && read->Size() == 1) << c.name;
      EXPECT_EQ(read->Members()[0].first.Text(), text) << c.name;
      EXPECT_EQ(read->Members()[0].second.Text(), text) << c.name;
      documents.push_back(document);
      texts.push_back(text);
    }
  }
  // The line breaks but \n, and the byte order mark, stand escaped too.
  for (const std::string text : {"a\rb", "a\xE2\x80\xA8" "b", "a\xE2\x80\xA9", "\xEF\xBB\xBF" "a", "a\xC2\x85"}) {
    const std::string document = StringKeyAndValue(text);
    EXPECT_EQ(document.find(text.substr(1, 2)), std::string::npos) << document;
    documents.push_back(document);
    texts.push_back(text);
  }
  if (!testing::HavePyYAML()) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  const auto reads = testing::ReadWithPyYAML(documents);
  for (size_t i = 0; i < documents.size(); ++i) {
    ASSERT_TRUE(reads[i].ok) << documents[i] << ": " << reads[i].error;
    EXPECT_EQ(reads[i].value, (nlohmann::json{{texts[i], texts[i]}})) << documents[i];
  }
}

// A string of the program's own is plain where every reader reads it as
// this text, and double-quoted where another reader would type it.
TEST(YAMLWriter, StringsQuotedWhereReadersTypeThem) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"plain", "plain"},        {"yes", "\"yes\""},   {"0x1F", "\"0x1F\""}, {"12:30", "\"12:30\""},
      {"2001-12-14", "\"2001-12-14\""}, {"", "\"\""}, {"~", "\"~\""},       {"a: b", "'a: b'"},
      {"- x", "'- x'"},          {"--- x", "'--- x'"}, {" lead", "' lead'"}, {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\nb\n", "|\n  a\n  b"},   {"a\nb", "|-\n  a\n  b"}, {" a\nb", "|2-\n   a\n  b"},
      {"a \nb", "\"a \\nb\""},
  };
  for (const Case& c : cases) {
    Writer out;
    out.String(c.text);
    auto written = out.Finish();
    ASSERT_TRUE(written.ok()) << c.text;
    EXPECT_EQ(*written, c.written + "\n") << c.text;
  }
}

// A scalar of a file is written in its style wherever the emitter can write
// it so, and reads back as the same text; the non-specific tag as quotes,
// but on the merge key.
TEST(YAMLWriter, ScalarsKeepTheirStyle) {
  struct Case {
    std::string name;
    std::string text;
    ScalarStyle style;
    std::string tag;
    std::string written;  // the document
  };
  const Case cases[] = {
      {"plain", "a b", ScalarStyle::kPlain, "", "a b\n"},
      {"a plain word others type stays plain", "yes", ScalarStyle::kPlain, "", "yes\n"},
      {"single quotes", "yes", ScalarStyle::kSingleQuoted, "", "'yes'\n"},
      {"double quotes", "yes", ScalarStyle::kDoubleQuoted, "", "\"yes\"\n"},
      {"literal", "a\nb\n", ScalarStyle::kLiteral, "", "|\n  a\n  b\n"},
      {"folded", "a b\n", ScalarStyle::kFolded, "", ">\n  a b\n"},
      {"tagged", "0o17", ScalarStyle::kPlain, "tag:yaml.org,2002:int", "!!int 0o17\n"},
      {"a tag of the file's own", "v", ScalarStyle::kPlain, "!custom", "!custom v\n"},
      {"the non-specific tag", "5", ScalarStyle::kPlain, "!", "'5'\n"},
      // A "<<" the tag lets readers resolve stays the merge key it is.
      {"the non-specific tag on <<", "<<", ScalarStyle::kPlain, "!", "<<\n"},
      {"the non-specific tag on a quoted <<", "<<", ScalarStyle::kDoubleQuoted, "!", "<<\n"},
      // What the style cannot hold moves the scalar to a style that can.
      {"a plain text with a line break", "a\nb", ScalarStyle::kPlain, "", "'a\n\n  b'\n"},
      {"a literal block of a tab", "a\tb\n", ScalarStyle::kLiteral, "", "\"a\\tb\\n\"\n"},
      {"a single-quoted line separator", "a\xE2\x80\xA8" "b", ScalarStyle::kSingleQuoted, "", "\"a\\Lb\"\n"},
  };
  for (const Case& c : cases) {
    Writer out;
    out.Scalar(c.text, c.style, c.tag);
    auto written = out.Finish();
    ASSERT_TRUE(written.ok()) << c.name;
    EXPECT_EQ(*written, c.written) << c.name;
    auto read = LoadDocument(*written);
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().Message();
    EXPECT_EQ(read->Text(), c.text) << c.name;
  }
}

// A key past 128 bytes is written as an explicit "? key", as are keys that
// are no scalar; the keys after it keep their "key: value" lines.
TEST(YAMLWriter, LongKeysAreExplicit) {
  const std::string longKey(200, 'k');
  Writer out;
  out.BeginMapping();
  out.String(longKey);
  out.String("v");
  out.BeginSequence(true);
  out.String("a");
  out.EndSequence();
  out.String("w");
  out.String("short");
  out.String("x");
  out.EndMapping();
  auto written = out.Finish();
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(*written, "? " + longKey + "\n: v\n? [a]\n: w\nshort: x\n");
}

// The files' writer refuses what is no UTF-8, which no reader would read.
TEST(YAMLWriter, TextThatIsNoUTF8) {
  Writer out;
  out.BeginMapping();
  out.String("k");
  out.String("a\xFF");
  out.EndMapping();
  auto written = out.Finish();
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().Message(), "write YAML: a text that is no UTF-8");
}

// A save that its file's reader would refuse is written no further than a
// byte past the limit, however large the whole text: the text written up
// to there, for the save to refuse by its size. A document within the limit
// is written whole; one that holds no UTF-8 past the cut is refused still.
TEST(YAMLWriter, OutputStopsPastTheSizeLimit) {
  // A list nested depth deep around n zeros, in block style: each item is
  // indented by every level around it.
  const auto nest = [](int depth, int n, size_t sizeLimit, std::string_view last = "0") {
    Writer out(Writer::Options{.sizeLimit = sizeLimit});
    for (int i = 0; i < depth; ++i) out.BeginSequence();
    for (int i = 1; i < n; ++i) out.Plain("0");
    out.String(last);
    for (int i = 0; i < depth; ++i) out.EndSequence();
    return out.Finish();
  };
  struct Case {
    std::string name;
    int depth, n;
    // The limit against the whole text's size.
    std::function<size_t(size_t whole)> limit;
  };
  const Case cases[] = {
      {"no limit", 40, 1'000, [](size_t) { return size_t{0}; }},
      {"a text of the limit", 40, 1'000, [](size_t whole) { return whole; }},
      {"a byte past it", 40, 1'000, [](size_t whole) { return whole - 1; }},
      {"past it within the emitter's first buffer", 40, 1'000, [](size_t) { return size_t{100}; }},
      {"past it many buffers before the end", 200, 20'000, [](size_t) { return size_t{1} << 20; }},
  };
  for (const Case& c : cases) {
    auto whole = nest(c.depth, c.n, 0);
    ASSERT_TRUE(whole.ok()) << c.name;
    const size_t limit = c.limit(whole->size());
    auto written = nest(c.depth, c.n, limit);
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.error().Message();
    const size_t kept = limit == 0 ? whole->size() : std::min(whole->size(), limit + 1);
    EXPECT_EQ(written->size(), kept) << c.name;
    EXPECT_TRUE(*written == whole->substr(0, kept)) << c.name;
  }
  auto noUTF8 = nest(200, 20'000, 100, "a\xFF");
  ASSERT_FALSE(noUTF8.ok());
  EXPECT_EQ(noUTF8.error().Message(), "write YAML: a text that is no UTF-8");
}

// Tags whose shorthand would read back as another tag are written verbatim,
// every tag of the document with them.
TEST(YAMLWriter, VerbatimTags) {
  EXPECT_TRUE(NeedsVerbatimTag("!a,b"));
  EXPECT_TRUE(NeedsVerbatimTag("tag:yaml.org,2002:x[y]"));
  EXPECT_FALSE(NeedsVerbatimTag("tag:example.com,2000:a,b"));
  EXPECT_FALSE(NeedsVerbatimTag("tag:yaml.org,2002:int"));
  Writer out(Writer::Options{.verbatimTags = true});
  out.BeginSequence();
  out.Scalar("v", ScalarStyle::kPlain, "!a,b");
  out.Scalar("1", ScalarStyle::kPlain, "tag:yaml.org,2002:int");
  out.EndSequence();
  auto written = out.Finish();
  ASSERT_TRUE(written.ok());
  auto read = LoadDocument(*written);
  ASSERT_TRUE(read.ok()) << read.error().Message() << "\n" << *written;
  ASSERT_EQ(read->Size(), 2u) << *written;
  EXPECT_EQ(read->Items()[0].Tag(), "!a,b") << *written;
  EXPECT_EQ(read->Items()[1].Tag(), "tag:yaml.org,2002:int") << *written;
}

TEST(YAMLWriter, WritableAnchors) {
  for (const char* name : {"a", "A-1", "x_y", "0"}) EXPECT_TRUE(IsWritableAnchor(name)) << name;
  for (const char* name : {"", "a.b", "a:b", "\xC3\xA9"}) EXPECT_FALSE(IsWritableAnchor(name)) << name;
}

}  // namespace
}  // namespace tarvix::yamldoc
