#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "sdk/logging/recording_handler_test.h"
#include "sdk/auth/exchange/exchange_tokener.h"
#include "sdk/auth/federation/federation_tokener.h"
#include "sdk/auth/filecache/file_cached_tokener.h"
#include "sdk/auth/filecache/file_tokener.h"
#include "sdk/auth/imds/imds_tokener.h"
#include "sdk/auth/tokener/basic_tokeners.h"
#include "sdk/auth/tokener/cached_tokener.h"
#include "sdk/config/reader/config_reader.h"
#include "sdk/config/reader/reader_testing.h"
#include "testing/credfake/keys.h"

namespace tarvix::config::credentials_test {
namespace {

using fs::testing::TempDir;
using testing::CleanEnv;
using testing::ScopedEnv;
using testing::WriteConfig;

const Context bg = Context::Background();

// Keeps every record, and every attribute value in one list.
class LogRecorder : public sdklog::RecordingHandler {
 public:
  void Handle(sdklog::Level level, sdklog::Message message, const std::vector<sdklog::Attr>& attrs) override {
    RecordingHandler::Handle(level, message, attrs);
    std::lock_guard lock(mu_);
    for (const auto& a : attrs) values_.push_back(a.value);
  }
  std::vector<std::string> Values() {
    std::lock_guard lock(mu_);
    return values_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> values_;
};

// The providers of a stack, outermost first, by their dynamic type.
template <class T>
T* find(const std::shared_ptr<auth::BearerTokener>& top) {
  std::shared_ptr<auth::BearerTokener> t = top;
  while (t) {
    if (auto* hit = dynamic_cast<T*>(t.get())) return hit;
    auto* w = dynamic_cast<auth::Wrapper*>(t.get());
    if (!w) break;
    t = w->Unwrap();
  }
  return nullptr;
}

DeferredClientFunc noSDK() {
  return []() -> Result<std::shared_ptr<iface::SDK>> { return errors::New("SDK is not initialized"); };
}

struct Resolution {
  std::shared_ptr<configReader> reader;
  Result<std::shared_ptr<auth::BearerTokener>> tokener = errors::New("not resolved");
  std::shared_ptr<LogRecorder> log = std::make_shared<LogRecorder>();
  std::shared_ptr<testing::RecordingReaderMetrics> metrics = std::make_shared<testing::RecordingReaderMetrics>();
};

Resolution resolve(const TempDir& dir, const std::string& profileYAML, std::vector<ReaderOption> extra = {}) {
  Resolution r;
  r.reader = std::make_shared<configReader>();
  std::vector<ReaderOption> opts = {WithPath(WriteConfig(dir, "profiles:\n  p:\n" + profileYAML)),
                                    WithLogger(sdklog::Logger(r.log)), config::WithMetrics(r.metrics),
                                    WithDeferredClientFunc(noSDK())};
  opts.insert(opts.end(), extra.begin(), extra.end());
  r.reader->SetOptions(opts);
  if (Error err = r.reader->Load(bg)) {
    r.tokener = err;
    return r;
  }
  r.tokener = r.reader->GetCredentials(bg);
  return r;
}

std::string indent(const std::string& key, const std::string& value) { return "    " + key + ": " + value + "\n"; }

TEST(Credentials, Precedence) {
  const auto key = credfake::GenerateRSAKey();
  TempDir dir;
  std::ofstream(dir / "token") << "file-token";
  std::ofstream(dir / "creds.json") << auth::MarshalServiceAccountCredentials(
      {"JWT", "RS256", key.privatePKCS8, "kid-f", "sa-f", "sa-f"}, false).value();
  std::ofstream(dir / "key.pem") << key.privatePKCS1;
  std::ofstream(dir / "federated.jwt") << "eyJhbGciOi.eyJzdWIi.c2ln";
  std::string inlineKey = "    private-key: |\n";
  for (size_t at = 0; at < key.privatePKCS8.size();) {
    const size_t nl = key.privatePKCS8.find('\n', at);
    inlineKey += "        " + key.privatePKCS8.substr(at, nl - at) + "\n";
    at = nl + 1;
  }
  struct Case {
    const char* name;
    std::optional<std::string> envToken;
    std::string profile;
    std::string wantSource;
    std::string wantName;  // the cache name of a file-cached stack
    std::string wantErr;
  };
  const Case cases[] = {
      {"environment token beats federation without client ID", "env-token",
       indent("auth-type", "federation"), "env", "", ""},
      {"blank environment token", "   ", indent("token-file", dir / "token"), "token-file", "", ""},
      {"token file beats token endpoint",
       std::nullopt, indent("token-file", dir / "token") + indent("token-endpoint", "http://127.0.0.1:1/t"),
       "token-file", "", ""},
      {"token file beats a service account", std::nullopt,
       indent("token-file", dir / "token") + indent("auth-type", "service account"), "token-file", "", ""},
      {"token endpoint", std::nullopt, indent("token-endpoint", "http://127.0.0.1:1/t"), "imds", "", ""},
      {"hyphenated auth type", std::nullopt, indent("auth-type", "service-account"), "unknown", "",
       "config: unsupported auth type: service-account"},
      {"empty auth type", std::nullopt, indent("endpoint", "e"), "unknown", "", "config: unsupported auth type: "},
      {"federation without client ID", std::nullopt, indent("auth-type", "federation"), "federation", "",
       "missing client ID for federation auth"},
      {"credentials file and account ID", std::nullopt,
       indent("auth-type", "service account") + indent("service-account-credentials-file-path", dir / "creds.json") +
           indent("service-account-id", "sa-f"),
       "service-account", "", "incomplete service account configuration: provide either"},
      {"credentials file", std::nullopt,
       indent("auth-type", "service account") + indent("service-account-credentials-file-path", dir / "creds.json"),
       "service-account", "service-account/sa-f/kid-f", ""},
      {"inline key", std::nullopt,
       indent("auth-type", "service account") + indent("service-account-id", "sa-1") +
           indent("public-key-id", "kid-1") + inlineKey + indent("private-key-file-path", dir / "key.pem"),
       "service-account", "service-account/sa-1/kid-1", ""},
      {"key file", std::nullopt,
       indent("auth-type", "service account") + indent("service-account-id", "sa-2") +
           indent("public-key-id", "kid-2") + indent("private-key-file-path", dir / "key.pem"),
       "service-account", "service-account/sa-2/kid-2", ""},
      {"federated credentials", std::nullopt,
       indent("auth-type", "service account") + indent("service-account-id", "sa-3") +
           indent("federated-subject-credentials-file-path", dir / "federated.jwt"),
       "service-account", "federated-credentials/sa-3/" + (dir / "federated.jwt"), ""},
      {"federated file with a key ID but no key", std::nullopt,
       indent("auth-type", "service account") + indent("service-account-id", "sa-3") +
           indent("public-key-id", "kid") + indent("federated-subject-credentials-file-path", dir / "federated.jwt"),
       "service-account", "", "incomplete service account configuration"},
  };
  for (const Case& c : cases) {
    auto env = CleanEnv();
    ScopedEnv token({{"TARVIX_IAM_TOKEN", c.envToken}});
    TempDir configDir;
    Resolution r = resolve(configDir, c.profile);
    const std::vector<std::string> wantMetrics = {
        "ConfigLoad file success", "CredentialsResolve " + c.wantSource + (c.wantErr.empty() ? " success" : " error")};
    EXPECT_EQ(r.metrics->ReaderLines(), wantMetrics) << c.name;
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(r.tokener.ok()) << c.name;
      EXPECT_EQ(r.tokener.error().Message().rfind(c.wantErr, 0), 0u) << c.name << ": " << r.tokener.error().Message();
      continue;
    }
    ASSERT_TRUE(r.tokener.ok()) << c.name << ": " << r.tokener.error().Message();
    const auto& t = *r.tokener;
    if (c.wantSource == "env") {
      EXPECT_NE(find<auth::StaticBearerToken>(t), nullptr) << c.name;
    } else if (c.wantSource == "token-file") {
      EXPECT_NE(find<auth::FileTokener>(t), nullptr) << c.name;
      EXPECT_EQ(find<auth::ExchangeableBearerTokener>(t), nullptr) << c.name;
    } else if (c.wantSource == "imds") {
      EXPECT_NE(find<auth::IMDSTokenizer>(t), nullptr) << c.name;
    } else {
      auto* cached = find<auth::RenewableFileCachedTokener>(t);
      ASSERT_NE(cached, nullptr) << c.name;
      EXPECT_EQ(cached->Name(), c.wantName) << c.name;
      EXPECT_NE(find<auth::ExchangeableBearerTokener>(t), nullptr) << c.name;
    }
  }
}

TEST(Credentials, Warnings) {
  const auto key = credfake::GenerateRSAKey();
  TempDir dir;
  std::ofstream(dir / "key.pem") << key.privatePKCS1;
  std::ofstream(dir / "federated.jwt") << "jwt";
  auto env = CleanEnv();
  std::string inlineKey = "    private-key: \"";
  for (char ch : key.privatePKCS8) inlineKey += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  inlineKey += "\"\n";
  Resolution r = resolve(dir, indent("auth-type", "service account") + indent("service-account-id", "sa") +
                                  indent("public-key-id", "kid") + inlineKey +
                                  indent("private-key-file-path", dir / "key.pem") +
                                  indent("federated-subject-credentials-file-path", dir / "federated.jwt"));
  ASSERT_TRUE(r.tokener.ok()) << r.tokener.error().Message();
  EXPECT_EQ(r.log->Find("ignoring file private key because inline private key is provided").size(), 1u);
  EXPECT_EQ(r.log->Find("federated subject credentials file is ignored because key-based credentials are used").size(),
            1u);
  for (const auto& value : r.log->Values()) EXPECT_EQ(value.find("PRIVATE KEY"), std::string::npos) << value;
}

TEST(Credentials, FederationChain) {
  auto env = CleanEnv();
  TempDir dir;
  Resolution r = resolve(dir, indent("auth-type", "federation") + indent("federation-endpoint", "https://f.example") +
                                  indent("federation-id", "fed-1"),
                         {WithClientID("tarvix-cli"), WithoutBrowserOpen()});
  ASSERT_TRUE(r.tokener.ok()) << r.tokener.error().Message();
  auto* sync = dynamic_cast<auth::InAppSyncTokener*>(r.tokener->get());
  ASSERT_NE(sync, nullptr);
  auto* cached = dynamic_cast<auth::RenewableFileCachedTokener*>(sync->Unwrap().get());
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->Name(), "federation/https://f.example/fed-1/p");
  auto* federation = dynamic_cast<auth::FederationTokener*>(cached->Unwrap().get());
  ASSERT_NE(federation, nullptr);
  EXPECT_TRUE(federation->noBrowserOpen());
}

TEST(Credentials, Impersonation) {
  struct Case {
    const char* name;
    std::string profileTarget;
    std::string optionTarget;
    bool wantWrapped;
  };
  const Case cases[] = {
      {"neither", "", "", false},
      {"profile", "sa-profile", "", true},
      {"option overrides the profile", "sa-profile", "sa-flag", true},
  };
  for (const Case& c : cases) {
    auto env = CleanEnv();
    TempDir dir;
    std::string profile = indent("token-endpoint", "http://127.0.0.1:1/t");
    if (!c.profileTarget.empty()) profile += indent("impersonate-service-account-id", c.profileTarget);
    std::vector<ReaderOption> extra;
    if (!c.optionTarget.empty()) extra.push_back(WithImpersonate(c.optionTarget));
    Resolution r = resolve(dir, profile, extra);
    ASSERT_TRUE(r.tokener.ok()) << c.name;
    auto got = r.reader->AddImpersonationIfSet(bg, *r.tokener);
    ASSERT_TRUE(got.ok()) << c.name;
    if (!c.wantWrapped) {
      EXPECT_EQ(*got, *r.tokener) << c.name;
      continue;
    }
    EXPECT_NE(dynamic_cast<auth::CachedServiceTokener*>(got->get()), nullptr) << c.name;
    auto* imp = find<auth::ExchangeImpersonatedBearerTokener>(*got);
    ASSERT_NE(imp, nullptr) << c.name;
    const std::string want = c.optionTarget.empty() ? c.profileTarget : c.optionTarget;
    bool named = false;
    for (const auto& a : imp->LogValue()) named = named || (a.key == "service_account_id" && a.value == want);
    EXPECT_TRUE(named) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::config::credentials_test
