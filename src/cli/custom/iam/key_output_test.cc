#include "cli/custom/iam/key_output.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/io/io.h"
#include "cli/custom/iam/keypair.h"

namespace tarvix::cli::keyoutput {
namespace {

class Collect : public io::Writer {
 public:
  Error Write(std::string_view data) override {
    writes.emplace_back(data);
    return Error();
  }
  std::vector<std::string> writes;
};

// One PEM block with the label, base64 lines of 64 characters and a final
// line break.
void expectPEM(const std::string& pem, const std::string& label) {
  const std::string begin = "-----BEGIN " + label + "-----\n";
  const std::string end = "-----END " + label + "-----\n";
  ASSERT_EQ(pem.rfind(begin, 0), 0u) << pem;
  ASSERT_GE(pem.size(), begin.size() + end.size());
  ASSERT_EQ(pem.substr(pem.size() - end.size()), end) << pem;
  const std::string body = pem.substr(begin.size(), pem.size() - begin.size() - end.size());
  size_t start = 0;
  while (start < body.size()) {
    const size_t nl = body.find('\n', start);
    ASSERT_NE(nl, std::string::npos);
    const size_t len = nl - start;
    if (body.find('\n', nl + 1) != std::string::npos) EXPECT_EQ(len, 64u) << "inner line of " << label;
    EXPECT_LE(len, 64u);
    start = nl + 1;
  }
}

TEST(KeyPair, PEMBlocks) {
  auto keys = keypair::generateRSA(1024);
  ASSERT_TRUE(keys.ok()) << keys.error().Message();
  expectPEM(keys->privateKey.String(), "PRIVATE KEY");
  expectPEM(keys->publicKey.String(), "PUBLIC KEY");
  auto other = keypair::generateRSA(1024);
  ASSERT_TRUE(other.ok());
  EXPECT_NE(other->privateKey.String(), keys->privateKey.String());
  EXPECT_FALSE(keypair::generateRSA(0).ok());
}

TEST(KeyOutput, Formats) {
  const keypair::PrivateKey key("-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n");
  struct Case {
    std::string format;
    std::string want;
  };
  const Case cases[] = {
      {"service-account-json", R"({"subject-credentials":{"type":"JWT","alg":"RS256",)"
                               R"("private-key":"-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n",)"
                               R"("kid":"publickey-e00k","iss":"serviceaccount-e00s","sub":"serviceaccount-e00s"}})"},
      {"pem", key.String()},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<Collect>();
    auto writer = NewWriter(c.format, out);
    ASSERT_TRUE(writer.ok()) << c.format;
    ASSERT_FALSE((*writer)->Write("serviceaccount-e00s", "publickey-e00k", key)) << c.format;
    EXPECT_EQ(out->writes, std::vector<std::string>{c.want}) << c.format << ": one write of the whole text";
  }
  ServiceAccountCredentials untyped(std::make_shared<Collect>(), true);
  auto text = untyped.Format("s", "k", key);
  ASSERT_TRUE(text.ok());
  EXPECT_FALSE(nlohmann::json::parse(*text)["subject-credentials"].contains("type"));

  for (const char* format : {"PEM", "json", ""}) {
    auto refused = NewWriter(format, std::make_shared<Collect>());
    ASSERT_FALSE(refused.ok()) << format;
    EXPECT_EQ(refused.error().Message(), std::string("unknown output format: ") + format);
  }
  PEM pem(nullptr);
  EXPECT_EQ(pem.Write("s", "k", key).Message(), "output writer not set");
  Collect out;
  EXPECT_EQ(writeFormatted(&out, nullptr, "s", "k", key).Message(), "output formatter not set");
}

}  // namespace
}  // namespace tarvix::cli::keyoutput
