#include "cli/custom/registry/docker_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "cli/custom/registry/credhelper.h"

namespace tarvix::registry {
namespace {

TEST(DockerConfigTest, RegistryHostOf) {
  struct Case {
    const char* address;
    const char* want;
  };
  const Case cases[] = {
      {"cr.tarvix.cloud", "cr.tarvix.cloud"},
      {"https://cr.eu-north1.tarvix.cloud/v2/", "cr.eu-north1.tarvix.cloud"},
      {"CR.US-NORTH1.TARVIX.CLOUD:443", "cr.us-north1.tarvix.cloud"},
      {"cr.tarvix.cloud/project/image:tag", "cr.tarvix.cloud"},
      {"registry.example.com", ""},
      {"cr.tarvix.cloud.example.com", ""},
      {"evil.example/cr.tarvix.cloud", ""},
      {"https://cr.tarvix.cloud@evil.example/", ""},
      {"cr.ap-south9.tarvix.cloud", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RegistryHostOf(c.address), c.want) << c.address;
  EXPECT_EQ(RegistryHosts().size(), 15u);
}

// Members other than credHelpers keep their content and inner order; the
// top level is sorted; an empty helper map leaves the member out.
TEST(DockerConfigTest, LoadPopulateEncode) {
  fs::testing::TempDir dir;
  const std::string path = dir / "config.json";
  std::ofstream(path) << R"({"zeta": {"b": 1, "a": [1, 2]}, "credHelpers": {"gcr.io": "gcloud"}, "auths": {}})";
  auto config = LoadConfig(path);
  ASSERT_TRUE(config.ok()) << config.error().Message();
  PopulateConfig(*config);
  const std::string text = Encode(*config);
  EXPECT_EQ(text.find("{\n  \"auths\": {},\n  \"credHelpers\": {\n    \"cr.eu-north1.tarvix.cloud\": \"tarvix\",\n"),
            0u)
      << text;
  EXPECT_NE(text.find("    \"gcr.io\": \"gcloud\"\n  },\n  \"zeta\": {\n    \"b\": 1,\n    \"a\": ["), std::string::npos)
      << text;
  EXPECT_NE(text.back(), '\n');

  Config empty;
  empty.rawData["auths"] = "{}";
  EXPECT_EQ(Encode(empty), "{\n  \"auths\": {}\n}");

  struct Bad {
    std::string content;
    std::string wantPrefix;
  };
  std::string zeros = "0";
  for (int i = 0; i < 1'000'000; ++i) zeros += ",0";
  const Bad bad[] = {
      {"{\"a\": ", "config is malformed " + path + " - "},
      {"[1]", "decode " + path + ": the document is not a JSON object"},
      {R"({"credHelpers": {"x": 1}})", "decode " + path + ": credHelpers.x is not a string"},
      // Refused by its first byte, a long list is never held.
      {"{\"credHelpers\": [" + zeros + "]}", "decode " + path + ": credHelpers is not an object"},
      {R"({"credHelpers": "x"})", "decode " + path + ": credHelpers is not an object"},
  };
  for (const Bad& b : bad) {
    std::ofstream(path, std::ios::trunc) << b.content;
    auto got = LoadConfig(path);
    ASSERT_FALSE(got.ok()) << b.content.substr(0, 100);
    EXPECT_EQ(got.error().Message().rfind(b.wantPrefix, 0), 0u) << got.error().Message();
  }
  std::ofstream(path, std::ios::trunc) << "null";
  EXPECT_TRUE(LoadConfig(path)->rawData.empty());
}

// A document that LoadConfig would refuse as too large is not written: the
// file stays as it was. So is a small one that grows past the limit as it
// is written (a deep nest, indented at every level: a file of 32 MB stood
// for 13 GB of text), which is written no further than a little past it.
TEST(DockerConfigTest, ASaveTheReaderWouldRefuseIsNotMade) {
  fs::testing::TempDir dir;
  const std::string path = dir / "config.json";
  std::string zeros = "0";
  for (int i = 1; i < 100'000; ++i) zeros += ",0";
  struct Case {
    std::string name;
    std::string before;
    std::string note;  // a member added before the save, if any
  };
  const Case cases[] = {
      {"a member past the limit", R"({"auths": {}})", "\"" + std::string(kConfigSizeLimit, 'n') + "\""},
      {"a nest that grows past it",
       R"({"auths": {}, "big": )" + std::string(398, '[') + zeros + std::string(398, ']') + "}", ""},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.before;
    auto config = LoadConfig(path);
    ASSERT_TRUE(config.ok()) << c.name << ": " << config.error().Message();
    if (!c.note.empty()) config->rawData["note"] = c.note;
    EXPECT_LT(Encode(*config, kConfigSizeLimit).size(), kConfigSizeLimit + 4096) << c.name;
    Error err = SaveConfig(path, *config, *io::Discard());
    EXPECT_EQ(err.Message(), "write " + path + ": would exceed the size limit of 32 MiB") << c.name;
    EXPECT_TRUE(*fs::ReadFile(path, kConfigSizeLimit) == c.before) << c.name;
  }
}

// Members the helper does not own are written back as they were written:
// only the white space between their tokens changes.
TEST(DockerConfigTest, OtherMembersKeepTheirTokens) {
  fs::testing::TempDir dir;
  const std::string path = dir / "config.json";
  // A byte order mark first, which the reader takes as white space.
  std::ofstream(path) << "\xEF\xBB\xBF" << R"({ "n" : 12345678901234567890123, "f":[1.0, -0, 1E5, 0.1e-2],
"s": "caf\u00e9 \/ \"q\" [,]{:}", "e": {  }, "a": [ ],
"o": {"t": true, "z": null, "x": {"y": ["\\"]}}})";
  auto config = LoadConfig(path);
  ASSERT_TRUE(config.ok()) << config.error().Message();
  EXPECT_EQ(Encode(*config), R"({
  "a": [],
  "e": {},
  "f": [
    1.0,
    -0,
    1E5,
    0.1e-2
  ],
  "n": 12345678901234567890123,
  "o": {
    "t": true,
    "z": null,
    "x": {
      "y": [
        "\\"
      ]
    }
  },
  "s": "caf\u00e9 \/ \"q\" [,]{:}"
})");
}

// Whatever the JSON reader refuses, and nesting past its bound, is a
// malformed configuration, reported with the path.
TEST(DockerConfigTest, MalformedDocuments) {
  fs::testing::TempDir dir;
  const std::string path = dir / "config.json";
  struct Case {
    const char* name;
    std::string content;
    std::string want;  // after "config is malformed <path> - "
  };
  const Case cases[] = {
      {"a number out of range", R"({"auths": {}, "x": 1e400})", "line 1, column 20: a number is out of range"},
      {"deep nesting", "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       "line 1, column 406: the document nests too deeply"},
      {"nesting one past the bound", "{\"x\": " + std::string(400, '[') + std::string(400, ']') + "}",
       "line 1, column 406: the document nests too deeply"},
      {"an empty file", "", "line 1, column 1: expected a value, found the end of the text"},
      {"text after the document", "{} x", "line 1, column 4: expected the end of the text, found a word without quotes"},
      {"a comma before the end of an object", "{\"auths\": {\"r.example\": {\"auth\": \"abc\",}}}",
       "line 1, column 40: expected a string, found '}'"},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.content;
    auto got = LoadConfig(path);
    ASSERT_FALSE(got.ok()) << c.name;
    EXPECT_EQ(got.error().Message().rfind("config is malformed " + path + " - " + c.want, 0), 0u)
        << c.name << ": " << got.error().Message();
  }
  std::ofstream(path, std::ios::trunc) << "{\"x\": " + std::string(399, '[') + std::string(399, ']') + "}";
  EXPECT_TRUE(LoadConfig(path).ok()) << "nesting at the bound";
}

}  // namespace
}  // namespace tarvix::registry
