// End-to-end tests of `cluster get-credentials` and `cluster get-token`: the
// real binary against the fake cloud, and the real kubectl reaching a fake
// Kubernetes API on loopback HTTPS through the exec plugin the kubeconfig
// names. The fake API answers /version only for the profile's token.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/testing_tempdir.h"
#include "base/env/env.h"
#include "base/yaml/testing_documents.h"
#include "base/yaml/testing_printable.h"
#include "base/yaml/testing_pyyaml.h"
#include "base/yaml/testing_shapes.h"
#include "cli/custom/mk8s/get_credentials.h"
#include "cli/custom/mk8s/kubeconfig.h"
#include "tarvix/iam/v1/profile_service.pb.h"
#include "tarvix/mk8s/v1/cluster.pb.h"
#include "tarvix/mk8s/v1/cluster_service.pb.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/process/process.h"
#include "testing/process/unprivileged.h"
#include "testing/tlsfake/tls_server.h"

namespace tarvix::mk8s {
namespace {

namespace sfs = std::filesystem;
using json = nlohmann::json;

const char* const kProfileGet = "/tarvix.iam.v1.ProfileService/Get";
const char* const kClusterGet = "/tarvix.mk8s.v1.ClusterService/Get";
const char* const kToken = "kube-token-42";
const char* const kEntry = "tarvix-mk8s-prod-e00abc123";

class CredentialsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeTempDir();
    sfs::create_directories(home_ + "/.tarvix");
    std::ofstream(home_ + "/token") << kToken;
    std::ofstream(home_ + "/.tarvix/config.yaml") << "profiles:\n  dev:\n    token-file: " << home_ << "/token\n";
    ::chmod((home_ + "/.tarvix/config.yaml").c_str(), 0600);
    auto pki = fakecloud::GenerateTestPKI();
    ASSERT_TRUE(pki.ok());
    pki_ = *pki;
    api_ = std::make_unique<tlsfake::TLSServer>(pki_, [](SSL* ssl, int) {
      const std::string head = tlsfake::ReadRequestHead(ssl);
      const bool ours = head.find("\r\nAuthorization: Bearer " + std::string(kToken) + "\r\n") != std::string::npos;
      if (head.rfind("GET /version", 0) == 0 && ours) {
        tlsfake::WriteResponse(ssl, "200 OK", "Content-Type: application/json\r\n",
                               R"({"major":"1","minor":"31","gitVersion":"v1.31.2-fake"})");
      } else {
        tlsfake::WriteResponse(ssl, "401 Unauthorized", "Content-Type: application/json\r\n",
                               R"({"kind":"Status","apiVersion":"v1","status":"Failure","code":401})");
      }
    });

    fakecloud::Options options;
    options.tls = false;
    auto started = fakecloud::FakeCloud::Start(options);
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    cloud_->SetHandler(kProfileGet, [](const google::protobuf::Message&, google::protobuf::Message& response) {
      dynamic_cast<iam::v1::GetProfileResponse&>(response).mutable_service_account_profile();
      return grpc::Status::OK;
    });
    cloud_->SetHandler(kClusterGet, [this](const google::protobuf::Message& req, google::protobuf::Message& res) {
      const auto& id = dynamic_cast<const v1::GetClusterRequest&>(req).id();
      auto& cluster = dynamic_cast<v1::Cluster&>(res);
      if (id.empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "id is required");
      cluster.mutable_metadata()->set_id(id);
      cluster.mutable_metadata()->set_name(id == "mk8scluster-e00esc" ? "p\x1b[2Jx\x07" : "prod");
      auto* cp = cluster.mutable_status()->mutable_control_plane();
      if (id != "mk8scluster-e00bare") {
        cp->mutable_endpoints()->set_public_endpoint("https://" + api_->Addr());
        cp->mutable_auth()->set_cluster_ca_certificate(pki_.caCertPEM);
      }
      return grpc::Status::OK;
    });
  }
  void TearDown() override {
    cloud_.reset();
    api_.reset();
    testing::RemoveAll(home_);
  }

  std::map<std::string, std::string> env() {
    auto e = testing::IsolatedEnv(home_);
    e["ZORP_OVERRIDE_RESOLVERS"] = "*=" + cloud_->Address() + ";insecure";
    return e;
  }
  testing::ProcessResult run(const std::string& program, std::vector<std::string> args,
                             std::map<std::string, std::string> extra = {}) {
    testing::ProcessOptions o;
    o.args = std::move(args);
    o.env = env();
    for (auto& [k, v] : extra) o.env[k] = v;
    return testing::RunProcess(program, o);
  }
  testing::ProcessResult tarvix(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
    return run(testing::TarvixBinary(), std::move(args), std::move(extra));
  }
  testing::ProcessResult getCredentials(std::vector<std::string> more, std::map<std::string, std::string> extra = {}) {
    std::vector<std::string> args = {"mk8s", "cluster", "get-credentials", "--id", "mk8scluster-e00abc123"};
    args.insert(args.end(), more.begin(), more.end());
    return tarvix(std::move(args), std::move(extra));
  }
  json view(const std::string& kubeconfig) {
    auto r = run("/usr/bin/kubectl", {"config", "view", "--raw", "-o", "json", "--kubeconfig", kubeconfig});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return json::parse(r.out, nullptr, false);
  }
  // What kubectl reads in a file that read as before did once the command
  // has set the entries made (as kubectl reads them from a new file) in it,
  // the context named context (empty: the entry's name).
  static json withEntriesSet(json before, const json& made, const std::string& context) {
    // kubectl lists the entries by name.
    const auto set = [](json& doc, const char* list, const json& entry) {
      json& entries = doc[list];
      if (!entries.is_array()) entries = json::array();
      const auto named = [&entry](const json& old) { return old["name"] == entry["name"]; };
      if (auto old = std::find_if(entries.begin(), entries.end(), named); old != entries.end()) {
        *old = entry;
      } else {
        entries.push_back(entry);
      }
      std::sort(entries.begin(), entries.end(), [](const json& a, const json& b) { return a["name"] < b["name"]; });
    };
    set(before, "clusters", made["clusters"][0]);
    set(before, "users", made["users"][0]);
    json entry = made["contexts"][0];
    if (!context.empty()) entry["name"] = context;
    set(before, "contexts", entry);
    before["current-context"] = entry["name"];
    return before;
  }
  // A kubectl on the front of PATH that reports the given client version.
  std::map<std::string, std::string> fakeKubectl(const std::string& reply) {
    sfs::create_directories(home_ + "/fakebin");
    std::ofstream(home_ + "/fakebin/kubectl") << "#!/bin/sh\ncat <<'EOF'\n" << reply << "\nEOF\n";
    ::chmod((home_ + "/fakebin/kubectl").c_str(), 0755);
    return {{"PATH", home_ + "/fakebin:" + env()["PATH"]}};
  }

  std::string home_;
  fakecloud::TestPKI pki_;
  std::unique_ptr<tlsfake::TLSServer> api_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
};

// The exec plugin end to end: kubectl runs `tarvix mk8s v1 cluster
// get-token` for the profile and sends its token to the API.
TEST_F(CredentialsE2E, KubectlReachesTheClusterThroughTheExecPlugin) {
  ASSERT_TRUE(sfs::exists("/usr/bin/kubectl")) << "kubectl is installed by scripts/install-deps.sh";
  const std::string kc = home_ + "/kc";
  auto r = getCredentials({"--external", "--kubeconfig", kc});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\nContext '" + std::string(kEntry) + "' was added as default to kubeconfig '" + kc +
                       "'.\nCheck connection to cluster using 'kubectl cluster-info  --kubeconfig " + kc +
                       "'.\n\nNote, that authentication depends on 'tarvix' and its config profile 'dev'.\nTo access "
                       "clusters using the Kubernetes API, please use Kubernetes Service Account.\n");
  EXPECT_EQ(fs::testing::ModeOf(kc), 0600);
  EXPECT_FALSE(sfs::exists(kc + ".lock"));

  auto version = run("/usr/bin/kubectl", {"--kubeconfig", kc, "get", "--raw", "/version"});
  ASSERT_EQ(version.exitCode, 0) << version.err;
  EXPECT_NE(version.out.find("v1.31.2-fake"), std::string::npos) << version.out;

  json doc = view(kc);
  EXPECT_EQ(doc["current-context"], kEntry);
  EXPECT_EQ(doc["clusters"][0]["cluster"]["server"], "https://" + api_->Addr());
  const json exec = doc["users"][0]["user"]["exec"];
  EXPECT_EQ(exec["command"], sfs::canonical(testing::TarvixBinary()).string());
  EXPECT_EQ(exec["apiVersion"], "client.authentication.k8s.io/v1beta1");
  EXPECT_EQ(exec["args"], json({"mk8s", "v1", "cluster", "get-token", "--profile", "dev", "--format", "json"}));
  EXPECT_EQ(doc["contexts"][0]["context"], json({{"cluster", kEntry}, {"user", kEntry}}));

  // Impersonation travels into the plugin's arguments.
  ASSERT_EQ(getCredentials({"--external", "--kubeconfig", kc, "--force", "--impersonate-service-account-id",
                            "serviceaccount-e00imp"})
                .exitCode,
            0);
  const json args = view(kc)["users"][0]["user"]["exec"]["args"];
  EXPECT_EQ(args[args.size() - 2], "--impersonate-service-account-id");
  EXPECT_EQ(args[args.size() - 1], "serviceaccount-e00imp");
}

// Re-runs, the context name, foreign entries, the flag and cluster rules,
// and a KUBECONFIG list.
TEST_F(CredentialsE2E, KubeconfigEdits) {
  const std::string kc = home_ + "/.kube/config";
  sfs::create_directories(home_ + "/.kube");
  const std::string foreign =
      "apiVersion: v1\nkind: Config\npreferences:\n  colors: true\nclusters:\n- name: other\n  cluster:\n    server: "
      "https://other.example:6443\n    insecure-skip-tls-verify: true\nusers:\n- name: other\n  user:\n    token: "
      "abc\ncontexts:\n- name: other\n  context:\n    cluster: other\n    user: other\n    namespace: dev\n"
      "current-context: other\n";
  std::ofstream(kc) << foreign;
  ::chmod(kc.c_str(), 0640);

  ASSERT_EQ(getCredentials({"--external"}).exitCode, 0);
  json doc = view(kc);
  EXPECT_EQ(doc["current-context"], kEntry);
  EXPECT_EQ(doc["clusters"].size(), 2u);
  EXPECT_EQ(doc["contexts"][0]["context"]["namespace"], "dev");
  EXPECT_EQ(doc["users"][0]["user"]["token"], "abc");
  EXPECT_EQ(doc["clusters"][0]["cluster"]["insecure-skip-tls-verify"], true);
  EXPECT_EQ(fs::testing::ModeOf(kc), 0640) << "the file keeps its mode";

  const std::string before = *fs::ReadFile(kc, io::kDocumentSizeLimit);
  auto again = getCredentials({"--external"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("context with name '" + std::string(kEntry) + "' already exists in kubeconfig '" + kc +
                           "'. Use '--force' flag to overwrite existing context or remove manually it using "
                           "'kubectl config unset contexts." + kEntry + "'"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(*fs::ReadFile(kc, io::kDocumentSizeLimit), before);

  ASSERT_EQ(getCredentials({"--external", "--context-name", "prod"}).exitCode, 0);
  doc = view(kc);
  EXPECT_EQ(doc["current-context"], "prod");
  EXPECT_EQ(doc["contexts"].size(), 3u) << "the old context stays";

  struct Bad {
    const char* name;
    std::vector<std::string> args;
    std::string want;
  };
  const Bad bad[] = {
      {"neither", {"--id", "mk8scluster-e00abc123"}, "exactly one of '--internal' or '--external' must be set"},
      {"both", {"--id", "mk8scluster-e00abc123", "--internal", "--external"},
       "exactly one of '--internal' or '--external' must be set"},
      {"given false still counts", {"--id", "mk8scluster-e00abc123", "--external", "--internal=false"},
       "exactly one of '--internal' or '--external' must be set"},
      {"no private endpoint", {"--id", "mk8scluster-e00abc123", "--internal", "--context-name", "x"},
       "cluster has empty endpoint"},
      {"neither CA nor endpoint", {"--id", "mk8scluster-e00bare", "--external"}, "cluster doesn't have certificate"},
      {"empty ID reaches the API", {"--external"}, "id is required"},
  };
  const std::string kept = *fs::ReadFile(kc, io::kDocumentSizeLimit);
  for (const Bad& b : bad) {
    std::vector<std::string> args = {"mk8s", "v1alpha1", "cluster", "get-credentials"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    auto r = tarvix(args);
    EXPECT_NE(r.exitCode, 0) << b.name;
    EXPECT_NE(r.err.find(b.want), std::string::npos) << b.name << ": " << r.err;
  }
  EXPECT_EQ(*fs::ReadFile(kc, io::kDocumentSizeLimit), kept);

  // A list is written to its first file, not to one named after the list.
  const std::string first = home_ + "/first.yaml";
  ASSERT_EQ(getCredentials({"--external"}, {{"KUBECONFIG", first + ":" + kc}}).exitCode, 0);
  EXPECT_EQ(view(first)["current-context"], kEntry);
  EXPECT_EQ(fs::testing::ModeOf(first), 0600);
}

// A node the file uses again through an alias (a list, an entry, a name)
// keeps its old content in its other uses when the command sets one of
// them: kubectl reads the file as before, with the entries set added, and
// nothing else changed. Changed in place, one list shared by clusters,
// contexts and users held only the new context.
TEST_F(CredentialsE2E, NodesUsedAgainThroughAliasesKeepTheirOtherUses) {
  // The entries the command sets, as kubectl reads them from a new file.
  const std::string fresh = home_ + "/fresh";
  ASSERT_EQ(getCredentials({"--external", "--kubeconfig", fresh}).exitCode, 0);
  const json made = view(fresh);
  const std::string head = "apiVersion: v1\nkind: Config\n";
  const std::string entry = kEntry;
  struct Case {
    const char* name;
    std::string text;
    std::string context;  // --context-name; empty for the entry name
    bool force = false;   // --force: the context is there
  };
  const Case cases[] = {
      // Lists.
      {"clusters, contexts and users of one empty list", head + "clusters: &E []\ncontexts: *E\nusers: *E\n", ""},
      {"contexts and users of one empty list", head + "contexts: &E []\nusers: *E\n", ""},
      {"clusters and extensions of one list",
       head + "clusters: &L\n- name: other\n  cluster: {server: \"https://other.example\"}\n  extension: {k: v}\n" +
           "extensions: *L\n",
       ""},
      {"clusters through an alias of the extensions",
       head + "extensions: &L [{name: other, extension: {k: v}}]\nclusters: *L\n", ""},
      {"an empty list of clusters and preferences", head + "clusters: &n\npreferences: *n\n", ""},
      // Entries.
      {"an entry that is a cluster and a context",
       head + "clusters:\n- &e\n  name: " + entry + "\n  cluster: {server: \"https://old.example\"}\n" +
           "  context: {cluster: other, user: other}\ncontexts: [*e]\n",
       "ctx"},
      {"a user used again in the extensions",
       head + "users: [&u {name: " + entry + ", user: {token: t}, extension: {k: v}}]\nextensions: [*u]\n", "ctx"},
      // Scalars.
      {"names of the current context",
       head + "current-context: &c other\nclusters: [{name: *c, cluster: {server: \"https://other.example\"}}]\n" +
           "contexts: [{name: *c, context: {cluster: *c, user: *c}}]\nusers: [{name: *c, user: {token: t}}]\n",
       ""},
      {"the current context through an alias of a name",
       head + "contexts: [{name: &c other, context: {cluster: other, user: *c}}]\ncurrent-context: *c\n", ""},
      // The current context was set in its node, which kept the file's
      // plain style: "true" was written plain, which kubectl reads as a
      // boolean and refuses the file for.
      {"a plain current context set to a word other readers type", head + "current-context: other\n", "true"},
      // Lists a merge key brings: the entries set join those it brings,
      // which the file's own list of them replaced.
      {"users a top-level merge key brings",
       head + "x-all: &all\n  users: [{name: me, user: {token: secret-a}}]\n<<: *all\n", ""},
      {"every list a top-level merge key brings",
       head + "x-all: &all\n  clusters: [{name: c, cluster: {server: \"https://c.example\"}}]\n"
              "  contexts: [{name: c, context: {cluster: c, user: me}}]\n"
              "  users: [{name: me, user: {token: secret-a}}]\n  current-context: c\n<<: *all\n",
       ""},
      {"lists of a list of merges, the first winning",
       head + "a: &a {users: [{name: me, user: {token: a}}]}\n"
              "b: &b {users: [{name: not-read, user: {}}], clusters: [{name: c, cluster: {}}]}\n<<: [*a, *b]\n",
       ""},
      {"a merge key after the file's own list, which kubectl reads",
       head + "users: [{name: hidden, user: {}}]\n<<: {users: [{name: me, user: {token: t}}]}\n", ""},
      {"a context a merge key brings, replaced by name",
       head + "x: &x\n  contexts: [{name: ctx, context: {cluster: old, user: old}}, {name: b, context: {}}]\n"
              "<<: *x\n",
       "ctx", true},
  };
  const std::string kc = home_ + "/kc";
  std::vector<std::string> texts;  // each file before and after
  for (const Case& c : cases) {
    std::ofstream(kc, std::ios::trunc) << c.text;
    const json want = withEntriesSet(view(kc), made, c.context);
    std::vector<std::string> args = {"--external", "--kubeconfig", kc};
    if (!c.context.empty()) args.insert(args.end(), {"--context-name", c.context});
    if (c.force) {
      // The context kubectl reads through the merge is there.
      EXPECT_EQ(getCredentials(args).exitCode, 1) << c.name;
      args.push_back("--force");
    }
    auto r = getCredentials(args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    texts.push_back(c.text);
    texts.push_back(*fs::ReadFile(kc, io::kDocumentSizeLimit));
    EXPECT_EQ(view(kc), want) << c.name << "\n" << texts.back();
  }
  // The members kubectl does not show, or shows only in part (the kubectl
  // of some versions leaves out an extension without content), as another
  // reader reads them.
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto reads = yamldoc::testing::ReadWithPyYAML(texts);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& [before, after] = std::pair(reads[2 * i], reads[2 * i + 1]);
    ASSERT_TRUE(before.ok && after.ok) << cases[i].name << ": " << before.error << after.error;
    for (const auto& [key, value] : before.value.items()) {
      if (key == "clusters" || key == "users" || key == "contexts" || key == "current-context") continue;
      EXPECT_EQ(after.value[key], value) << cases[i].name << ": " << key << "\n" << texts[2 * i + 1];
    }
  }
}

// A kubeconfig is read as YAML reads it and written back as it was read:
// kubectl reads the user's entries the same before and after the command
// sets its own, and so does PyYAML. What YAML refuses is refused where it
// stands, before the file changes.
TEST_F(CredentialsE2E, KubeconfigsReadAsYAMLReadsThem) {
  const std::string fresh = home_ + "/fresh";
  ASSERT_EQ(getCredentials({"--external", "--kubeconfig", fresh}).exitCode, 0);
  const json made = view(fresh);
  const std::string head = "apiVersion: v1\nkind: Config\n";
  const std::string other = head + "clusters:\n- name: other\n  cluster:\n    server: https://other.example\n";
  struct Case {
    const char* name;
    std::string text;
    std::string refusal;  // the place and words of the refusal; empty: read
    bool pyyamlReads = true;
  };
  const Case cases[] = {
      // Keep chomping keeps every final line break of a folded scalar.
      {"a folded server that keeps its line breaks",
       head + "clusters:\n- name: other\n  cluster:\n    server: >+\n      https://other.example\n\n\n", ""},
      {"a folded token that keeps them, last in the file",
       head + "users:\n- name: other\n  user:\n    token: >+\n      abc\n      def\n\n", ""},
      // Tags are written back: a null token stays none, binary data binary.
      {"a token tagged null", head + "users:\n- name: other\n  user:\n    token: !!null null\n", ""},
      {"a token of binary data", head + "users:\n- name: other\n  user:\n    token: !!binary aGk=\n", ""},
      {"a number tagged as text", head + "users:\n- name: other\n  user:\n    token: !!str 5\n", ""},
      {"an empty text", head + "users:\n- name: other\n  user:\n    token: !!str\n    username: u\n", ""},
      {"a boolean tagged", other + "    insecure-skip-tls-verify: !!bool yes\n", ""},
      {"a tag of the file's own", other + "    proxy-url: !url http://proxy.example\n", "", false},
      {"a handle of the file's own", "%TAG !e! tag:example.com,2000:\n---\n" + other + "    proxy-url: !e!url x\n", "",
       false},
      {"tagged collections", head + "clusters: !!seq\n- !!map\n  name: other\n  cluster: {server: x}\n", ""},
      // Booleans as YAML 1.1 writes them.
      {"yes", other + "    insecure-skip-tls-verify: yes\n", ""},
      {"On", other + "    insecure-skip-tls-verify: On\n", ""},
      // A carriage return alone breaks the line.
      {"lines broken by carriage returns",
       "apiVersion: v1\rkind: Config\rclusters:\r- name: other\r  cluster:\r    server: https://other.example\r", ""},
      {"a carriage return before a line feed in a literal block",
       head + "users:\n- name: other\n  user:\n    token: |\n      a\r\r\n      b\n", ""},
      // Merge keys under the non-specific tag stay merge keys.
      {"merge keys under the non-specific tag",
       head + "users:\n- name: a\n  user: {! <<: {token: abc}}\n- name: b\n  user: {!<!> <<: {token: def}}\n"
              "- name: c\n  user:\n    ! \"<<\": {token: ghi}\n",
       ""},
      // The merge tag on a key of no text, which kubectl does not merge.
      {"the merge tag on a key of no text",
       head + "users:\n- name: other\n  user: {!!merge : {token: abc}, username: u}\n", ""},
      // Entries kubectl names "", which it loads.
      {"entries without a name",
       head + "clusters: [{name: ~, cluster: {server: \"https://a.test\"}}]\nusers:\n- user: {token: t}\n"
              "contexts: [~]\n",
       ""},
      // Refused, the file as it was.
      {"a key without its colon", other + "    insecure-skip-tls-verify",
       "line 8, column 1: could not find expected ':' (while scanning a simple key at line 7, column 5)"},
      {"a quote never closed in a flow", head + "users: [{name: other, user: {token: 'abc}}]\n",
       "line 4, column 1: found unexpected end of stream (while scanning a quoted scalar at line 3, column 37)"},
      {"a tab before a key", other + "\tinsecure-skip-tls-verify: true\n",
       "line 7, column 1: found a tab character that violates indentation (while scanning a plain scalar at line 6, "
       "column 13)"},
      {"a quote glued to a tag", head + "users:\n- name: other\n  user:\n    token: !t'abc'\n",
       "line 6, column 12: a tag without a value"},
      {"a tag of a handle never declared", head + "users:\n- name: other\n  user:\n    token: !a!b abc\n",
       "line 6, column 12: found undefined tag handle"},
  };
  const std::string kc = home_ + "/kc";
  const bool pyyaml = yamldoc::testing::HavePyYAML();
  for (const Case& c : cases) {
    std::ofstream(kc, std::ios::trunc | std::ios::binary) << c.text;
    auto r = getCredentials({"--external", "--kubeconfig", kc});
    const std::string after = *fs::ReadFile(kc, io::kDocumentSizeLimit);
    if (!c.refusal.empty()) {
      EXPECT_NE(r.exitCode, 0) << c.name;
      EXPECT_NE(r.err.find(c.refusal), std::string::npos) << c.name << ": " << r.err;
      EXPECT_EQ(after, c.text) << c.name;
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    std::ofstream(kc + ".before", std::ios::trunc | std::ios::binary) << c.text;
    EXPECT_EQ(view(kc), withEntriesSet(view(kc + ".before"), made, "")) << c.name << "\n" << after;
    if (!pyyaml || !c.pyyamlReads) continue;
    const auto reads = yamldoc::testing::ReadWithPyYAML({c.text, after});
    ASSERT_TRUE(reads[0].ok && reads[1].ok) << c.name << ": " << reads[0].error << reads[1].error << "\n" << after;
    // The user's entries come first in each list, before the command's.
    for (const char* list : {"clusters", "users"}) {
      // A const json's [] of a key it lacks reads past its end.
      if (!reads[0].value.contains(list) || !reads[0].value[list].is_array()) continue;
      const json& was = reads[0].value[list];
      ASSERT_TRUE(reads[1].value.contains(list)) << c.name << ": " << list << "\n" << after;
      const json& now = reads[1].value[list];
      ASSERT_TRUE(now.is_array() && now.size() >= was.size()) << c.name << ": " << list << "\n" << after;
      for (size_t i = 0; i < was.size(); ++i) EXPECT_EQ(now[i], was[i]) << c.name << ": " << list;
    }
  }
  if (!pyyaml) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
}

// Keys are the keys kubectl reads: a key of binary data is the key it
// decodes to, so that !!binary clusters is another key than the clusters
// the command writes beside it, and a second run edits the file alike.
TEST_F(CredentialsE2E, KeysOfBinaryDataAreTheKeysKubectlReads) {
  const std::string fresh = home_ + "/fresh";
  ASSERT_EQ(getCredentials({"--external", "--kubeconfig", fresh}).exitCode, 0);
  const json made = view(fresh);
  const std::string kc = home_ + "/kc";
  const std::string tagged[] = {
      "!!binary clusters: &c\n",
      "!!binary contexts:\nusers:\n",
      // An extension without content is left out by kubectl's view of
      // some files.
      "!!binary clusters: &L [{name: other, extension: {k: v}}]\nextensions: *L\n",
      "!!binary Y2x1c3RlcnM=:\n- name: other\n  cluster: {server: \"https://other.example\"}\n",
  };
  for (const std::string& text : tagged) {
    std::ofstream(kc, std::ios::trunc) << text;
    const json want = withEntriesSet(view(kc), made, "");
    for (const bool again : {false, true}) {
      std::vector<std::string> args = {"--external", "--kubeconfig", kc};
      if (again) args.push_back("--force");
      auto r = getCredentials(args);
      ASSERT_EQ(r.exitCode, 0) << text << (again ? "again" : "") << ": " << r.err;
      EXPECT_EQ(view(kc), want) << text << *fs::ReadFile(kc, io::kDocumentSizeLimit);
    }
  }
}

// What kubectl would not load for its merge keys or aliases is refused where
// it stands, and so is a change that would leave kubectl such a file: exit
// 1, the file as it was.
TEST_F(CredentialsE2E, MergesAndAliasesKubectlRefusesAreNotWritten) {
  const std::string kc = home_ + "/kc";
  const std::string bomb = yamldoc::testing::AliasLevels(4, 9);
  std::string zeros = "0";
  for (int i = 1; i < 110; ++i) zeros += ", 0";
  const struct {
    const char* name;
    std::string text;
    std::string want;  // the first line of stderr
  } refused[] = {
      {"a list merged through an alias",
       "x-a: &a {users: [{name: ua, user: {token: a}}]}\nx-l: &l [*a]\n<<: *l\n",
       "decode kubeconfig " + kc +
           ": line 3, column 5: kubectl merges a list of mappings only where it is written, not through an alias"},
      {"four levels of nine aliases", bomb,
       "decode kubeconfig " + kc +
           ": line 5, column 15: the document contains excessive aliasing, which kubectl refuses"},
      {"a change that leaves too many aliases",
       "clusters:\n- name: " + std::string(kEntry) +
           "\n  cluster:\n    server: https://old.example\n    extensions: [{name: e, extension: [" + zeros + "]}]\n" +
           bomb,
       "kubectl would refuse the kubeconfig as changed: it contains excessive aliasing save modified kubeconfig '" +
           kc + "'"},
  };
  for (const auto& c : refused) {
    std::ofstream(kc, std::ios::trunc) << c.text;
    auto r = getCredentials({"--external", "--kubeconfig", kc});
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Error: " + c.want) << c.name;
    EXPECT_TRUE(*fs::ReadFile(kc, io::kDocumentSizeLimit) == c.text) << c.name;
  }
  // kubectl loads the file the change was not written to.
  view(kc);
}

// The shapes that readers have read otherwise than YAML, as an extension's
// value and as the whole file: read as PyYAML and kubectl read them and
// written back so that both read them the same, the command's entries
// added; or refused where PyYAML refuses them, the file as it was.
TEST_F(CredentialsE2E, ShapesReadAsPyYAMLReadsThem) {
  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const std::string fresh = home_ + "/fresh";
  ASSERT_EQ(getCredentials({"--external", "--kubeconfig", fresh}).exitCode, 0);
  const json made = view(fresh);
  struct File {
    std::string name;
    std::string text;
    bool extension;
  };
  std::vector<File> files;
  for (const auto& shape : yamldoc::testing::ReadingShapes()) {
    if (!shape.wholeFile) {
      files.push_back({std::string(shape.name) + ", as an extension",
                       "apiVersion: v1\nkind: Config\nextensions:\n- name: e\n  extension:\n" +
                           yamldoc::testing::Indented(shape.text, 4),
                       true});
    }
    files.push_back({std::string(shape.name) + ", as the file", shape.text, false});
  }
  std::vector<std::string> texts;
  for (const File& f : files) texts.push_back(f.text);
  const auto reads = yamldoc::testing::ReadWithPyYAML(texts);
  const std::string kc = home_ + "/kc";
  for (size_t i = 0; i < files.size(); ++i) {
    const File& f = files[i];
    std::ofstream(kc, std::ios::trunc | std::ios::binary) << f.text;
    auto r = getCredentials({"--external", "--kubeconfig", kc, "--force"});
    const std::string after = *fs::ReadFile(kc, io::kDocumentSizeLimit);
    if (!reads[i].ok) {
      EXPECT_EQ(r.exitCode, 1) << f.name << ": read, where PyYAML refuses: " << reads[i].error;
      EXPECT_NE(r.err.find(": " + yamldoc::testing::ProblemPlace(reads[i])), std::string::npos)
          << f.name << ": " << r.err << "; PyYAML: " << reads[i].error;
      EXPECT_EQ(after, f.text) << f.name;
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << f.name << ": " << r.err;
    const auto again = yamldoc::testing::ReadWithPyYAML({after})[0];
    ASSERT_TRUE(again.ok) << f.name << ": " << again.error << "\n" << after;
    if (f.extension) {
      EXPECT_EQ(again.value["extensions"][0]["extension"], reads[i].value["extensions"][0]["extension"])
          << f.name << "\n" << after;
      std::ofstream(kc + ".before", std::ios::trunc | std::ios::binary) << f.text;
      EXPECT_EQ(view(kc), withEntriesSet(view(kc + ".before"), made, "")) << f.name << "\n" << after;
    } else {
      EXPECT_EQ(again.value["k"], reads[i].value["k"]) << f.name << "\n" << after;
      EXPECT_EQ(view(kc)["current-context"], kEntry) << f.name << "\n" << after;
    }
  }
}

// A name for the kubeconfig that is not UTF-8 is refused before the call,
// as bad input naming its flag, and the file with the user's other clusters
// stays as it was, for kubectl too. The file's own path is taken as the
// bytes it is.
TEST_F(CredentialsE2E, TextThatIsNotUTF8NeverReachesTheKubeconfig) {
  const std::string kc = home_ + "/kc";
  const std::string other = "apiVersion: v1\nkind: Config\nclusters:\n- name: other\n  cluster:\n    server: "
                            "https://other.example:6443\ncontexts:\n- name: other\n  context:\n    cluster: other\n"
                            "    user: other\ncurrent-context: other\nusers:\n- name: other\n  user:\n    token: abc\n";
  std::ofstream(kc) << other;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"a context name", {"--context-name", "ctx\xff-x"},
       "Error: invalid argument \"ctx\\xff-x\" for \"--context-name\" flag: invalid UTF-8\n"},
      {"a profile name", {"--profile", "dev\xc3"},
       "Error: invalid argument \"dev\\xc3\" for \"-p, --profile\" flag: invalid UTF-8\n"},
      {"a service account to impersonate", {"-I", "serviceaccount-\xf8\x88\x80\x80\x80"},
       "Error: invalid argument \"serviceaccount-\\xf8\\x88\\x80\\x80\\x80\" for \"-I, "
       "--impersonate-service-account-id\" flag: invalid UTF-8\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--external", "--kubeconfig", kc};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = getCredentials(args);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(*fs::ReadFile(kc, io::kDocumentSizeLimit), other) << c.name;
    EXPECT_EQ(view(kc)["current-context"], "other") << c.name;
  }
  // The program itself at a path that is not UTF-8: the entry would name it.
  const std::string bin = home_ + "/bin\xfe";
  sfs::create_directories(bin);
  std::error_code linked;
  sfs::create_hard_link(testing::TarvixBinary(), bin + "/tarvix", linked);
  if (linked) sfs::copy_file(testing::TarvixBinary(), bin + "/tarvix");
  auto moved = run(bin + "/tarvix", {"mk8s", "cluster", "get-credentials", "--id", "mk8scluster-e00abc123",
                                     "--external", "--kubeconfig", kc});
  EXPECT_EQ(moved.exitCode, 1) << moved.err;
  EXPECT_EQ(moved.err.rfind("Error: the path of this program, \"" + home_ +
                                "/bin\\xfe/tarvix\", is not UTF-8: a kubeconfig cannot name it\n",
                            0),
            0u)
      << moved.err;
  EXPECT_EQ(*fs::ReadFile(kc, io::kDocumentSizeLimit), other);
  EXPECT_TRUE(cloud_->CallsTo(kClusterGet).empty());

  const std::string named = home_ + "/k\xff\xfe";
  ASSERT_EQ(getCredentials({"--external", "--kubeconfig", named}).exitCode, 0);
  EXPECT_EQ(view(named)["current-context"], kEntry);
}

// Another entry's values written with the escapes of U+0085 and U+00A0,
// and of characters other readers do not read bare (DEL, U+2028), keep
// these characters, for kubectl and PyYAML too, when the command adds its
// own; in UTF-8 and in UTF-16 after its byte order mark, as some editors
// save a file, which is written back in UTF-8.
TEST_F(CredentialsE2E, ForeignEntriesKeepNextLineAndNoBreakSpaceEscapes) {
  const std::string kc = home_ + "/kc";
  const std::string utf8 = "apiVersion: v1\nkind: Config\nnote: \"a\\Nb\"\nusers:\n- name: \"other\\_user\"\n"
                           "  user:\n    token: \"a\\Nb\\x7F\"\n    \"line\\Lbreak\": 1\n";
  const bool pyyaml = yamldoc::testing::HavePyYAML();
  for (const auto& [encoding, text] : {std::pair<std::string, std::string>{"UTF-8", utf8},
                                       {"UTF-16LE", yamldoc::testing::WideText(utf8, 2, false)}}) {
    sfs::remove(kc);
    std::ofstream(kc) << text;
    auto r = getCredentials({"--external", "--kubeconfig", kc});
    ASSERT_EQ(r.exitCode, 0) << encoding << ": " << r.err;
    const std::string written = *fs::ReadFile(kc, io::kDocumentSizeLimit);
    EXPECT_EQ(written.rfind("apiVersion: v1\nkind: Config\nnote: \"a\\Nb\"\n", 0), 0u) << encoding << ": " << written;
    // A key of a line separator, a line break to libyaml, is an explicit key.
    EXPECT_NE(written.find("- name: \"other\xC2\xA0user\"\n  user:\n    token: \"a\\Nb\\x7F\"\n"
                           "    ? \"line\\Lbreak\"\n    : 1\n"),
              std::string::npos)
        << encoding << ": " << written;
    EXPECT_EQ(written.find("\xEF\xBF\xBD"), std::string::npos) << encoding << ", no replacement character: " << written;
    json doc = view(kc);
    ASSERT_EQ(doc["users"].size(), 2u) << encoding << ": " << doc.dump();
    EXPECT_EQ(doc["users"][0]["name"], "other\xC2\xA0user") << encoding;
    EXPECT_EQ(doc["users"][0]["user"]["token"], "a\xC2\x85" "b\x7F") << encoding;
    if (!pyyaml) continue;
    const auto read = yamldoc::testing::ReadWithPyYAML({written})[0];
    ASSERT_TRUE(read.ok) << encoding << ": " << read.error;
    EXPECT_EQ(read.value["note"], "a\xC2\x85" "b") << encoding;
    EXPECT_EQ(read.value["users"][0]["user"]["token"], "a\xC2\x85" "b\x7F") << encoding;
    EXPECT_EQ(read.value["users"][0]["user"]["line\xE2\x80\xA8" "break"], std::string("\0int:1", 6)) << encoding;
  }
  if (!pyyaml) GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
}

// Every character at the edges of YAML's printable set, in a context name
// the command writes (every one but U+0000, which no argument holds) and in
// the foreign entries of the file it writes back (U+0000 too), reads back
// as itself to kubectl and to PyYAML: as it is where a scalar may carry it,
// escaped where not, never mended into U+FFFD.
TEST_F(CredentialsE2E, CharactersAtTheEdgesOfThePrintableSet) {
  const std::string kc = home_ + "/kc";
  std::string foreign = "apiVersion: v1\nkind: Config\nusers:\n";
  std::map<std::string, std::string> tokens;  // of the foreign users, by name
  for (const auto& c : yamldoc::testing::EdgeCharacters()) {
    foreign += "- name: \"u" + yamldoc::testing::EscapeOf(c) + "\"\n  user:\n    token: \"t" +
               yamldoc::testing::EscapeOf(c) + "\"\n";
    tokens["u" + c.utf8] = "t" + c.utf8;
  }
  std::ofstream(kc) << foreign;
  std::vector<std::string> contexts;
  for (const auto& c : yamldoc::testing::EdgeCharacters()) {
    if (c.code == 0) continue;
    const std::string name = "c" + c.utf8 + "x";
    auto r = getCredentials({"--external", "--kubeconfig", kc, "--context-name", name});
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    const std::string written = *fs::ReadFile(kc, io::kDocumentSizeLimit);
    // The name plain where every reader reads it so; libyaml's emitter
    // escapes the characters past U+FFFF.
    EXPECT_EQ(written.find("name: " + name + "\n") != std::string::npos, c.bare && c.code <= 0xFFFF)
        << c.name << ":\n" << written;
    if (!c.bare) EXPECT_EQ(written.find(c.utf8), std::string::npos) << c.name << ":\n" << written;
    contexts.push_back(name);
  }
  // U+FFFD where the texts hold it, and nowhere else: a foreign user's name
  // and token, a context's name and the current context.
  const std::string written = *fs::ReadFile(kc, io::kDocumentSizeLimit);
  const auto count = [](std::string_view text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(written, yamldoc::testing::kReplacementCharacter), 3u) << written;
  // Each list as the names and what the test looks at in their entries.
  const auto contextsOf = [](const json& doc) {
    std::vector<std::string> names;
    for (const auto& entry : doc["contexts"]) {
      EXPECT_EQ(entry["context"]["cluster"], kEntry) << entry.dump();
      names.push_back(entry["name"]);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto tokensOf = [](const json& doc) {
    std::map<std::string, std::string> found;
    for (const auto& entry : doc["users"]) {
      if (entry["name"] != kEntry) found[entry["name"]] = entry["user"]["token"];
    }
    return found;
  };
  std::sort(contexts.begin(), contexts.end());
  const std::string current = "c" + yamldoc::testing::EdgeCharacters().back().utf8 + "x";

  const json doc = view(kc);
  EXPECT_EQ(doc["current-context"], current);
  EXPECT_EQ(contextsOf(doc), contexts);
  EXPECT_EQ(tokensOf(doc), tokens);
  auto listed = run("/usr/bin/kubectl", {"config", "get-contexts", "-o", "name", "--kubeconfig", kc});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::string names;
  for (const std::string& name : contexts) names += name + "\n";
  EXPECT_EQ(listed.out, names);

  if (!yamldoc::testing::HavePyYAML()) {
    GTEST_SKIP() << "python3 with PyYAML is not installed (scripts/install-deps.sh installs it)";
  }
  const auto read = yamldoc::testing::ReadWithPyYAML({written})[0];
  ASSERT_TRUE(read.ok) << read.error << "\n" << written;
  EXPECT_EQ(read.value["current-context"], current);
  EXPECT_EQ(contextsOf(read.value), contexts);
  EXPECT_EQ(tokensOf(read.value), tokens);
}

// The success line names the context made of the service's cluster name:
// its control characters show escaped, in a pipe as on a terminal, while
// the kubeconfig keeps the name as the service gave it.
TEST_F(CredentialsE2E, TheSuccessLineShowsTheClusterNameEscaped) {
  const std::string kc = home_ + "/kc";
  const std::vector<std::string> args = {"mk8s", "cluster", "get-credentials", "--id", "mk8scluster-e00esc",
                                         "--external", "--kubeconfig", kc, "--force"};
  testing::ProcessOptions o;
  o.args = args;
  o.env = env();
  for (const int cols : {0, 200}) {
    o.stdoutTerminalCols = cols;
    auto r = testing::RunProcess(testing::TarvixBinary(), o);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Context 'tarvix-mk8s-p\\x1b[2Jx\\a-e00esc' was added as default"), std::string::npos)
        << cols << ": " << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << cols << ": " << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << cols << ": " << r.out;
  }
  EXPECT_EQ(view(kc)["current-context"], "tarvix-mk8s-p\x1b[2Jx\x07-e00esc");
}

TEST_F(CredentialsE2E, KubectlVersionCheck) {
  const std::string kc = home_ + "/kc";
  auto old = getCredentials({"--external", "--kubeconfig", kc},
                            fakeKubectl(R"({"clientVersion":{"major":"1","minor":"10","gitVersion":"v1.10.3"}})"));
  EXPECT_EQ(old.exitCode, 0) << old.err;
  EXPECT_NE(old.err.find("WARN: Current kubectl (" + home_ +
                         "/fakebin/kubectl) version is 1.10 but version 1.11 or higher required. Please update it."),
            std::string::npos)
      << old.err;

  auto fresh = getCredentials({"--external", "--kubeconfig", kc, "--force"},
                              fakeKubectl(R"({"clientVersion":{"major":"1","minor":"32+","gitVersion":""}})"));
  EXPECT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_EQ(fresh.err.find("WARN"), std::string::npos) << fresh.err;

  // No kubectl at all: the command fails before anything else.
  sfs::remove(kc);
  auto none = getCredentials({"--kubeconfig", kc}, {{"PATH", home_ + "/nothing"}});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("kubectl"), std::string::npos) << none.err;
  EXPECT_EQ(none.err.find("exactly one"), std::string::npos) << none.err;
  EXPECT_FALSE(sfs::exists(kc));
}

TEST_F(CredentialsE2E, GetToken) {
  auto j = tarvix({"mk8s", "v1", "cluster", "get-token", "--format", "json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  EXPECT_EQ(j.out, std::string(R"({"kind":"ExecCredential","apiVersion":"client.authentication.k8s.io/v1beta1",)") +
                       R"("spec":{"interactive":false},"status":{"expirationTimestamp":null,"token":")" + kToken +
                       "\"}}\n");
  auto y = tarvix({"mk8s", "cluster", "get-token"});
  ASSERT_EQ(y.exitCode, 0) << y.err;
  EXPECT_NE(y.out.find("typemeta:\n  kind: ExecCredential\n"), std::string::npos) << y.out;
  EXPECT_NE(y.out.find("  token: " + std::string(kToken) + "\n"), std::string::npos) << y.out;
  EXPECT_EQ(y.out.find(kToken), y.out.rfind(kToken));

  auto t = tarvix({"mk8s", "v1alpha1", "cluster", "get-token", "--format", "table"});
  EXPECT_EQ(t.exitCode, 3);
  EXPECT_NE(t.err.find("table format is not supported"), std::string::npos) << t.err;
}

// A kubeconfig that cannot be edited safely stops the command before it
// takes the lock: it fails at once, leaves no lock file for later runs and
// leaves the file as it was.
TEST_F(CredentialsE2E, KubeconfigsThatCannotBeEdited) {
  const std::string kc = home_ + "/kc";
  struct Case {
    const char* name;
    std::string content;  // "fifo" and "dir" make one
    bool viaEnv;          // KUBECONFIG instead of --kubeconfig
    std::string want;
  };
  // A cluster of 100 KB and many aliases of it: an alias counts the bytes
  // of what it stands for, so the file stands for more than a kubeconfig
  // may hold (it was written back as a file of 200 MB, or 2 GB).
  const auto aliases = [](int n) {
    std::string text = "clusters:\n- name: a\n  cluster: &c {server: \"https://" + std::string(100'000, 'x') + "\"}\n";
    for (int i = 0; i < n; ++i) text += "- {name: b" + std::to_string(i) + ", cluster: *c}\n";
    return text;
  };
  const std::string zeros = [] {
    std::string text;
    for (int i = 0; i < 2'500'000; ++i) text += i == 0 ? "0" : ",0";
    return text;
  }();
  const Case cases[] = {
      {"a cycle through an alias", "x: &a {k: *a}\n", false, "the document refers to itself through an alias"},
      {"2,000 aliases of a large cluster", aliases(2'000), true,
       "line 338, column 25: the document expands too much through aliases"},
      {"20,000 aliases of a large cluster", aliases(20'000), false,
       "line 338, column 25: the document expands too much through aliases"},
      // A flat list took some 220 bytes a byte before it was refused.
      {"a flat list", "[" + zeros + "]", false, "line 1, column 1: the document is not a mapping"},
      {"a flat list after a comment", "# k\n- 0\n- 0\n", true, "line 2, column 1: the document is not a mapping"},
      {"a flat list of clusters", "clusters: [" + zeros + "]\n", false,
       "line 1, column 1000006: the document holds too many nodes"},
      {"an alias bomb", yamldoc::testing::AliasBomb(12), false, "the document expands too much through aliases"},
      // The inner list may be a key, which a reader that reads it ahead
      // kept in 825 MB: it is refused past the nodes a kubeconfig may hold.
      {"a long list in a list of the preferences", "preferences: {big: [[" + zeros + "]]}\n", false,
       "line 1, column 1000010: the document holds too many nodes"},
      // Read as it is, it took more than a gigabyte.
      // A list for the document is refused at its first byte.
      {"megabytes of brackets", std::string(5'000'000, '['), false,
       "line 1, column 1: the document is not a mapping"},
      {"megabytes of brackets for a member", "clusters: " + std::string(5'000'000, '['), false,
       "line 1, column 410: the document nests too deeply"},
      {"a FIFO", "fifo", false, "read " + kc + ": not a regular file"},
      {"a FIFO in KUBECONFIG", "fifo", true, "read " + kc + ": not a regular file"},
      {"a directory", "dir", false, "read " + kc + ": not a regular file"},
      // Text that is no UTF-8, UTF-16 or UTF-32 is refused, not written back
      // as the bytes it is (which kubectl refuses) or as U+FFFD.
      {"a stray byte on a line", "apiVersion: v1\n\xff\nkind: Config\n", false,
       "decode kubeconfig " + kc + ": line 2, column 1: invalid UTF-8"},
      {"UTF-16 with an odd last byte", yamldoc::testing::WideText("apiVersion: v1\n", 2, false) + "\n", true,
       "decode kubeconfig " + kc + ": line 2, column 1: invalid UTF-16"},
      {"a lone surrogate in UTF-16", yamldoc::testing::WideText("users: [{name: a", 2, true) + "\xDC\x01", false,
       "decode kubeconfig " + kc + ": line 1, column 17: invalid UTF-16"},
      // The write would change the first while kubectl reads another.
      {"current-context given twice", "apiVersion: v1\ncurrent-context: old\nkind: Config\ncurrent-context: old\n",
       false,
       "decode kubeconfig " + kc +
           ": field current-context: given twice (first at line 2, column 1) at line 4, column 1"},
      {"a name given twice in an entry", "users:\n- name: a\n  user: {}\n  name: b\n", true,
       "decode kubeconfig " + kc + ": field users[0].name: given twice (first at line 2, column 3) at line 4, column 3"},
      // kubectl refuses a list with two entries of one name; the write would
      // change the first.
      {"two clusters of one name",
       "apiVersion: v1\nclusters:\n- name: a\n  cluster: {server: 'https://one'}\n- cluster: {server: 'https://two'}\n"
       "  name: a\n",
       false,
       "decode kubeconfig " + kc + ": clusters: name \"a\" given twice (first at line 3, column 9) at line 6, column 9"},
      {"two contexts of one name, quoted once", "contexts: [{name: ctx, context: {}}, {name: \"ctx\", context: {}}]\n",
       true,
       "decode kubeconfig " + kc +
           ": contexts: name \"ctx\" given twice (first at line 1, column 19) at line 1, column 45"},
      // A reader that took the rest of the file for the server kept the
      // user and its token inside that string.
      {"a server whose quote is never closed",
       "apiVersion: v1\nclusters:\n- name: old\n  cluster:\n    server: \"https://old.example\nusers:\n- name: me\n"
       "  user: {token: t0ken}\n",
       false,
       "decode kubeconfig " + kc +
           ": line 9, column 1: found unexpected end of stream (while scanning a quoted scalar at line 5, column 13)"},
      {"a quote right after a tag never closed", "apiVersion: v1\ncurrent-context: !!str\"old\nkind: Config\n", true,
       "decode kubeconfig " + kc +
           ": line 2, column 23: did not find expected whitespace or line break (while scanning a tag at line 2, "
           "column 18)"},
      {"a user given again through an alias", "users:\n- &u {name: me, user: {}}\n- *u\n", false,
       "decode kubeconfig " + kc + ": users: name \"me\" given twice (first at line 2, column 13) at line 3, column 3"},
      // What kubectl does not load, which the command wrote and reported
      // as added.
      {"colors that kubectl reads as a string", "apiVersion: v1\nkind: Config\npreferences: {colors: yEs}\n", false,
       "decode kubeconfig " + kc +
           ": line 3, column 23: preferences.colors is not a boolean (kubectl reads a string there)"},
      {"a kind that is a number", "apiVersion: v1\nkind: 5\n", true,
       "decode kubeconfig " + kc + ": line 2, column 7: kind is not a string (kubectl reads a number there)"},
      {"a token that is a list", "users: [{name: u, user: {token: [a]}}]\n", false,
       "decode kubeconfig " + kc + ": line 1, column 33: users[0].user.token is not a string (kubectl reads a list "
       "there)"},
      {"a cluster's insecure-skip-tls-verify yEs",
       "clusters:\n- name: other\n  cluster: {server: \"https://o\", insecure-skip-tls-verify: yEs}\n", false,
       "decode kubeconfig " + kc +
           ": line 3, column 60: clusters[0].cluster.insecure-skip-tls-verify is not a boolean (kubectl reads a "
           "string there)"},
      {"certificate authority data that is not base64",
       "clusters:\n- name: other\n  cluster:\n    certificate-authority-data: LS0tLS1CRUdJTi\n", true,
       "decode kubeconfig " + kc +
           ": line 4, column 33: clusters[0].cluster.certificate-authority-data is not base64 data (illegal base64 "
           "data)"},
      {"preferences that are a list", "preferences: []\n", false,
       "decode kubeconfig " + kc + ": line 1, column 14: preferences is not a mapping"},
      {"a document that is a word", "# a kubeconfig\nnot-a-mapping\n", true,
       "decode kubeconfig " + kc + ": line 2, column 1: the document is not a mapping"},
  };
  const std::string recordingKubectl = home_ + "/recordingbin";
  sfs::create_directories(recordingKubectl);
  std::ofstream(recordingKubectl + "/kubectl")
      << "#!/bin/sh\n: > \"$(dirname \"$0\")/started\"\necho '{\"clientVersion\":{\"gitVersion\":\"v1.32.0\"}}'\n";
  ::chmod((recordingKubectl + "/kubectl").c_str(), 0755);
  for (const Case& c : cases) {
    sfs::remove_all(kc);
    if (c.content == "fifo") {
      ASSERT_EQ(::mkfifo(kc.c_str(), 0600), 0);
    } else if (c.content == "dir") {
      sfs::create_directory(kc);
    } else {
      std::ofstream(kc) << c.content;
    }
    testing::ProcessOptions o;
    o.args = {"mk8s", "cluster", "get-credentials", "--id", "mk8scluster-e00abc123", "--external"};
    if (!c.viaEnv) o.args.insert(o.args.end(), {"--kubeconfig", kc});
    o.env = env();
    if (c.viaEnv) o.env["KUBECONFIG"] = kc;
    // The kubectl check comes before the file is read; only what is no
    // regular file, on which kubectl would wait for ever, stops the command
    // before kubectl is started.
    o.env["PATH"] = recordingKubectl + ":" + o.env["PATH"];
    sfs::remove(recordingKubectl + "/started");
    o.timeoutSeconds = 20;
    auto r = testing::RunProcess(testing::TarvixBinary(), o);
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.want), std::string::npos) << c.name << ": " << r.err;
    const bool regular = c.content != "fifo" && c.content != "dir";
    EXPECT_EQ(sfs::exists(recordingKubectl + "/started"), regular) << c.name << ": kubectl started";
    EXPECT_FALSE(sfs::exists(kc + ".lock")) << c.name;
    EXPECT_TRUE(cloud_->CallsTo(kClusterGet).empty()) << c.name << ": stopped before the call";
    if (c.content == "fifo") {
      EXPECT_TRUE(sfs::is_fifo(kc)) << c.name;
    } else if (c.content == "dir") {
      EXPECT_TRUE(sfs::is_directory(kc)) << c.name;
    } else {
      EXPECT_EQ(*fs::ReadFile(kc, io::kDocumentSizeLimit), c.content) << c.name;
    }
  }
}

// A kubeconfig that the new entries would take past the size its reader
// takes is not written: the command fails with the save's message and the
// file stays as it was, readable. So is one of a megabyte that grows past
// it as it is written: a deep nest, indented at every level in block style,
// which took 670 MiB to write out whole before the save refused it.
TEST_F(CredentialsE2E, ASaveTheReaderWouldRefuseIsNotMade) {
  const std::string kc = home_ + "/kc";
  const std::string head = "apiVersion: v1\nkind: Config\npreferences:\n  note: ";
  std::string zeros = "0";
  for (int i = 1; i < 495'000; ++i) zeros += ",0";
  struct Case {
    std::string name;
    std::string text;
  };
  const Case cases[] = {
      {"entries past the limit", head + std::string(kKubeconfigSizeLimit - head.size() - 200, 'n') + "\n"},
      {"a nest that grows past it",
       "apiVersion: v1\nkind: Config\npreferences: {big: " + std::string(397, '[') + zeros + std::string(397, ']') +
           "}\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(kc) << c.text;
    auto r = getCredentials({"--external", "--kubeconfig", kc});
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
              "Error: write " + kc + ": would exceed the size limit of 32 MiB save modified kubeconfig '" + kc + "'\n")
        << c.name;
    EXPECT_TRUE(*fs::ReadFile(kc, kKubeconfigSizeLimit) == c.text) << c.name;
    EXPECT_EQ(fs::testing::ModeOf(kc + ".lock"), -1) << c.name;
  }
}

// SIGTERM while the command holds the kubeconfig's lock: the lock goes with
// the process, so later runs are not locked out.
TEST_F(CredentialsE2E, SignalWhileLockedRemovesTheLock) {
  const std::string kc = home_ + "/kc";
  // Large enough that reading it under the lock takes a while.
  std::string big = "apiVersion: v1\nkind: Config\nclusters:\n";
  for (int i = 0; i < 5000; ++i) {
    big += "- name: c" + std::to_string(i) + "\n  cluster:\n    server: https://c" + std::to_string(i) +
           ".example:6443\n";
  }
  std::ofstream(kc) << big;
  std::atomic<bool> seen{false};
  testing::ProcessOptions o;
  o.args = {"mk8s", "cluster", "get-credentials", "--id", "mk8scluster-e00abc123", "--external", "--kubeconfig", kc};
  o.env = env();
  o.whileRunning = [&](int pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (sfs::exists(kc + ".lock")) {
        seen = true;
        ::kill(pid, SIGTERM);
        return;
      }
      // Ended (not yet reaped: it stays a zombie until this returns).
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      if (const size_t end = line.rfind(") "); end == std::string::npos || line.compare(end + 2, 1, "Z") == 0) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  };
  auto r = testing::RunProcess(testing::TarvixBinary(), o);
  ASSERT_TRUE(seen) << "the lock was never taken: " << r.exitCode << " " << r.err;
  EXPECT_EQ(r.signal, SIGTERM) << r.exitCode << " " << r.err;
  EXPECT_FALSE(sfs::exists(kc + ".lock"));
}

// The steps in their order: the kubectl check, then the rule of the two
// endpoint flags, and only then the file is read; nothing is asked of the
// cloud and nothing written before.
TEST_F(CredentialsE2E, StepsInTheirOrder) {
  const std::string kc = home_ + "/kc";
  const std::string broken = "clusters: [unclosed\n";
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    bool kubectl;
    std::string want;
  };
  const Case cases[] = {
      {"no kubectl, a broken file and neither flag", {}, false,
       "Error: exec: \"kubectl\": executable file not found in $PATH"},
      {"a broken file and neither flag", {}, true, "Error: exactly one of '--internal' or '--external' must be set"},
      {"a broken file and both flags", {"--internal", "--external"}, true,
       "Error: exactly one of '--internal' or '--external' must be set"},
      {"a broken file and one flag", {"--external"}, true, "Error: decode kubeconfig " + kc + ": "},
  };
  for (const Case& c : cases) {
    std::ofstream(kc) << broken;
    std::vector<std::string> args = {"--kubeconfig", kc};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = getCredentials(args, c.kubectl ? std::map<std::string, std::string>{}
                                            : std::map<std::string, std::string>{{"PATH", home_ + "/nothing"}});
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.substr(0, c.want.size()), c.want) << c.name << ": " << r.err;
    EXPECT_EQ(*fs::ReadFile(kc, io::kDocumentSizeLimit), broken) << c.name;
    EXPECT_TRUE(cloud_->CallsTo(kClusterGet).empty()) << c.name;
  }
}

// With HOME empty, the kubeconfig is .kube/config in the working directory,
// where kubectl in the same environment reads it (the account's home
// directory holds a file kubectl would not read here). Run as a user
// without root's rights, whose account home holds nothing.
TEST_F(CredentialsE2E, AnEmptyHomeMeansTheWorkingDirectory) {
  const testing::TestUser user = testing::UnprivilegedUser();
  const std::string work = home_ + "/work";
  sfs::create_directories(work);
  if (const std::string why = testing::GiveTo(user, home_); !why.empty()) GTEST_SKIP() << why;
  for (const char* home : {"", "unset"}) {
    sfs::remove_all(work + "/.kube");
    testing::ProcessOptions o;
    o.args = {"mk8s", "cluster", "get-credentials", "--id", "mk8scluster-e00abc123", "--external", "--config",
              home_ + "/.tarvix/config.yaml"};
    o.env = env();
    o.env["HOME"] = home;
    if (std::string(home) == "unset") o.env.erase("HOME");
    o.workDir = work;
    auto r = testing::RunProcessAs(user, testing::TarvixBinary(), o);
    ASSERT_EQ(r.exitCode, 0) << home << ": " << r.err;
    EXPECT_NE(r.out.find("was added as default to kubeconfig '.kube/config'"), std::string::npos) << r.out;
    o.args = {"config", "view", "--raw", "-o", "json"};
    auto view = testing::RunProcessAs(user, "/usr/bin/kubectl", o);
    ASSERT_EQ(view.exitCode, 0) << view.err;
    EXPECT_EQ(json::parse(view.out, nullptr, false)["current-context"], kEntry) << home << ": " << view.out;
    EXPECT_EQ(fs::testing::ModeOf(work + "/.kube/config"), 0600);
  }
}

// As a user without root's rights: a kubeconfig keeps its mode; one its user
// may not write, or in a folder that takes no lock file or cannot be made,
// fails the command with the save's message and stays as it was.
TEST_F(CredentialsE2E, RightsOfAUserWithoutRoot) {
  const testing::TestUser user = testing::UnprivilegedUser();
  const std::string foreign = "apiVersion: v1\nkind: Config\nusers:\n- name: other\n  user: {token: abc}\n";
  struct Case {
    const char* name;
    std::string kc;  // relative to the home
    int mode;        // of the file; -1: none
    int dirMode;     // of its folder
    std::string err;  // "" for success
  };
  const Case cases[] = {
      {"0640 stays", "a/config", 0640, 0700, ""},
      {"0604 stays", "b/config", 0604, 0755, ""},
      {"0400, which its user may not write", "c/config", 0400, 0700,
       "Error: open KC: Permission denied save modified kubeconfig 'KC'\n"},
      {"a folder that takes no lock file", "d/config", 0600, 0500,
       "Error: cannot lock the kubeconfig 'KC': the folder 'DIR' takes no lock file (lock KC.lock: Permission denied)"
       " save modified kubeconfig 'KC'\n"},
      {"a folder that cannot be made", "e/sub/config", -1, 0500,
       "Error: cannot lock the kubeconfig 'KC': the folder 'DIR' cannot be made (mkdir DIR: Permission denied)"
       " save modified kubeconfig 'KC'\n"},
  };
  for (const Case& c : cases) {
    const std::string kc = home_ + "/" + c.kc;
    const std::string dir = kc.substr(0, kc.rfind('/'));
    const std::string top = home_ + "/" + c.kc.substr(0, 1);
    sfs::create_directories(c.mode < 0 ? top : dir);
    if (c.mode >= 0) {
      std::ofstream(kc) << foreign;
      ::chmod(kc.c_str(), static_cast<mode_t>(c.mode));
    }
    if (const std::string why = testing::GiveTo(user, home_); !why.empty()) GTEST_SKIP() << why;
    ::chmod(top.c_str(), static_cast<mode_t>(c.dirMode));
    testing::ProcessOptions o;
    o.args = {"mk8s", "cluster", "get-credentials", "--id", "mk8scluster-e00abc123", "--external", "--kubeconfig", kc};
    o.env = env();
    auto r = testing::RunProcessAs(user, testing::TarvixBinary(), o);
    ::chmod(top.c_str(), 0755);
    std::string want = c.err;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"KC", kc}, {"DIR", dir}}) {
      for (size_t at; (at = want.find(from)) != std::string::npos;) want.replace(at, from.size(), to);
    }
    if (want.empty()) {
      EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
      json doc = view(kc);
      EXPECT_EQ(doc["current-context"], kEntry) << c.name;
      EXPECT_EQ(doc["users"][0]["user"]["token"], "abc") << c.name;
    } else {
      EXPECT_EQ(r.exitCode, 1) << c.name;
      EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), want) << c.name;
      if (c.mode >= 0) EXPECT_EQ(*fs::ReadFile(kc, io::kDocumentSizeLimit), foreign) << c.name;
    }
    EXPECT_EQ(fs::testing::ModeOf(kc), c.mode) << c.name << ": the mode stays";
    EXPECT_FALSE(sfs::exists(kc + ".lock")) << c.name;
  }
}

// A kubeconfig with other names (hard links) keeps them, as a user without
// root's rights: it is written in place with its mode, and kubectl reads
// the new entries through each name; a kubeconfig of one name is replaced
// by a new file.
TEST_F(CredentialsE2E, AKubeconfigWithOtherNamesKeepsThem) {
  const testing::TestUser user = testing::UnprivilegedUser();
  const std::string foreign = "apiVersion: v1\nkind: Config\nusers:\n- name: other\n  user: {token: abc}\n";
  for (const bool secondName : {true, false}) {
    const std::string at = secondName ? "with a second name" : "with one name";
    const std::string kc = home_ + "/kube/config", second = home_ + "/elsewhere/config";
    sfs::remove_all(home_ + "/kube");
    sfs::remove_all(home_ + "/elsewhere");
    sfs::create_directories(home_ + "/kube");
    sfs::create_directories(home_ + "/elsewhere");
    std::ofstream(kc) << foreign;
    ::chmod(kc.c_str(), 0640);
    if (secondName) sfs::create_hard_link(kc, second);
    struct stat before {};
    ASSERT_EQ(::stat(kc.c_str(), &before), 0);
    if (const std::string why = testing::GiveTo(user, home_); !why.empty()) GTEST_SKIP() << why;
    testing::ProcessOptions o;
    o.args = {"mk8s", "cluster", "get-credentials", "--id", "mk8scluster-e00abc123", "--external", "--kubeconfig", kc};
    o.env = env();
    auto r = testing::RunProcessAs(user, testing::TarvixBinary(), o);
    ASSERT_EQ(r.exitCode, 0) << at << ": " << r.err;
    struct stat after {};
    ASSERT_EQ(::stat(kc.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, secondName) << at << ": rewritten in place only with other names";
    EXPECT_EQ(fs::testing::ModeOf(kc), 0640) << at;
    for (const std::string& name : secondName ? std::vector<std::string>{kc, second} : std::vector<std::string>{kc}) {
      json doc = view(name);
      EXPECT_EQ(doc["current-context"], kEntry) << at << ": " << name;
      EXPECT_EQ(doc["users"][0]["user"]["token"], "abc") << at << ": " << name;
    }
    if (secondName) EXPECT_EQ(after.st_nlink, 2u) << at;
    EXPECT_EQ(std::distance(sfs::directory_iterator(home_ + "/kube"), sfs::directory_iterator()), 1)
        << at << ": no lock or temporary file left";
  }
}

// A run that ends without writing the kubeconfig leaves none of the
// folders it made for it (and its lock); a folder that was there stays,
// and one the file was written in. As a user without root's rights.
TEST_F(CredentialsE2E, AFailureLeavesNoFolderItMade) {
  const testing::TestUser user = testing::UnprivilegedUser();
  struct Case {
    const char* name;
    std::string id;
    std::string kc;        // below the home
    std::string existing;  // a folder made before, below the home; "" for none
    std::string err;       // "" for success
    std::string left;      // what stands at the top of kc's path afterwards; "" for nothing
  };
  const std::string noCertificate = "Error: cluster doesn't have certificate\n";
  const Case cases[] = {
      {"no certificate, its folder made", "mk8scluster-e00bare", "a/config", "", noCertificate, ""},
      {"no certificate, two folders made", "mk8scluster-e00bare", "b/sub/config", "", noCertificate, ""},
      {"no certificate, one made in one that was there", "mk8scluster-e00bare", "c/sub/config", "c", noCertificate,
       "c"},
      {"no certificate, the folder there", "mk8scluster-e00bare", "d/config", "d", noCertificate, "d"},
      {"written", "mk8scluster-e00abc123", "e/sub/config", "", "", "e/sub/config"},
  };
  for (const Case& c : cases) {
    if (!c.existing.empty()) sfs::create_directories(home_ + "/" + c.existing);
    if (const std::string why = testing::GiveTo(user, home_); !why.empty()) GTEST_SKIP() << why;
    const std::string kc = home_ + "/" + c.kc;
    testing::ProcessOptions o;
    o.args = {"mk8s", "cluster", "get-credentials", "--id", c.id, "--external", "--kubeconfig", kc};
    o.env = env();
    auto r = testing::RunProcessAs(user, testing::TarvixBinary(), o);
    EXPECT_EQ(r.exitCode, c.err.empty() ? 0 : 1) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err) << c.name;
    const std::string top = home_ + "/" + c.kc.substr(0, 1);
    std::string left;
    if (sfs::exists(top)) {
      left = c.kc.substr(0, 1);
      for (auto it = sfs::recursive_directory_iterator(top); it != sfs::recursive_directory_iterator(); ++it) {
        left = sfs::relative(it->path(), home_).string();
      }
    }
    EXPECT_EQ(left, c.left) << c.name << ": the deepest that is left";
  }
}

// A kubeconfig mounted on its own (as into a container) cannot be renamed
// over: it is written in place, keeps its mode, and kubectl reads the
// entries from it. Needs the right to mount in a namespace of its own.
TEST_F(CredentialsE2E, AKubeconfigMountedOnItsOwn) {
  const std::string kc = home_ + "/.kube/config", source = home_ + "/mounted-kubeconfig";
  sfs::create_directories(home_ + "/.kube");
  std::ofstream(kc) << "";
  std::ofstream(source) << "apiVersion: v1\nkind: Config\nusers:\n- name: other\n  user: {token: abc}\n";
  ::chmod(source.c_str(), 0640);
  testing::ProcessOptions probe;
  probe.args = {"-m", "sh", "-c", "mount --bind \"$0\" \"$1\"", source, kc};
  if (testing::RunProcess("/usr/bin/unshare", probe).exitCode != 0) {
    GTEST_SKIP() << "mounting a file in a namespace of its own is not permitted here";
  }
  testing::ProcessOptions o;
  o.args = {"-m", "sh", "-c", "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"", source, kc,
            testing::TarvixBinary(), "mk8s", "cluster", "get-credentials", "--id", "mk8scluster-e00abc123",
            "--external"};
  o.env = env();
  auto r = testing::RunProcess("/usr/bin/unshare", o);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json doc = view(source);
  EXPECT_EQ(doc["current-context"], kEntry);
  EXPECT_EQ(doc["users"].size(), 2u);
  EXPECT_EQ(fs::testing::ModeOf(source), 0640);
  EXPECT_EQ(*fs::ReadFile(kc, io::kDocumentSizeLimit), "") << "the file under the mount is untouched";
  std::vector<std::string> names;
  for (const auto& e : sfs::directory_iterator(home_ + "/.kube")) {
    if (e.path().filename() != "cache") names.push_back(e.path().filename().string());  // kubectl's own
  }
  EXPECT_EQ(names, std::vector<std::string>{"config"}) << "no lock or temporary file left";
}

// The default kubeconfig is found as kubectl finds it: in the directory
// HOME names, relative to the working directory when HOME is empty or unset
// (the account's home directory is not what kubectl reads).
TEST(KubeconfigPathTest, FlagThenListThenHome) {
  struct Case {
    const char* name;
    std::string flag;
    env::MapEnv env;
    std::string want;
  };
  const Case cases[] = {
      {"the flag", "/f/kc", {{"KUBECONFIG", "/e/kc"}, {"HOME", "/h"}}, "/f/kc"},
      {"the first file of the list", "", {{"KUBECONFIG", ":/e/one:/e/two"}, {"HOME", "/h"}}, "/e/one"},
      {"HOME", "", {{"HOME", "/h"}}, "/h/.kube/config"},
      {"HOME empty", "", {{"HOME", ""}}, ".kube/config"},
      {"no HOME", "", {}, ".kube/config"},
      {"KUBECONFIG empty", "", {{"KUBECONFIG", ""}, {"HOME", "/h"}}, "/h/.kube/config"},
  };
  for (const Case& c : cases) EXPECT_EQ(KubeconfigPath(c.flag, c.env), c.want) << c.name;
}

}  // namespace
}  // namespace tarvix::mk8s
