#include <gtest/gtest.h>

#include "cli/custom/config/cmd.h"
#include "sdk/config/profile.h"

namespace tarvix::cli::configcmd {
namespace {

TEST(ConfigList, HidesTheInlineKeyOnly) {
  config::Profile p;
  EXPECT_EQ(*listText(p), "{}\n");
  p.Name = "dev";
  p.Endpoint = "api.example";
  p.PrivateKey = "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n";
  p.PrivateKeyFilePath = "/keys/k.pem";
  p.ParentID = "project-e00x";
  const std::string text = *listText(p);
  EXPECT_EQ(text.find("MIIE"), std::string::npos) << text;
  EXPECT_EQ(text.find("dev"), std::string::npos) << "the name is not a field\n" << text;
  EXPECT_EQ(text,
            "endpoint: api.example\nprivate-key: '**HIDDEN**'\nprivate-key-file-path: /keys/k.pem\n"
            "parent-id: project-e00x\n");
}

TEST(ConfigHelp, ArgumentList) {
  const std::string json = positionalArgsAnnotation();
  EXPECT_EQ(json.rfind(R"([{"name":"endpoint","usage":"API endpoint"},{"name":"federation-endpoint",)", 0), 0u) << json;
  EXPECT_NE(
      json.find(R"({"name":"token-file","usage":"File with a IAM token for authentication.\nWill be saved as )"
                R"(path and read each time when used."},{"name":"token-endpoint","usage":"IMDS HTTP endpoint"}])"),
      std::string::npos)
      << json;
}

}  // namespace
}  // namespace tarvix::cli::configcmd
