#include "terraform/conversion/normalizers/normalizers.h"

#include <gtest/gtest.h>

#include "testing/fakecloud/test_pki.h"

namespace tarvix::normalizers {
namespace {

TEST(NormalizersTest, BuiltInRules) {
  struct Case {
    const char* rule;
    std::string in, out;
  };
  const Case cases[] = {
      {"lowercase", "MiXeD ÄÖÜ ΣΑΣ Кот", "mixed äöü σασ кот"},
      {"lowercase", std::string("A\xff") + "B",
       "a\xef\xbf\xbd"
       "b"},
      {"trim_left", " \t\n\r x y \n", "x y \n"},
      {"trim_right", " x y \t\r\n", " x y"},
      {"trim", " \t\n x  y\r\n\t ", "x  y"},
      {"trim", "\f x \f", "\f x \f"},
      {"trim", " \n ", ""},
  };
  for (const Case& c : cases) {
    NormalizerPtr rule = Get(c.rule);
    ASSERT_TRUE(rule) << c.rule;
    auto [out, diags] = rule->Normalize(c.in);
    EXPECT_EQ(out, c.out) << c.rule << ": " << c.in;
    EXPECT_TRUE(diags.empty()) << c.rule;
  }
  EXPECT_EQ(Get("no such rule"), nullptr);
  EXPECT_EQ(
      Get("trim")->Documentation(),
      "Applies the following normalization rules in order:\n"
      "- trim_left: Removes all leading whitespace characters (spaces, tabs, newlines, etc.) from the string.\n"
      "- trim_right: Removes all trailing whitespace characters (spaces, tabs, newlines, etc.) from the string.\n");
  EXPECT_EQ(Get("pem_blocks")->Documentation(),
            "Parses one or more PEM-encoded blocks and returns their canonical PEM representation.");
}

TEST(NormalizersTest, Compositions) {
  auto unknown = NewCompositionNormalizer("x", {"trim", "nope"});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().Message(), "unknown normalizer name in composition: nope");

  // The first error stops the rules after it. (Registered once per
  // process, whatever else ran before.)
  if (!Get("test_fail"))
    Register({NewNormalizerSimple("test_upper", "Upper.",
                                  [](std::string_view s) {
                                    std::string out(s);
                                    for (char& c : out)
                                      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                                    return out;
                                  }),
              NewNormalizerError("test_fail", "Fails.", [](std::string_view s) {
                return std::make_pair(std::string(s), errors::New("no good"));
              })});
  auto ok = NewCompositionNormalizer("trim_then_lower", {"trim", "lowercase"});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ((*ok)->Normalize("  ABC ").first, "abc");
  auto failing = NewCompositionNormalizer("fails", {"trim", "test_fail", "test_upper"});
  ASSERT_TRUE(failing.ok());
  auto [out, diags] = (*failing)->Normalize(" x ");
  EXPECT_EQ(out, "");
  ASSERT_EQ(diags.List().size(), 1u);
  EXPECT_EQ(diags.List()[0].summary, "Normalization Error: test_fail");
  EXPECT_EQ(diags.List()[0].detail, "An error occurred during normalization: no good");
}

TEST(NormalizersDeathTest, DuplicateNamesStopTheProgram) {
  EXPECT_DEATH(Register({NewNormalizerSimple("trim", "Again.", [](std::string_view s) { return std::string(s); })}),
               "duplicate normalizer name in registry: trim");
}

// Two certificates made by OpenSSL, written as OpenSSL writes them.
std::pair<std::string, std::string> certificates() {
  auto pki = fakecloud::GenerateTestPKI();
  EXPECT_TRUE(pki.ok());
  return {pki->caCertPEM, pki->serverCertPEM};
}

std::string indented(const std::string& pem, const std::string& indent) {
  // Blanks before the block and before every body line; the end line keeps
  // its place at the start of a line, as a PEM reader requires.
  std::string out = indent;
  size_t start = 0;
  for (size_t i; (i = pem.find('\n', start)) != std::string::npos; start = i + 1) {
    std::string line = pem.substr(start, i - start + 1);
    out += (start > 0 && !line.starts_with("-----END") ? indent : "") + line;
  }
  return out;
}

TEST(PemBlocksTest, CanonicalForm) {
  auto [ca, server] = certificates();
  NormalizerPtr pem = Get("pem_blocks");
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"white space only", " \n\t ", ""},
      {"one block", ca, ca},
      {"two blocks, blank lines and indentation",
       "\n  " + indented(ca, "    ") + "\n\n\n" + indented(server, "  ") + "\n", ca + server},
      {"text before a block is passed over", "subject=CN=ca\n" + ca, ca},
      {"line breaks of Windows",
       [&] {
         std::string s;
         for (char c : ca) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return s;
       }(),
       ca},
      {"body rewrapped at 64", "-----BEGIN DATA-----\n" + std::string(100, 'A') + "\n-----END DATA-----",
       "-----BEGIN DATA-----\n" + std::string(64, 'A') + "\n" + std::string(36, 'A') + "\n-----END DATA-----\n"},
      {"headers: Proc-Type first, then sorted",
       "-----BEGIN RSA PRIVATE KEY-----\nDEK-Info: AES-128-CBC,00\nProc-Type:  4,ENCRYPTED\nAbc: x\n\nAAAA\n"
       "-----END RSA PRIVATE KEY-----\n",
       "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nAbc: x\nDEK-Info: AES-128-CBC,00\n\nAAAA\n"
       "-----END RSA PRIVATE KEY-----\n"},
  };
  for (const Case& c : cases) {
    auto [out, diags] = pem->Normalize(c.in);
    EXPECT_TRUE(diags.empty()) << c.name << ": " << (diags.empty() ? "" : diags.List()[0].detail);
    EXPECT_EQ(out, c.out) << c.name;
  }

  for (const std::string& bad : {ca + "plain text after the block\n", std::string("no block"),
                                 std::string("-----BEGIN X-----\n!!!!\n-----END X-----\n"),
                                 std::string("-----BEGIN X-----\nAAAA\n-----END Y-----\n")}) {
    auto [out, diags] = pem->Normalize(bad);
    EXPECT_EQ(out, "") << bad;
    ASSERT_EQ(diags.List().size(), 1u) << bad;
    EXPECT_TRUE(diags.HasError());
    EXPECT_EQ(diags.List()[0].summary, "Normalization Error: pem_blocks");
    EXPECT_EQ(diags.List()[0].detail, "An error occurred during normalization: failed to decode PEM block");
  }
}

}  // namespace
}  // namespace tarvix::normalizers
