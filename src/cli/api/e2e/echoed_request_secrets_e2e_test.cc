// End-to-end tests of secrets a user hands the CLI, from every source a
// request is made of (a flag, a JSON list flag, a document from a file, the
// positional text and standard input, the flags of hand-written commands)
// and the token the CLI makes for an endpoint: a server that quotes one back in its refusal has it
// hidden on standard error and in the log file, while the call itself
// carries it as given.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/yaml/testing_pyyaml.h"
#include "cli/api/e2e/e2e_testing.h"
#include "tarvix/common/v1/error.pb.h"
#include "tarvix/common/v1/warning.pb.h"

namespace tarvix {
namespace {

// Standard base64 with padding, as a server encodes a long text.
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) group = group << 8 | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0);
    for (size_t k = 0; k < 4; ++k) out += k <= (bytes.size() - i) ? kAlphabet[(group >> (18 - 6 * k)) & 0x3f] : '=';
  }
  return out;
}

class EchoedRequestSecretsE2E : public GeneratedE2E {
 protected:
  void SetUp() override {
    GeneratedE2E::SetUp();
    // The serverless commands look up the platform before they send.
    answer("/tarvix.compute.v1.PlatformService/GetByName",
           R"({"metadata":{"name":"gpu-h100-sxm"},"spec":{"presets":[{"name":"1gpu-16vcpu-200gb",)"
           R"("resources":{"gpu_count":1,"vcpu_count":16,"memory_gibibytes":200}}]}})");
  }

  // The status message a server refuses with, quoting text.
  static std::string refusal(const std::string& text) { return "value " + text + " was refused"; }

  // Runs args, the server refusing method's call with the refusal of echo,
  // the journal of calls and the log files of earlier runs cleared.
  testing::ProcessResult runRefusedEchoing(const std::string& method, const std::string& echo,
                                           const std::vector<std::string>& args) {
    cloud_->ClearFaults();
    cloud_->ClearJournal();
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    cloud_->InjectFault(method, fakecloud::Fault{grpc::StatusCode::INVALID_ARGUMENT, refusal(echo)});
    return run(args);
  }

  // Whether part stands in text, a short part other than inside a run of
  // 16 or more hex digits: the trace and span IDs of the report and the log
  // are random hex, which holds a short piece of a value ("2ef") now and
  // then, and a longer one too seldom to matter.
  static bool shownOutsideIDs(const std::string& text, const std::string& part) {
    if (part.size() >= 8) return contains(text, part);
    const auto hex = [&](size_t i) { return std::isxdigit(static_cast<unsigned char>(text[i])) != 0; };
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      size_t begin = at, end = at;
      while (begin > 0 && hex(begin - 1)) --begin;
      while (end < text.size() && hex(end)) ++end;
      if (end < at + part.size() || end - begin < 16) return true;
    }
    return false;
  }

  void expectHidden(const testing::ProcessResult& r, const std::vector<std::string>& secrets, const std::string& name) {
    const std::string logs = logFiles();
    EXPECT_TRUE(contains(r.err, "**HIDDEN**")) << name << ": " << r.err;
    EXPECT_TRUE(contains(logs, "**HIDDEN**")) << name << ": " << logs;
    for (const std::string& secret : secrets) {
      EXPECT_FALSE(shownOutsideIDs(r.err, secret)) << name << ": " << secret << " on standard error:\n" << r.err;
      EXPECT_FALSE(shownOutsideIDs(logs, secret)) << name << ": " << secret << " in the log file:\n" << logs;
    }
  }
};

TEST_F(EchoedRequestSecretsE2E, EverySourceOfASecretIsHeld) {
  const std::string kPlain = "PLAINTEXTsecret42";
  const std::string kPlainBase64 = "UExBSU5URVhUc2VjcmV0NDI";  // unpadded
  const std::string secretDoc = "metadata:\n  parentId: project-e00test\n  name: s\nspec:\n  secretVersion:\n"
                                "    payload:\n    - key: k\n      stringValue: NESTEDsecret77\n";
  writeFile("secret.yaml", secretDoc);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string stdinData;
    std::string method;
    std::vector<std::string> secrets;  // the first one is echoed
  };
  const std::vector<std::string> job = {"ai", "job", "create", "--image", "i", "--async"};
  const Case cases[] = {
      {"a platform token, signature included",
       {"iam", "static-key", "revoke", "--token", "tv1.SECRETSTATICpayload7.SIGNATUREstatic9"}, "",
       "/tarvix.iam.v1.StaticKeyService/Revoke", {"tv1.SECRETSTATICpayload7.SIGNATUREstatic9", "SIGNATUREstatic9"}},
      {"the bytes a bytes flag gives as base64, and that base64",
       {"kms", "symmetric-crypto", "encrypt", "--key-id", "k", "--plaintext", kPlainBase64 + "="}, "",
       "/tarvix.kms.v1.SymmetricCryptoService/Encrypt", {kPlain, kPlainBase64}},
      {"a text flag deep in the request",
       {"compute", "instance", "create", "--parent-id", "project-e00test", "--name", "n",
        "--boot-disk-attach-mode", "read_write", "--boot-disk-existing-disk-id", "computedisk-e00a",
        "--network-interfaces", R"([{"name":"eth0","subnetId":"vpcsubnet-e00a"}])", "--resources-platform", "p",
        "--resources-preset", "r", "--cloud-init-user-data", "#cloud-config CLOUDINITsecret9"},
       "", "/tarvix.compute.v1.InstanceService/Create", {"#cloud-config CLOUDINITsecret9", "CLOUDINITsecret9"}},
      {"a JSON list flag's element",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "K", "stringValue": "LISTELEMENTsecret5"}])"},
       "", "/tarvix.keyhoard.v1.SecretVersionService/Create", {"LISTELEMENTsecret5"}},
      {"a document's nested secret from --file", {"keyhoard", "secret", "create", "--file", "secret.yaml"}, "",
       "/tarvix.keyhoard.v1.SecretService/Create", {"NESTEDsecret77"}},
      {"the same as the positional text", {"keyhoard", "secret", "create", secretDoc}, "",
       "/tarvix.keyhoard.v1.SecretService/Create", {"NESTEDsecret77"}},
      {"the same on standard input", {"keyhoard", "secret", "create", "-"}, secretDoc,
       "/tarvix.keyhoard.v1.SecretService/Create", {"NESTEDsecret77"}},
      {"a registry password", concat(job, {"--registry-username", "u", "--registry-password", "REGISTRYsecret8"}),
       "", "/tarvix.ai.v1.JobService/Create", {"REGISTRYsecret8"}},
      {"an endpoint token given", {"ai", "endpoint", "create", "--image", "i", "--async", "--token", "ENDPOINTsecret6"},
       "", "/tarvix.ai.v1.EndpointService/Create", {"ENDPOINTsecret6"}},
  };
  for (const Case& c : cases) {
    cloud_->ClearFaults();
    cloud_->ClearJournal();
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    cloud_->InjectFault(c.method, fakecloud::Fault{grpc::StatusCode::INVALID_ARGUMENT, refusal(c.secrets[0])});
    auto r = run(c.args, c.stdinData);
    ASSERT_EQ(cloud_->CallsTo(c.method).size(), 1u) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(cloud_->CallsTo(c.method)[0].requestJSON,
                         c.method.ends_with("Encrypt") ? kPlainBase64 : c.secrets[0]))
        << c.name << ": the request carries the secret as given";
    EXPECT_NE(r.exitCode, 0) << c.name << ": " << r.err;
    expectHidden(r, c.secrets, c.name);
  }

  // An environment variable's value is configuration (a secret comes from
  // --env-secret): the service's echo of it, and of the workload's name
  // that shares its word, is shown as it was sent.
  const std::string method = "/tarvix.ai.v1.JobService/Create";
  cloud_->ClearFaults();
  cloud_->ClearJournal();
  cloud_->InjectFault(method, fakecloud::Fault{grpc::StatusCode::ALREADY_EXISTS, "job production already exists"});
  auto r = run(concat(job, {"--name", "production", "--env", "MODE=production"}));
  ASSERT_EQ(cloud_->CallsTo(method).size(), 1u) << r.err;
  EXPECT_EQ(r.exitCode, 14) << r.err;
  EXPECT_TRUE(contains(r.err, "job production already exists")) << r.err;
  EXPECT_FALSE(contains(r.err, "**HIDDEN**")) << r.err;
}

// Secret bytes need not be UTF-8: a payload of runs of continuation bytes
// (which a search for its pieces cut short reads as single bytes) is held,
// and the server's echo of it, whole and cut short, is hidden; the command
// ends with the server's refusal.
TEST_F(EchoedRequestSecretsE2E, BytesThatAreNoUTF8AreHeld) {
  const std::string bytes = "\xd2\x99\xac\xba\xbc\xad\xba\xab" "FOUR44";
  const std::string method = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  const std::vector<std::string> args = {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
                                         R"([{"key": "K", "binaryValue": ")" + base64(bytes) + R"("}])"};
  for (const std::string& echo : {bytes, bytes.substr(0, 13) + "..."}) {
    auto r = runRefusedEchoing(method, echo, args);
    ASSERT_EQ(cloud_->CallsTo(method).size(), 1u) << r.err;
    EXPECT_EQ(r.exitCode, 3) << r.err;
    expectHidden(r, {bytes.substr(0, 13)}, ::testing::PrintToString(echo));
  }
}

// A server quotes a value inside a JSON text or a quoted string escaped,
// in an HTML page by the names of its characters (one without its
// semicolon, as HTML reads the Latin-1 names), wrapped at its blanks,
// folded by YAML, its blanks doubled or written as no-break spaces,
// and a long text in its base64, also after an escape the message leaves
// unfinished; it cuts a value short (before or after an ellipsis, at the
// end of its message, between its message and a warning); it quotes a
// short password the user sent as a word: each form is hidden as the value
// is.
TEST_F(EchoedRequestSecretsE2E, EscapedAndEncodedEchoesAreHidden) {
  std::string cloudInit = "#cloud-config\n";
  while (cloudInit.size() < 5000) cloudInit += "write_files: LONGCLOUDINITsecret line of the document\n";
  const std::string token = "tvx1.a0AfB_byC9xQk2LmN0pQrStUvWxYz1234567890";
  const std::vector<std::string> tokenPayload = {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
                                                 R"([{"key": "k1", "stringValue": ")" + token + R"("}])"};
  const std::string french = "mot de passe tr\xc3\xa8s s\xc3\xa9" "curis\xc3\xa9 SECRETQ86";
  const std::vector<std::string> frenchPayload = {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
                                                  R"([{"key": "k1", "stringValue": ")" + french + R"("}])"};
  // The bytes of a value as .NET prints them ("63-6F-..."), as a C array in
  // capitals ("0X63, 0X6F, ...") and as Java's signed bytes ("[99, -61, ...]").
  const auto bytesListed = [](std::string_view value, const char* format, std::string_view parts, bool javas = false) {
    std::string out;
    for (const char c : value) {
      if (!out.empty()) out += parts;
      char buf[8];
      if (javas) {
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(static_cast<signed char>(c)));
      } else {
        std::snprintf(buf, sizeof buf, format, static_cast<unsigned char>(c));
      }
      out += buf;
    }
    return out;
  };
  // The token with a mark a reader does not see before "_by", "mN" and "WxYz".
  const auto marked = [&](std::string_view mark) {
    return token.substr(0, 10) + std::string(mark) + token.substr(10, 10) + std::string(mark) + token.substr(20, 10) +
           std::string(mark) + token.substr(30);
  };
  // ASCII text in UTF-16, little- or big-endian, as Windows encodes it.
  const auto asciiUtf16 = [](std::string_view text, bool little) {
    std::string out;
    for (const char c : text) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  const auto hex = [](std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
      char buf[3];
      std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(c));
      out += buf;
    }
    return out;
  };
  const std::string staple = "correct horse battery staple";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string method;
    std::string echo;
    std::vector<std::string> secrets;  // what stderr and the log must not show
    bool whole = false;                // the echo is the whole message, not inside the refusal's words
    std::string warning = "";          // the text of a warning the refusal's trailers carry
  };
  const Case cases[] = {
      {"payload values with a slash, a quote and a letter beyond ASCII",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "k1", "stringValue": "pass/wordSECRETQ78"}, {"key": "k2", "stringValue": "pass\"wordSECRETQ79"},)"
        R"( {"key": "k3", "stringValue": "p\u00e4sswordSECRETQ80"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       R"({"d":"pass\/wordSECRETQ78"} "pass\"wordSECRETQ79" p\u00e4sswordSECRETQ80 p\303\244sswordSECRETQ80)",
       {"SECRETQ78", "SECRETQ79", "SECRETQ80"}},
      {"a payload value in HTML's named references",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "k1", "stringValue": "w\u00f6rd \u00a0\u20ac<SECRETQ84>"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create", "<p>w&ouml;rd &nbsp;&euro;&lt;SECRETQ84&gt;</p>",
       {"SECRETQ84"}},
      {"a payload value with HTML's name of a letter without its semicolon",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "k1", "stringValue": "w\u00f6rterbuchSECRETQ85"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create", "<p>w&oumlrterbuchSECRETQ85</p>",
       {"SECRETQ85", "rterbuch"}},
      {"a passphrase wrapped at its blanks, as it stands and in JSON",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "k1", "stringValue": "correct horse battery staple SECRETQ71"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "correct horse\n  battery staple SECRETQ71 and {\"m\":\"correct\\nhorse battery staple SECRETQ71\"}",
       {"SECRETQ71"}},
      {"a passphrase in YAML's fold, with a blank doubled, with HTML's no-break spaces",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "k1", "stringValue": "correct horse battery staple SECRETQ71"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "m: \"correct horse\\\n  \\ battery staple\\\n  \\ SECRETQ71\" and correct  horse battery staple SECRETQ71 and "
       "<p>correct&nbsp;horse&nbsp;battery&nbsp;staple&nbsp;SECRETQ71</p>",
       {"SECRETQ71", "battery staple", "horse battery", "horse&nbsp;"}},
      {"a payload value's base64 after an escape left unfinished",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "k1", "stringValue": "pa\"ss word SECRETQ73"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "100%2cGEic3Mgd29yZCBTRUNSRVRRNzM= and \\u00acGEic3Mgd29yZCBTRUNSRVRRNzM", {"GEic3Mgd29yZCBTRUNSRVRRNzM"}},
      {"a cloud-init text of 5,000 bytes in base64",
       {"compute", "instance", "create", "--parent-id", "project-e00test", "--name", "n",
        "--boot-disk-attach-mode", "read_write", "--boot-disk-existing-disk-id", "computedisk-e00a",
        "--network-interfaces", R"([{"name":"eth0","subnetId":"vpcsubnet-e00a"}])", "--resources-platform", "p",
        "--resources-preset", "r", "--cloud-init-user-data", cloudInit},
       "/tarvix.compute.v1.InstanceService/Create", "user_data=" + base64(cloudInit),
       {"LONGCLOUDINITsecret", base64(cloudInit).substr(0, 40)}},
      {"a token cut short before and after an ellipsis, around one, in JSON", tokenPayload,
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "echo " + token.substr(0, 43) + "... and ..." + token.substr(20) + " and " + token.substr(0, 16) + "..." +
           token.substr(34) + R"( and {"m": ")" + token.substr(0, 30) + R"(\u2026"})",
       {token.substr(0, 12), token.substr(token.size() - 12), token.substr(20, 12)}},
      {"a token cut short at the end of the message", tokenPayload, "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "invalid token " + token.substr(0, 30), {token.substr(0, 12)}, true},
      {"a token split between the message and a warning", tokenPayload,
       "/tarvix.keyhoard.v1.SecretVersionService/Create", "invalid token " + token.substr(0, 22),
       {token.substr(0, 12), token.substr(22, 12), token.substr(token.size() - 12)}, true,
       token.substr(22) + " was the rest"},
      {"a payload value escaped in a JSON text that the message holds as base64",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "k1", "stringValue": "say \"hello\" it's me ok"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "invalid .dockerconfigjson: eyJhdXRocyI6IHsiY3IuZXhhbXBsZS50ZXN0IjogeyJ1c2VybmFtZSI6ICJ1IiwgInBhc3N3b3JkIjogIn"
       "NheSBcImhlbGxvXCIgaXQncyBtZSBvayJ9fX0=",
       {"NheSBcImhlbGxvXCIgaXQncyBtZSBva"}},
      {"a payload value as the base64 of its base64",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "k1", "stringValue": "correct horse battery staple"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "echo WTI5eWNtVmpkQ0JvYjNKelpTQmlZWFIwWlhKNUlITjBZWEJzWlE9PQ== end", {"WTI5eWNtVmpkQ0JvYjNKelpTQmlZWFIw"}},
      {"a token percent-encoded and cut short",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "k1", "stringValue": "tvx1.a0Af+H/k9=Zq+Wv/3x==Tz9abcdEFgh"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create", "GET /cb?token=tvx1.a0Af%2BH%2Fk9%3DZq%2BWv%2F3x... failed",
       {"a0Af%2BH%2Fk9"}},
      {"a short password percent-encoded in a URL's userinfo",
       {"ai", "job", "create", "--image", "i", "--async", "--registry-username", "u", "--registry-password", "p@ss1"},
       "/tarvix.ai.v1.JobService/Create", "cannot pull from https://u:p%40ss1@cr.example.test/v2/: unauthorized",
       {"p%40ss1"}},
      {"payload values as a shell quotes them",
       {"keyhoard", "secret-version", "create", "--parent-id", "keyhoardsecret-e00abc", "--payload",
        R"([{"key": "k1", "string_value": "correct horse battery staple"}, {"key": "k2", "string_value": "it's a secret"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       R"(docker login -u u -p correct\ horse\ battery\ staple; + login -p 'it'\''s a secret')",
       {"battery", "horse", "s a secret"}},
      {"a payload value as printf %q writes shlex.quote's quoting of it",
       {"keyhoard", "secret-version", "create", "--parent-id", "keyhoardsecret-e00abc", "--payload",
        R"([{"key": "k", "string_value": "it's a secret"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create", R"(+ sh -c \'it\'\"\'\"\'s\ a\ secret\' failed)",
       {"s\\ a\\ secret", "s a secret"}},
      {"a payload value cut short as a shell quotes it and in a Q-word",
       {"keyhoard", "secret-version", "create", "--parent-id", "keyhoardsecret-e00abc", "--payload",
        R"([{"key": "k", "string_value": "correct horse battery staple"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       R"(docker login -p correct\ horse\ battery\ st... and =?UTF-8?Q?correct_horse_battery_sta...?= end)",
       {"battery"}},
      {"a short password in a Q-word",
       {"ai", "job", "create", "--image", "i", "--async", "--registry-username", "u", "--registry-password", "p@ss1"},
       "/tarvix.ai.v1.JobService/Create", "from =?UTF-8?Q?p=40ss1?= isn't", {"p=40ss1"}},
      {"a payload value in CSV quoted twice",
       {"keyhoard", "secret-version", "create", "--parent-id", "keyhoardsecret-e00abc", "--payload",
        R"([{"key": "k", "string_value": "say \"hello\" it's 'me' ok"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create", R"(row: """say """"hello"""" it's 'me' ok""" end)",
       {"hello", "it's 'me'"}},
      {"payload values in quoted-printable and a Q-word",
       {"keyhoard", "secret-version", "create", "--parent-id", "keyhoardsecret-e00abc", "--payload",
        R"([{"key": "k1", "string_value": "mot de passe tr\u00e8s s\u00e9curis\u00e9"},)"
        R"( {"key": "k2", "string_value": "correct horse battery staple"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "mot de passe tr=C3=A8s s=\n=C3=A9curis=C3=A9 and =?UTF-8?Q?correct_horse_battery_staple?=",
       {"passe", "curis", "battery"}},
      {"a payload value as PowerShell's encoded command and as the hex of its UTF-16BE",
       {"keyhoard", "secret-version", "create", "--parent-id", "keyhoardsecret-e00abc", "--payload",
        R"([{"key": "k", "string_value": ")" + staple + R"("}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "powershell -EncodedCommand " + base64(asciiUtf16(staple, true)) + " and " + hex(asciiUtf16(staple, false)),
       {base64(asciiUtf16(staple, true)).substr(0, 40), hex(asciiUtf16(staple, false)).substr(0, 40)}},
      {"a payload value alone in quoted-printable, and in a Q-word of Latin-1",
       {"keyhoard", "secret-version", "create", "--parent-id", "keyhoardsecret-e00abc", "--payload",
        R"([{"key": "k", "string_value": "tr\u00e8s s\u00e9curis\u00e9 2024"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "tr=C3=A8s s=C3=A9curis=C3=A9 2024 and =?ISO-8859-1?Q?tr=E8s_s=E9curis=E9_2024?=", {"curis", "tr=E8s"}},
      {"a payload value's bytes as .NET prints them, in JSON", frenchPayload,
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       R"({"bytes":")" + bytesListed(french, "%02X", "-") + R"("})", {bytesListed(french, "%02X", "-").substr(0, 40)}},
      {"a payload value's bytes in a C array in capitals", frenchPayload,
       "/tarvix.keyhoard.v1.SecretVersionService/Create", "{" + bytesListed(french, "0X%02X", ", ") + "}",
       {bytesListed(french, "0X%02X", ", ").substr(0, 40)}},
      {"a payload value's bytes as Java's signed bytes", frenchPayload,
       "/tarvix.keyhoard.v1.SecretVersionService/Create", "[" + bytesListed(french, "", ", ", true) + "]",
       {bytesListed(french, "", ", ", true).substr(0, 40)}},
      {"a token with soft hyphens inside it", tokenPayload, "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "token " + marked("\xc2\xad") + " expired", {token.substr(0, 10), token.substr(10, 10), token.substr(30)}},
      {"a token with zero-width spaces, and a part in colour", tokenPayload,
       "/tarvix.keyhoard.v1.SecretVersionService/Create",
       "token " + marked("\xe2\x80\x8b") + " and " + token.substr(0, 20) + "\x1b[31m" + token.substr(20, 10) + "\x1b[0m" +
           token.substr(30) + " expired",
       {token.substr(0, 10), token.substr(10, 10), token.substr(30)}},
      {"a short password of a flag, as a word of the message",
       {"ai", "job", "create", "--image", "i", "--async", "--registry-username", "u", "--registry-password", "hunter2"},
       "/tarvix.ai.v1.JobService/Create", "bad password hunter2 given", {"hunter2"}},
      {"short payload values, as ordinary words and JSON-escaped",
       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
        R"([{"key": "k1", "stringValue": "admin1"}, {"key": "k2", "stringValue": "p\"in9"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create", R"(user admin1 not found; {"password": "p\"in9"})",
       {"admin1", "in9"}},
      {"a short payload value in quoted-printable, of UTF-8 and of Latin-1",
       {"keyhoard", "secret-version", "create", "--parent-id", "keyhoardsecret-e00abc", "--payload",
        R"([{"key": "k", "string_value": "p\u00e4sswd"}])"},
       "/tarvix.keyhoard.v1.SecretVersionService/Create", "login p=E4sswd failed; login p=C3=A4sswd failed",
       {"sswd"}},
  };
  for (const Case& c : cases) {
    cloud_->ClearFaults();
    cloud_->ClearJournal();
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    fakecloud::Fault fault{grpc::StatusCode::INVALID_ARGUMENT, c.whole ? c.echo : refusal(c.echo)};
    if (!c.warning.empty()) {
      common::v1::Warnings warnings;
      auto* w = warnings.add_warnings();
      w->set_target(common::v1::Warning::TARGET_CLI);
      w->set_summary(c.warning);
      fault.trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}};
    }
    cloud_->InjectFault(c.method, fault);
    auto r = run(c.args);
    ASSERT_EQ(cloud_->CallsTo(c.method).size(), 1u) << c.name << ": " << r.err;
    EXPECT_NE(r.exitCode, 0) << c.name << ": " << r.err;
    expectHidden(r, c.secrets, c.name);
    if (!c.warning.empty()) EXPECT_TRUE(contains(r.err, "Warning: **HIDDEN** was the rest")) << c.name << ": " << r.err;
  }
}

// A value's own white space is read as loosely as the echo's, and the forms
// YAML, a JSON text inside another and HTML write it in are read: a server
// that echoes a payload value so has it hidden on standard error and in the
// log, and not a byte of its own text beside it.
TEST_F(EchoedRequestSecretsE2E, EchoesOfAValuesWhiteSpaceAndOfItsLastFormsAreHidden) {
  const std::string method = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  struct Case {
    std::string name;
    std::string value;  // as JSON writes it in the payload
    std::string echo;
    std::vector<std::string> secrets;  // what stderr and the log must not show
    std::string shown = "**HIDDEN**";  // what stderr shows of the echo
  };
  const std::string passphrase = "correct horse battery staple SECRETQ71";
  const Case cases[] = {
      {"a line break on one line", R"(line1\nline2 SECRETQ81x)", "line1 line2 SECRETQ81x", {"SECRETQ81x", "line2"}},
      {"a key of four lines on one",
       R"(-----BEGIN KEY-----\nMIIBOgIBAAJBAKj34GkxFhD90vc\nnFEX6Ppy1tPf9Cnzj4p4WGeKLs1\n-----END KEY-----)",
       "-----BEGIN KEY----- MIIBOgIBAAJBAKj34GkxFhD90vc nFEX6Ppy1tPf9Cnzj4p4WGeKLs1 -----END KEY-----",
       {"MIIBOgIBAAJBAKj34GkxFhD90vc", "nFEX6Ppy1tPf9Cnzj4p4WGeKLs1"}},
      {"doubled blanks as one", "correct  horse  battery SECRETQ77", "correct horse battery SECRETQ77",
       {"SECRETQ77", "horse battery"}},
      {"a no-break space as a blank", R"(no\u00a0break SECRETQ79x)", "no break SECRETQ79x", {"SECRETQ79x"}},
      {"the blanks at its ends trimmed", "  padded SECRETQ80x  ", "padded SECRETQ80x", {"SECRETQ80x"}},
      {"YAML's fold after the blank", passphrase, "\"correct horse \\\n  battery staple \\\n  SECRETQ71\"",
       {"SECRETQ71", "battery staple"}, "\"**HIDDEN**\""},
      {"YAML's fold before an escaped tab", passphrase, "\"correct horse\\\n  \\tbattery staple SECRETQ71\"",
       {"SECRETQ71", "battery staple"}, "\"**HIDDEN**\""},
      {"wrapped inside JSON inside JSON", passphrase,
       R"({"i": "{\"v\": \"correct horse\\n  battery staple\\n  SECRETQ71\"}"})", {"SECRETQ71", "battery staple"},
       R"({"i": "{\"v\": \"**HIDDEN**\"}"})"},
      {"no-break spaces inside JSON inside JSON", passphrase,
       R"({"i": "{\"v\": \"correct\\u00a0horse\\u00a0battery staple SECRETQ71\"}"})", {"SECRETQ71", "battery staple"},
       R"({"i": "{\"v\": \"**HIDDEN**\"}"})"},
      {"HTML's numeric references without their semicolon", R"(w\u00f6rd it's SECRETQ86x)",
       "w&#246rd it&#x27s SECRETQ86x", {"SECRETQ86x", "rd it"}},
      {"HTML's names in capitals", R"(\u00a9 \u00ae <b>&\"SECRETQ87x\"</b>)",
       "&COPY &REG; &LTb&GT&AMP&QUOT;SECRETQ87x&QUOT&LT;/b&GT", {"SECRETQ87x"}},
      // One reading inside another, and the forms of other languages.
      {"Go's JSON inside JSON", "R&D-secret-2024", R"("\"R\\u0026D-secret-2024\"")", {"secret-2024", "u0026D"},
       R"("\"**HIDDEN**\"")"},
      {"percent-encoded twice", "tvx1.a0Af+H/k9=Zq+Wv/3x==",
       "next=tvx1.a0Af%252BH%252Fk9%253DZq%252BWv%252F3x%253D%253D end", {"a0Af", "Zq%25"}, "next=**HIDDEN** end"},
      {"PyYAML's default dump inside a JSON body", "пароль секрет",
       R"({"error": "password: \"\\u043F\\u0430\\u0440\\u043E\\u043B\\u044C \\u0441\\u0435\\u043A\\u0440\\u0435\\u0442\""})",
       {"043F", "u0441"}, R"({"error": "password: \"**HIDDEN**\""})"},
      {"Rust's {:?}", R"(pass\u00a0word\u00a0here now)", R"(echo "pass\u{a0}word\u{a0}here now" end)", {"word", "here now"},
       R"(echo "**HIDDEN**" end)"},
      {"Python's repr() of letters beside no-break spaces", R"(caf\u00e9\u00a0cr\u00e8me\u00a0br\u00fbl\u00e9e)",
       R"(echo 'café\xa0crème\xa0brûlée' end)", {"crème", "brûlée"}, "echo '**HIDDEN**' end"},
      {"CSV's doubled quotes", R"(say \"hello\" it's 'me')", R"("say ""hello"" it's 'me'")", {"hello", "it's"},
       "\"**HIDDEN**\""},
      {"quotes ending in an escaped one, in a JSON message beside its own", R"(s3cr3t-Q88\"\\\"\")",
       R"({"m": "\"s3cr3t-Q88\"\\\"\"\""})", {"s3cr3t-Q88"}, R"({"m": "\"**HIDDEN**\""})"},
      {"PyYAML's line separator with allow_unicode", R"(first line\u2028second line here)",
       "m: 'first line\u2028  second line here'", {"first line", "second line"}, "m: '**HIDDEN**'"},
      {"Go's %v of a []byte", "R&D-secret-2024", "[82 38 68 45 115 101 99 114 101 116 45 50 48 50 52]",
       {"115 101 99"}, "[**HIDDEN**]"},
      {"hex parted by colons", "R&D-secret-2024", "52:26:44:2d:73:65:63:72:65:74:2d:32:30:32:34", {"73:65:63"}},
      // What an escape leaves of a value, only after that escape.
      {"the value's last bytes after a letter and after an escape", "the cat sat on the mat",
       R"(she cat sat on the mat and \the cat sat on the mat)", {"the cat sat"},
       R"(she cat sat on the mat and \t**HIDDEN**)"},
  };
  for (const Case& c : cases) {
    cloud_->ClearFaults();
    cloud_->ClearJournal();
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    cloud_->InjectFault(method, fakecloud::Fault{grpc::StatusCode::INVALID_ARGUMENT, refusal(c.echo)});
    auto r = run({"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload",
                  R"([{"key": "k1", "stringValue": ")" + c.value + R"("}])"});
    ASSERT_EQ(cloud_->CallsTo(method).size(), 1u) << c.name << ": " << r.err;
    EXPECT_EQ(r.exitCode, 3) << c.name << ": " << r.err;
    expectHidden(r, c.secrets, c.name);
    EXPECT_TRUE(contains(r.err, "value " + c.shown + " was refused")) << c.name << ": " << r.err;
  }
}

// A server's text ends where the server ends it: a token's first half at
// the end of its message is hidden whatever the report writes after it (the
// request ID the reply carries, its service errors), and so is one at the
// end of a violation that another follows, or of a warning's summary before
// its details; on standard error and in the log.
TEST_F(EchoedRequestSecretsE2E, AValueCutShortAtTheEndOfAServersTextIsHidden) {
  const std::string token = "tvx1.a0AfB_byC9xQk2LmN0pQrStUvWxYz1234567890";
  const std::string head = token.substr(0, 22);
  const std::string method = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  auto violations = std::make_shared<common::v1::ServiceError>();
  violations->set_service("keyhoard");
  violations->set_code("BadRequest");
  for (const auto& [field, message] : {std::pair<std::string, std::string>{"spec.a", "was " + head},
                                       {"spec.b", token.substr(22) + " rest"}}) {
    auto* v = violations->mutable_bad_request()->add_violations();
    v->set_field(field);
    v->set_message(message);
  }
  common::v1::Warnings warnings;
  auto* w = warnings.add_warnings();
  w->set_target(common::v1::Warning::TARGET_CLI);
  w->set_summary("was " + head);
  w->set_details("see the docs");
  struct Case {
    const char* name;
    fakecloud::Fault fault;
    std::string shown;  // what standard error shows of the server's texts
  };
  const std::string message = "token was " + head;
  const Case cases[] = {
      {"the message alone", {grpc::StatusCode::INVALID_ARGUMENT, message}, "desc = token was **HIDDEN**\n"},
      {"the message before the request ID",
       {.code = grpc::StatusCode::INVALID_ARGUMENT, .message = message, .initialMetadata = {{"x-request-id", "req-0001"}}},
       "desc = token was **HIDDEN** request = req-0001\n"},
      {"the message and a violation before the next",
       {.code = grpc::StatusCode::INVALID_ARGUMENT, .message = message, .details = {violations}},
       "desc = token was **HIDDEN**\ncaused by service error:\n  Bad Request BadRequest: service keyhoard, violations:\n"
       "    spec.a: was **HIDDEN**\n    spec.b: **HIDDEN** rest\n"},
      {"a warning's summary before its details",
       {.code = grpc::StatusCode::INVALID_ARGUMENT,
        .message = "refused",
        .trailingMetadata = {{fakecloud::kWarningsTrailer, warnings.SerializeAsString()}}},
       "Warning: was **HIDDEN**\n  see the docs\n"},
  };
  for (const Case& c : cases) {
    cloud_->ClearFaults();
    cloud_->ClearJournal();
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    cloud_->InjectFault(method, c.fault);
    auto r = run({"keyhoard", "secret-version", "create", "--parent-id", "keyhoardsecret-e00abc", "--payload",
                  R"([{"key":"k","string_value":")" + token + R"("}])"});
    ASSERT_EQ(cloud_->CallsTo(method).size(), 1u) << c.name << ": " << r.err;
    EXPECT_EQ(r.exitCode, 3) << c.name << ": " << r.err;
    EXPECT_TRUE(contains(r.err, c.shown)) << c.name << ": " << r.err;
    expectHidden(r, {head}, c.name);
  }
}

// A server that echoes payload values as PyYAML dumps them by default (in
// ASCII: "\u043F", "\xE9", "\_" for a no-break space) at every width from
// 10 to 59 and at 80, folded after escapes and at blanks, has each hidden
// on standard error and in the log: values of Cyrillic, CJK and Latin-1
// letters, a short one, one without blanks, one that begins with its
// marker.
TEST_F(EchoedRequestSecretsE2E, PyYAMLsDumpsOfNonLatinValuesAreHidden) {
  if (!yamldoc::testing::HavePyYAML()) GTEST_SKIP() << "python3 with PyYAML is not installed";
  const std::string method = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  const std::vector<std::string> values = {
      "пароль секрет ключ от двери SECRETQ93x", "пароль секрет ключи SECRETQ92x", "密码 秘密 令牌 钥匙 门锁 SECRETQ94x",
      "café crème brûlée à la carte SECRETQ95x", "парольсекретключотдвериSECRETQ96x",
      "pass\u00a0word\u00a0here SECRETQ97x", "SECRETQ98x ash tea pen red rope"};
  // Every width from the narrowest PyYAML folds at, and its default.
  std::vector<int> widths;
  for (int w = 10; w < 60; ++w) widths.push_back(w);
  widths.push_back(80);
  testing::ProcessOptions dump;
  dump.args = {"-c", R"(
import json, sys, yaml
values, widths = json.load(sys.stdin)
print(json.dumps([[yaml.safe_dump({'message': v}, width=w) for w in widths] for v in values]))
)"};
  dump.stdinData = nlohmann::json::array({values, widths}).dump();
  const testing::ProcessResult dumped = testing::RunProcess(yamldoc::testing::kPython, dump);
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  const nlohmann::json dumps = nlohmann::json::parse(dumped.out);
  nlohmann::json payload = nlohmann::json::array();
  for (size_t i = 0; i < values.size(); ++i) payload.push_back({{"key", "k" + std::to_string(i)}, {"stringValue", values[i]}});
  // A status message fits in a header: a few dumps to an echo.
  constexpr size_t kDumpsAnEcho = 9;
  for (size_t i = 0; i < values.size(); ++i) {
    for (size_t first = 0; first < widths.size(); first += kDumpsAnEcho) {
      const size_t last = std::min(first + kDumpsAnEcho, widths.size());
      std::string echo;
      for (size_t w = first; w < last; ++w) echo += dumps[i][w].get<std::string>() + "---\n";
      const std::string marker = values[i].substr(values[i].find("SECRETQ"), 10);
      const auto r = runRefusedEchoing(method, echo,
                                       {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload", payload.dump()});
      ASSERT_EQ(cloud_->CallsTo(method).size(), 1u) << r.err;
      EXPECT_EQ(r.exitCode, 3) << r.err;
      expectHidden(r, {marker}, marker + " in:\n" + echo);
      // Each dump is hidden on its own and whole (no escape of its letters,
      // no word of it left), the text around it kept.
      size_t hidden = 0;
      for (size_t at = r.err.find("**HIDDEN**"); at != std::string::npos; at = r.err.find("**HIDDEN**", at + 1)) ++hidden;
      EXPECT_EQ(hidden, last - first) << r.err;
      for (const char* piece : {"\\u", "\\x", "\\_", "ash", "rope", "carte", "here"}) {
        EXPECT_FALSE(contains(r.err, piece)) << piece << " in:\n" << r.err;
      }
      EXPECT_TRUE(contains(r.err, "value message: ")) << r.err;
      EXPECT_TRUE(contains(r.err, " was refused")) << r.err;
    }
  }
}

// A value with percent escapes of its own across its line breaks, dumped by
// PyYAML in the double-quoted style at every narrow width, folded inside
// those escapes: each dump is hidden whole on standard error and in the log.
TEST_F(EchoedRequestSecretsE2E, PyYAMLsNarrowDumpsFoldedInsideAValuesOwnEscapesAreHidden) {
  if (!yamldoc::testing::HavePyYAML()) GTEST_SKIP() << "python3 with PyYAML is not installed";
  const std::string method = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  const std::string value = "2ef\r%\raa%\ra2";
  testing::ProcessOptions dump;
  dump.args = {"-c", R"(
import json, sys, yaml
v = json.load(sys.stdin)
print(json.dumps(''.join(yaml.safe_dump(v, width=w, default_style='"') + '---\n' for w in range(5, 13))))
)"};
  dump.stdinData = nlohmann::json(value).dump();
  const testing::ProcessResult dumped = testing::RunProcess(yamldoc::testing::kPython, dump);
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  const std::string echo = nlohmann::json::parse(dumped.out).get<std::string>();
  const nlohmann::json payload = nlohmann::json::array({{{"key", "k"}, {"stringValue", value}}});
  const auto r = runRefusedEchoing(method, echo, {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload", payload.dump()});
  ASSERT_EQ(cloud_->CallsTo(method).size(), 1u) << r.err;
  expectHidden(r, {"2ef", "aa%", "a2\""}, echo);
  size_t hidden = 0;
  for (size_t at = r.err.find("**HIDDEN**"); at != std::string::npos; at = r.err.find("**HIDDEN**", at + 1)) ++hidden;
  EXPECT_EQ(hidden, 8u) << r.err;
}

// A payload of many values of short words, held by the words of a window
// of each: one echoed with its blanks written otherwise, wrapped, or on one
// line with HTML's no-break spaces is hidden on standard error and in the
// log; the call carries every value as given.
TEST_F(EchoedRequestSecretsE2E, AnEchoedValueOfWordsAmongManyIsHidden) {
  const std::string method = "/tarvix.keyhoard.v1.SecretVersionService/Create";
  const std::vector<std::string> words = {"alpha", "bravo", "delta", "echo", "golf", "kilo", "lima", "mike"};
  std::vector<std::string> values;
  nlohmann::json payload = nlohmann::json::array();
  for (size_t i = 0; i < 24; ++i) {
    std::string value;
    for (size_t k = 0; value.size() < 300; ++k) value += (k > 0 ? " " : "") + words[(i * 7 + k * k * 3 + k / 5) % words.size()];
    values.push_back(value);
    payload.push_back({{"key", "k" + std::to_string(i)}, {"stringValue", value}});
  }
  const std::string& value = values[5];
  std::string doubled = value;
  for (size_t at = doubled.find(' '); at != std::string::npos; at = doubled.find(' ', at + 2)) doubled.insert(at, " ");
  std::string wrapped = value;
  for (size_t at = wrapped.find(' ', 60); at != std::string::npos; at = wrapped.find(' ', at + 60)) wrapped[at] = '\n';
  std::string spaced = value;
  for (size_t at = spaced.find(' '); at != std::string::npos; at = spaced.find(' ', at + 6)) spaced.replace(at, 1, "&nbsp;");
  for (const std::string& echo : {doubled, wrapped, spaced}) {
    const auto r =
        runRefusedEchoing(method, echo, {"keyhoard", "secret-version", "create", "--parent-id", "s", "--payload", payload.dump()});
    ASSERT_EQ(cloud_->CallsTo(method).size(), 1u) << r.err;
    EXPECT_TRUE(contains(cloud_->CallsTo(method)[0].requestJSON, values[23])) << "the request carries the values as given";
    EXPECT_EQ(r.exitCode, 3) << r.err;
    expectHidden(r, {value.substr(100, 40), echo.substr(150, 30)}, echo.substr(0, 40));
    EXPECT_TRUE(contains(r.err, "value **HIDDEN** was refused")) << r.err;
  }
}

// The token the CLI makes for an endpoint is handed to the user once, on
// its own line, and hidden wherever else it shows.
TEST_F(EchoedRequestSecretsE2E, TheGeneratedEndpointTokenIsShownOnceAndHiddenElsewhere) {
  const std::string method = "/tarvix.ai.v1.EndpointService/Create";
  cloud_->SetHandler(method, [](const google::protobuf::Message& request, google::protobuf::Message&) {
    std::string json;
    (void)schemadocs::MessageToJson(request, &json, {});
    const std::string token = nlohmann::json::parse(json)["spec"]["authToken"];
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, refusal(token));
  });
  auto r = run({"ai", "endpoint", "create", "--image", "img", "--auth", "token", "--async"});
  ASSERT_EQ(cloud_->CallsTo(method).size(), 1u) << r.err;
  const std::string token = nlohmann::json::parse(cloud_->CallsTo(method)[0].requestJSON)["spec"]["auth_token"];
  ASSERT_EQ(token.size(), 20u);
  EXPECT_NE(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.err.starts_with("Token: " + token + "\n")) << r.err;
  testing::ProcessResult rest = r;
  rest.err = r.err.substr(("Token: " + token + "\n").size());
  expectHidden(rest, {token}, "the generated token");
}

}  // namespace
}  // namespace tarvix
