/*
 * Checks how request documents are found, decoded and refused, through the public functions and
 * with the Rich message as target. Most tests are tables whose cases pass the document as text,
 * through a string reader or in a temporary file named by the global --file flag. Since that flag
 * is shared by the whole process, a guard object sets it and clears it again. Failures are judged
 * by error kind, exit code or message, successes by the decoded message and the marshalled mask.
 */
#include "cli/input/request_input.h"

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <fstream>

#include "base/io/io.h"
#include "cli/errors/exit_code.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "marshaltest/marshal_test.pb.h"

namespace tarvix::input {
namespace {

using marshaltest::Rich;

// A reader whose every read fails.
class BrokenReader : public io::Reader {
 public:
  // The fixed text lets ReadFailures compare the whole message, including the "read stdin: "
  // prefix that parseInput adds.
  Error Read(std::string&, size_t) override { return errors::New("input/output error"); }
};

// The stream is a temporary, so the content is flushed and closed before the path is returned.
// Reusing a name overwrites the earlier file.
std::string writeTempFile(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + "/request_input_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Sets the global --file for one test case.
struct FileFlag {
  explicit FileFlag(std::string path) { cli::GlobalFlags().File = std::move(path); }
  // Clears the flag instead of restoring an earlier value, so two guards must not overlap. It also
  // runs when a failed ASSERT leaves the test early.
  ~FileFlag() { cli::GlobalFlags().File.clear(); }
};

TEST(RequestInputTest, Sources) {
  struct Case {
    std::string name;
    std::string stdinData;
    std::string text;      // the positional input
    std::string fileData;  // non-empty: given with --file
    std::string want;      // text format of the decoded message
    std::string wantErr;   // non-empty: the whole message
  };
  const Case cases[] = {
      {"no input leaves the message", "", "", "", "id: \"before\"", ""},
      {"stdin as -", "id: from-stdin\ncolor: red\n", "-", "", "id: \"from-stdin\" color: RED", ""},
      {"positional JSON", "", "{\"id\": \"p\", \"tags\": [\"a\"]}", "", "id: \"p\" tags: \"a\"", ""},
      {"positional YAML", "", "id: y\ncolors: [Dark_Blue, GREEN]", "", "id: \"y\" colors: DARK_BLUE colors: GREEN",
       ""},
      {"--file", "", "", "{\"id\": \"f\"}", "id: \"f\"", ""},
      {"- and --file", "id: s", "-", "id: f", "",
       "\"--file\" flag is set as well as argument. Unable to read 2 inputs, please choose one"},
      {"blank --file", "", "", " \n", "", "unknown input type: "},
      {"blank stdin", "", "-", "", "", "unknown input type: "},
      {"JSON enum in lower case, as help writes it", "", "{\"color\": \"red\"}", "", "color: RED", ""},
      {"unknown YAML field", "", "id: a\nnme: x", "", "", ""},
  };
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so a case without file data starts with --file unset.
    std::optional<FileFlag> file;
    if (!c.fileData.empty()) file.emplace(writeTempFile("sources", c.fileData));
    io::StringReader in(c.stdinData);
    Rich got;
    // The seed shows two things: without a document it survives, and with one it is replaced, not
    // merged. The lower case enum case sets only the color and expects no id in the result.
    got.set_id("before");
    Error err = UnmarshalInput(in, c.text, &got);
    // An empty want marks a case that must fail. If wantErr is empty too, as for the unknown YAML
    // field, just the kind of error is checked.
    if (c.want.empty()) {
      ASSERT_TRUE(err) << c.name;
      EXPECT_NE(errors::As<clierrors::BadInputError>(err), nullptr) << c.name;
      if (!c.wantErr.empty()) EXPECT_EQ(err.Message(), c.wantErr) << c.name;
      continue;
    }
    ASSERT_FALSE(err) << c.name << ": " << err.Message();
    EXPECT_EQ(got.ShortDebugString(), c.want) << c.name;
  }
}

TEST(RequestInputTest, UnknownFieldIsBadInputNamingIt) {
  struct Case {
    std::string name, text, wantPrefix, wantField;
  };
  const Case cases[] = {
      {"yaml", "id: a\nnme: x", "read protoyaml from positional arguments: ", "\"nme\""},
      {"json", "{\"inner\": {\"colour\": 1}}", "read protojson from positional arguments: ", "colour"},
  };
  for (const Case& c : cases) {
    io::StringReader in("");
    Rich got;
    Error err = UnmarshalInput(in, c.text, &got);
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(clierrors::ExitCode(err), 2) << c.name;
    // A search with rfind from position 0 can match only at the start, so a result of 0 means that
    // the message begins with the prefix.
    EXPECT_EQ(err.Message().rfind(c.wantPrefix, 0), 0u) << c.name << ": " << err.Message();
    EXPECT_NE(err.Message().find(c.wantField), std::string::npos) << c.name << ": " << err.Message();
  }
}

// Documents that once stopped the process inside protobuf's decoder are bad
// input like any other.
TEST(RequestInputTest, AnysTheDecoderCannotTakeAreBadInput) {
  const std::string kDuration = "type.googleapis.com/google.protobuf.Duration";
  // The first text breaks off in the middle of a number; the other two give the "value" key of one
  // Any twice, in JSON and in YAML.
  const std::string texts[] = {
      "{ \"anys\": [{\"@type\": \"" + kDuration + "\", \"e\": \"1s\", \"\": 1.",
      "{\"anys\": [{\"@type\": \"" + kDuration + "\", \"value\": \"1s\", \"value\": \"2s\"}]}",
      "anys: [{'@type': " + kDuration + ", value: 1s, value: 2s}]",
  };
  for (const std::string& text : texts) {
    io::StringReader in("");
    Rich got;
    Error err = UnmarshalInput(in, text, &got);
    ASSERT_TRUE(err) << text;
    EXPECT_EQ(clierrors::ExitCode(err), 2) << text << ": " << err.Message();
  }
}

TEST(RequestInputTest, ReadFailures) {
  BrokenReader broken;
  Rich got;
  Error err = UnmarshalInput(broken, "-", &got);
  EXPECT_EQ(err.Message(), "read stdin: input/output error");
  EXPECT_NE(errors::As<clierrors::BadInputError>(err), nullptr);

  // An endless stream stops at the document limit instead of filling memory.
  io::StringReader endless(std::string(io::kDocumentSizeLimit + 1, 'a'));
  // The stream is a single byte over the limit. The expected prefix shows that the read itself
  // failed, before any decoding.
  err = UnmarshalInput(endless, "-", &got);
  EXPECT_EQ(err.Message(), "read stdin: exceeds the size limit of 32 MiB");
  EXPECT_EQ(clierrors::ExitCode(err), 2);

  // Set only now, because together with the "-" of the calls above it would be refused as two
  // inputs. The directory in the path is not created here, so opening the file fails.
  FileFlag file(::testing::TempDir() + "/request_input_missing/none.yaml");
  io::StringReader in("");
  err = UnmarshalInput(in, "", &got);
  ASSERT_TRUE(err);
  EXPECT_NE(errors::As<clierrors::BadInputError>(err), nullptr);
  EXPECT_NE(err.Message().find("none.yaml"), std::string::npos) << err.Message();
}

TEST(RequestInputTest, WithMask) {
  struct Case {
    std::string name, text, wantMask;
  };
  // Paths go down to the fields that were set, with list items named by index and map entries by
  // key. Their order is not the document's: labels comes before items in the JSON but after it in
  // the mask.
  const Case cases[] = {
      {"one YAML path", "inner:\n  name: x\n", "inner.name"},
      {"JSON paths", "{\"id\": \"a\", \"labels\": {\"k\": \"v\"}, \"items\": [{\"size\": \"1\"}]}",
       "id,items.0.size,labels.k"},
  };
  for (const Case& c : cases) {
    io::StringReader in("");
    Rich got;
    auto m = UnmarshalInputWithMask(in, c.text, &got);
    ASSERT_TRUE(m.ok()) << c.name << ": " << m.error().Message();
    ASSERT_NE(*m, nullptr) << c.name;
    EXPECT_EQ(*(*m)->Marshal(), c.wantMask) << c.name;
  }
  io::StringReader in("");
  Rich got;
  // Success with a null mask is how a caller tells "no document" from a document that was decoded.
  auto none = UnmarshalInputWithMask(in, "", &got);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, nullptr);
}

// The mask names what the request was decoded from: the same document in
// YAML, with aliases and merge keys, and in JSON, written out, gives the
// same request and the same mask.
TEST(RequestInputTest, MaskOfTheDocumentTheRequestWasReadFrom) {
  struct Case {
    std::string name, yaml, json, wantMask;
  };
  // Parentheses group paths with a common prefix: items.(0.(name,size),1.(name,size)) stands for
  // items.0.name, items.0.size, items.1.name and items.1.size. In the first case the second item
  // merges {name: a, size: 2} and its own size wins, giving {a, 3}. In the second case the
  // mapping's own a: '0' likewise beats the merged '1', wherever the merge key stands.
  const Case cases[] = {
      {"an alias of a mapping and a merge of it", "inner: &i {name: a, size: 2}\nitems: [*i, {<<: *i, size: 3}]\n",
       R"({"inner": {"name": "a", "size": 2}, "items": [{"name": "a", "size": 2}, {"name": "a", "size": 3}]})",
       "inner.(name,size),items.(0.(name,size),1.(name,size))"},
      {"a list of merges under keys of the mapping's own",
       "labels: {<<: [{a: '1'}, {b: '2', c: '3'}], a: '0'}\n", R"({"labels": {"a": "0", "b": "2", "c": "3"}})",
       "labels.(a,b,c)"},
      {"two merge keys, the later one winning, one tagged !!merge",
       "labels: {<<: {a: '1', b: '1'}, !!merge <<: {a: '2'}}\n", R"({"labels": {"a": "2", "b": "1"}})",
       "labels.(a,b)"},
      {"aliases of a scalar", "id: &x abc\ntags: [*x, *x]\n", R"({"id": "abc", "tags": ["abc", "abc"]})",
       "id,tags.(0,1)"},
      {"a merge key in a list item", "items:\n- <<: {name: n}\n  color: RED\n", R"({"items": [{"name": "n", "color": "RED"}]})",
       "items.0.(color,name)"},
  };
  for (const Case& c : cases) {
    // One reader serves both calls because neither reads it: the text is not "-".
    io::StringReader in("");
    Rich fromYAML, fromJSON;
    auto yamlMask = UnmarshalInputWithMask(in, c.yaml, &fromYAML);
    ASSERT_TRUE(yamlMask.ok()) << c.name << ": " << yamlMask.error().Message();
    auto jsonMask = UnmarshalInputWithMask(in, c.json, &fromJSON);
    ASSERT_TRUE(jsonMask.ok()) << c.name << ": " << jsonMask.error().Message();
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(fromYAML, fromJSON))
        << c.name << ": " << fromYAML.ShortDebugString() << " against " << fromJSON.ShortDebugString();
    // Both masks are compared with the same literal, which also proves them equal to each other.
    // The aliases and merge keys themselves must leave no path behind.
    EXPECT_EQ(*(*yamlMask)->Marshal(), c.wantMask) << c.name;
    EXPECT_EQ(*(*jsonMask)->Marshal(), c.wantMask) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::input
