#include "cli/input/request_input.h"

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
  Error Read(std::string&, size_t) override { return errors::New("input/output error"); }
};

std::string writeTempFile(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + "/request_input_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Sets the global --file for one test case.
struct FileFlag {
  explicit FileFlag(std::string path) { cli::GlobalFlags().File = std::move(path); }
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
    std::optional<FileFlag> file;
    if (!c.fileData.empty()) file.emplace(writeTempFile("sources", c.fileData));
    io::StringReader in(c.stdinData);
    Rich got;
    got.set_id("before");
    Error err = UnmarshalInput(in, c.text, &got);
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
    EXPECT_EQ(err.Message().rfind(c.wantPrefix, 0), 0u) << c.name << ": " << err.Message();
    EXPECT_NE(err.Message().find(c.wantField), std::string::npos) << c.name << ": " << err.Message();
  }
}

// Documents that once stopped the process inside protobuf's decoder are bad
// input like any other.
TEST(RequestInputTest, AnysTheDecoderCannotTakeAreBadInput) {
  const std::string kDuration = "type.googleapis.com/google.protobuf.Duration";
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
  err = UnmarshalInput(endless, "-", &got);
  EXPECT_EQ(err.Message(), "read stdin: exceeds the size limit of 32 MiB");
  EXPECT_EQ(clierrors::ExitCode(err), 2);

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
  auto none = UnmarshalInputWithMask(in, "", &got);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, nullptr);
}

}  // namespace
}  // namespace tarvix::input
