#include "cli/custom/registry/docker_config.h"

#include <gtest/gtest.h>

#include <fstream>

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
    const char* content;
    std::string wantPrefix;
  };
  const Bad bad[] = {
      {"{\"a\": ", "config is malformed " + path + " - "},
      {"[1]", "decode " + path + ": the document is not a JSON object"},
      {R"({"credHelpers": {"x": 1}})", "decode " + path + ": credHelpers.x is not a string"},
  };
  for (const Bad& b : bad) {
    std::ofstream(path, std::ios::trunc) << b.content;
    auto got = LoadConfig(path);
    ASSERT_FALSE(got.ok()) << b.content;
    EXPECT_EQ(got.error().Message().rfind(b.wantPrefix, 0), 0u) << got.error().Message();
  }
  std::ofstream(path, std::ios::trunc) << "null";
  EXPECT_TRUE(LoadConfig(path)->rawData.empty());
}

}  // namespace
}  // namespace tarvix::registry
