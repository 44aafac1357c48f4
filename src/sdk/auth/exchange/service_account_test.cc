/*
 * Tests the key parser, the file readers, the cache and the assertion signer against generated
 * keys and temporary files. The parsing, credentials and path tests are tables in which an empty
 * expected error means success. The cache test uses a counting reader in place of a real source,
 * so it can tell how often the source was read. The assertion test fixes the clock, which makes
 * the claims predictable to the byte.
 */
#include "sdk/auth/exchange/service_account.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/fs/testing_tempdir.h"
#include "sdk/auth/exchange/jwt.h"
#include "testing/credfake/keys.h"

namespace tarvix::auth::service_account_test {
namespace {

using fs::testing::TempDir;
const Context bg = Context::Background();

// Generating an RSA key is slow, so the first use makes one pair and the later ones share it.
const credfake::KeyPair& key() {
  static const credfake::KeyPair k = credfake::GenerateRSAKey();
  return k;
}

// The search resumes behind the inserted text. Otherwise "PRIVATE KEY" would be found again inside
// "RSA PRIVATE KEY" and the loop would not end. Both the BEGIN and the END line are changed, so
// the block stays well formed.
std::string relabel(std::string pem, const std::string& from, const std::string& to) {
  for (size_t at = pem.find(from); at != std::string::npos; at = pem.find(from, at + to.size())) {
    pem.replace(at, from.size(), to);
  }
  return pem;
}

TEST(ServiceAccountKeys, ParsePrivateKey) {
  struct Case {
    const char* name;
    std::string pem;
    std::string wantErr;  // empty: parses
  };
  // The two relabelled keys show that the content decides and not the label. The trailing-text
  // case has a second, broken block that would fail if anything after the first were read.
  const Case cases[] = {
      {"PKCS #8", key().privatePKCS8, ""},
      {"PKCS #1", key().privatePKCS1, ""},
      {"PKCS #8 under the PKCS #1 label", relabel(key().privatePKCS8, "PRIVATE KEY", "RSA PRIVATE KEY"), ""},
      {"PKCS #1 under the PKCS #8 label", relabel(key().privatePKCS1, "RSA PRIVATE KEY", "PRIVATE KEY"), ""},
      {"trailing text ignored", key().privatePKCS8 + "garbage\n-----BEGIN X-----\n", ""},
      {"EC key", credfake::GenerateECKeyPKCS8(), "key is not a valid RSA private key"},
      {"no PEM block", "not a key", "invalid key: Key must be a PEM encoded PKCS1 or PKCS8 key"},
  };
  for (const Case& c : cases) {
    auto got = ParsePrivateKey(c.pem);
    if (c.wantErr.empty()) {
      EXPECT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
    }
  }
}

// Calls ServiceAccount instead of SubjectCredentials, so that the key field is parsed too and the
// "bad key" case can fail after validation has passed.
TEST(ServiceAccountKeys, CredentialsFile) {
  auto doc = [](nlohmann::json subject) { return nlohmann::json{{"subject-credentials", subject}}.dump(); };
  nlohmann::json good = {{"alg", "RS256"}, {"private-key", key().privatePKCS8}, {"kid", "key-1"},
                         {"iss", "sa-1"},  {"sub", "sa-1"}};
  struct Case {
    const char* name;
    std::string content;
    std::string wantErr;
  };
  // Copies the good credentials and sets one member, so a case built with it can fail only for
  // that member.
  auto with = [&](const char* k, nlohmann::json v) {
    nlohmann::json j = good;
    j[k] = v;
    return doc(j);
  };
  // In the case with the credentials given twice, substr(23) cuts the 23 characters
  // {"subject-credentials": from the dumped document. What remains is the good object and the
  // closing brace, which completes the hand-written start. The second key then begins at column 43
  // of the single line.
  const Case cases[] = {
      {"no type", doc(good), ""},
      {"type JWT", with("type", "JWT"), ""},
      {"member names in other case", nlohmann::json{{"Subject-Credentials", good}, {"extra", 1}}.dump(), ""},
      {"lower-case jwt", with("type", "jwt"),
       "invalid service account credentials type: 'jwt', the only supported value is 'JWT'"},
      {"wrong type and algorithm", [&] {
         // Type and algorithm are both wrong here, and the expected message names the type, which
         // pins the order of the checks.
         nlohmann::json j = good;
         j["type"] = "x";
         j["alg"] = "HS256";
         return doc(j);
       }(),
       "invalid service account credentials type: 'x', the only supported value is 'JWT'"},
      {"issuer differs", with("iss", "sa-2"), "invalid service account subject must be the same as issuer: sa-2 != sa-1"},
      {"algorithm", with("alg", "ES256"), "invalid service account algorithm: ES256. Only RS256 is supported"},
      {"not JSON", "{", "parse service account creds: "},
      {"a comma before the end of an object", R"({"subject-credentials": {"kid": "key-1", "iss": "abc",}})",
       "parse service account creds: line 1, column 55: expected a string, found '}'"},
      // The reader keeps the last value of a key: the first would pass
      // unchecked.
      {"an algorithm given twice",
       "{\"subject-credentials\": {\"alg\": \"HS256\",\n  \"alg\": \"RS256\", \"kid\": \"key-1\"}}",
       "parse service account creds: field subject-credentials.alg: given twice (first at line 1, column 26) at line 2, "
       "column 3"},
      {"the credentials given twice", "{\"subject-credentials\": {\"alg\": \"HS256\"}, \"subject-credentials\": " +
           doc(good).substr(23),
       "parse service account creds: field subject-credentials: given twice (first at line 1, column 2) at line 1, "
       "column 43"},
      {"bad key", with("private-key", "nope"),
       "invalid service account private key field: invalid key: Key must be a PEM encoded PKCS1 or PKCS8 key"},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case keeps one case's file from being read by the next.
    TempDir dir;
    std::ofstream(dir / "creds.json") << c.content;
    ServiceAccountCredentialsFileParser parser(dir / "creds.json");
    auto got = parser.ServiceAccount(bg);
    if (c.wantErr.empty()) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ(got->ServiceAccountID, "sa-1") << c.name;
      EXPECT_EQ(got->PublicKeyID, "key-1") << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      // rfind from position 0 tests for a prefix. The "not JSON" case relies on it, as it gives
      // only the wrapper's text and leaves the parser's own wording open.
      EXPECT_EQ(got.error().Message().rfind(c.wantErr, 0), 0u) << c.name << ": " << got.error().Message();
    }
  }
}

TEST(ServiceAccountKeys, Paths) {
  TempDir home;
  const char* old = ::getenv("HOME");
  // The value is copied because setenv may invalidate the text that old points to. Afterwards old
  // serves only to tell whether HOME was set.
  const std::string saved = old ? old : "";
  ::setenv("HOME", home.path().c_str(), 1);
  std::ofstream(home / "key.pem") << key().privatePKCS1;
  ::symlink((home / "key.pem").c_str(), (home / "link.pem").c_str());
  struct Case {
    const char* name;
    std::string path;
    std::string wantErrPrefix;
  };
  const Case cases[] = {
      {"under the home directory", "~/key.pem", ""},
      {"through a link", home / "link.pem", ""},
      {"lone tilde", "~", "invalid path '~'"},
      {"missing", home / "none.pem", "lstat " + (home / "none.pem") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    PrivateKeyFileParser parser(c.path, "k", "sa");
    auto got = parser.ServiceAccount(bg);
    if (c.wantErrPrefix.empty()) {
      EXPECT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      // The whole message is compared, not just its start, so the path in the error must match as
      // well.
      EXPECT_EQ(got.error().Message(), c.wantErrPrefix) << c.name;
    }
  }
  // The path is resolved before the file is opened, so a missing file gives the bare lstat error
  // without the "can't read service account credentials file" prefix.
  ServiceAccountCredentialsFileParser missing(home / "none.json");
  EXPECT_EQ(missing.SubjectCredentials().error().Message(),
            "lstat " + (home / "none.json") + ": No such file or directory");
  if (old) ::setenv("HOME", saved.c_str(), 1);
}

// Stands in for a slow source. The 20 ms sleep gives a second thread time to arrive while the
// first read is still running. The key may be null because the cache stores the account without
// looking inside it.
class CountingReader : public ServiceAccountReader {
 public:
  Result<auth::ServiceAccount> ServiceAccount(const Context&) override {
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (failFirst && reads == 1) return errors::New("transient");
    return auth::ServiceAccount{nullptr, "k", "sa"};
  }
  std::atomic<int> reads{0};
  bool failFirst = false;
};

// The count must be 1 however the threads are scheduled: the later one either joins the running
// read or finds the cached account. The third call, made after both joins, must be served from the
// cache.
TEST(ServiceAccountKeys, CachedServiceAccountReadsOnce) {
  auto reader = std::make_shared<CountingReader>();
  CachedServiceAccount cached(reader);
  std::thread a([&] { EXPECT_TRUE(cached.ServiceAccount(bg).ok()); });
  std::thread b([&] { EXPECT_TRUE(cached.ServiceAccount(bg).ok()); });
  a.join();
  b.join();
  EXPECT_TRUE(cached.ServiceAccount(bg).ok());
  EXPECT_EQ(reader->reads.load(), 1);

  // The first read fails and must not be cached, so the second call reads again and the count is
  // 2.
  auto flaky = std::make_shared<CountingReader>();
  flaky->failFirst = true;
  CachedServiceAccount retried(flaky);
  EXPECT_FALSE(retried.ServiceAccount(bg).ok());
  EXPECT_TRUE(retried.ServiceAccount(bg).ok());
  EXPECT_EQ(flaky->reads.load(), 2);
}

TEST(ServiceAccountKeys, Assertion) {
  auto parsed = ParsePrivateKey(key().privatePKCS8);
  ASSERT_TRUE(parsed.ok());
  // The extra 400 ms must vanish from the claims: iat is expected as 1700000000 and exp as
  // 1700000060.
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)) +
                   std::chrono::milliseconds(400);
  ServiceAccount account{*parsed, "key-1", "sa-1"};
  auto jwt = SignServiceAccountAssertion(account, "tokens.example", now);
  ASSERT_TRUE(jwt.ok());
  EXPECT_TRUE(credfake::VerifyRS256(*jwt, key().publicPEM));
  auto decoded = credfake::DecodeJWT(*jwt);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->headerJSON, R"({"alg":"RS256","kid":"key-1","typ":"JWT"})");
  EXPECT_EQ(decoded->claimsJSON,
            R"({"iss":"sa-1","sub":"sa-1","aud":["tokens.example"],"exp":1700000060,"iat":1700000000})");
  // Adding 500 ms gives 1700000000.9, still the same second, so the signed text is unchanged. The
  // signature matches too, because PKCS #1 v1.5 signing uses no random input.
  EXPECT_EQ(*SignServiceAccountAssertion(account, "tokens.example", now + std::chrono::milliseconds(500)), *jwt)
      << "same second, same key: the same assertion";
  // An empty account ID must remove both iss and sub, not write them as empty strings.
  auto noID = SignServiceAccountAssertion({*parsed, "key-1", ""}, "tokens.example", now);
  EXPECT_EQ(credfake::DecodeJWT(*noID)->claimsJSON, R"({"aud":["tokens.example"],"exp":1700000060,"iat":1700000000})");
}

TEST(ServiceAccountKeys, CredentialsDocument) {
  // The key text is no real key, which is enough because the document writer does not parse it.
  // Its line breaks must come out as the JSON escape \n, which the raw string below spells as two
  // characters.
  SubjectCredentials creds{"JWT", "RS256", "-----BEGIN\nx\n", "kid-1", "sa", "sa"};
  EXPECT_EQ(MarshalServiceAccountCredentials(creds, false).value(),
            R"({"subject-credentials":{"type":"JWT","alg":"RS256","private-key":"-----BEGIN\nx\n","kid":"kid-1","iss":"sa","sub":"sa"}})");
  // The type is set in creds, so its absence here comes from suppressType and not from an empty
  // field.
  EXPECT_EQ(MarshalServiceAccountCredentials(creds, true).value().find("\"type\""), std::string::npos);
}

}  // namespace
}  // namespace tarvix::auth::service_account_test
