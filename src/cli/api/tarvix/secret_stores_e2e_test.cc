// End-to-end tests of the two secret stores' commands (keyhoard and the
// deprecated vaultcrate): the real binary against the fake cloud, whose
// payload service answers from the payloads stored when a secret or a
// version was created.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"
#include "testing/process/terminal_testing.h"

namespace tarvix::secrets_e2e {
namespace {

namespace pb = google::protobuf;
using nlohmann::json;

// Builds the text that must open standard error when a vaultcrate command warns. The group is the
// command word under the store: "secret" gives "Warning: command secret is deprecated." followed
// by the pointer to keyhoard v1.
std::string Warning(const std::string& group) {
  return "Warning: command " + group + " is deprecated. Use the 'keyhoard v1' commands to access your existing secrets.";
}

// Reads a singular message field by name through reflection, so the same handler works on the
// message types of both stores. Null means that the type has no such field or that the field is
// unset. Without the HasField test GetMessage would return the default instance, and an absent
// message would pass for an empty one. The pointer refers into m, so m must outlive it.
const pb::Message* Sub(const pb::Message& m, const char* field) {
  const pb::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(field);
  if (f == nullptr || !m.GetReflection()->HasField(m, f)) return nullptr;
  return &m.GetReflection()->GetMessage(m, f);
}

class SecretStoresE2E : public GeneratedE2E {
 protected:
  void SetUp() override {
    GeneratedE2E::SetUp();
    if (!cloud_) return;
    for (const std::string store : {"keyhoard", "vaultcrate"}) {
      // The two services differ just in the store's part of the path, for example
      // /tarvix.keyhoard.v1.PayloadService/Get, so both get the same pair of handlers.
      const std::string service = "/tarvix." + store + ".v1.PayloadService/";
      // The handler holds this and reads the stored state when a call arrives, so it sees secrets
      // created after SetUp.
      cloud_->SetHandler(service + "Get", [this](const pb::Message& req, pb::Message& resp) {
        return answerPayload(req, resp, false);
      });
      cloud_->SetHandler(service + "GetByKey", [this](const pb::Message& req, pb::Message& resp) {
        return answerPayload(req, resp, true);
      });
    }
  }

  // The payload of the named version, else of the secret's first version,
  // as the create calls stored it; GetByKey picks the entry with the key.
  grpc::Status answerPayload(const pb::Message& req, pb::Message& resp, bool byKey) {
    // The name must be that of a singular string field of m, since the descriptor goes straight
    // into GetString. An unset string reads as empty, which is how a missing version_id is
    // recognised below.
    auto text = [&](const pb::Message& m, const char* f) {
      return m.GetReflection()->GetString(m, m.GetDescriptor()->FindFieldByName(f));
    };
    const std::string versionID = text(req, "version_id");
    // A version ID wins over the secret ID. The resource found is then a version, with the payload
    // directly in its spec; otherwise it is a secret, with the payload one level down in
    // spec.secret_version. The next lines step down for the secret alone, so both cases end at the
    // message that holds "payload".
    auto stored = cloud_->State().Resource(versionID.empty() ? text(req, "secret_id") : versionID);
    if (!stored) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such secret or version");
    const pb::Message* spec = Sub(*stored, "spec");
    if (spec != nullptr && versionID.empty()) spec = Sub(*spec, "secret_version");
    if (spec == nullptr) return grpc::Status(grpc::StatusCode::NOT_FOUND, "no payload");
    const pb::FieldDescriptor* entries = spec->GetDescriptor()->FindFieldByName("payload");
    const pb::FieldDescriptor* data = resp.GetDescriptor()->FindFieldByName("data");
    // A request with just a secret ID has no version ID to echo, so a fixed one is answered.
    resp.GetReflection()->SetString(&resp, resp.GetDescriptor()->FindFieldByName("version_id"),
                                    versionID.empty() ? "vcsecver-first" : versionID);
    for (int i = 0; i < spec->GetReflection()->FieldSize(*spec, entries); ++i) {
      const pb::Message& entry = spec->GetReflection()->GetRepeatedMessage(*spec, entries, i);
      if (!byKey) {
        // In the Get response "data" is a repeated field and takes every entry. In the GetByKey
        // response it is a single message, hence MutableMessage in the other branch. Mixing the
        // two reflection calls would abort the test binary.
        resp.GetReflection()->AddMessage(&resp, data)->CopyFrom(entry);
      } else if (text(entry, "key") == text(req, "key")) {
        resp.GetReflection()->MutableMessage(&resp, data)->CopyFrom(entry);
        return grpc::Status::OK;
      }
    }
    // Reaching the end means success for Get, even with no entries at all, but for GetByKey it
    // means that no entry had the key.
    return byKey ? grpc::Status(grpc::StatusCode::NOT_FOUND, "no such key") : grpc::Status::OK;
  }
};

// The ID vcsec-e00x is not created here and exit codes are not checked: the warning is expected
// whatever the command's outcome. The cases fix where it starts. "vaultcrate" and "vaultcrate
// secret" stay silent, while "vaultcrate secret operation" warns and names "secret", the group
// under the store, not the innermost one. A v1 in the path does not change the group named.
TEST_F(SecretStoresE2E, OnlyTheDeprecatedStoresCommandsWarn) {
  struct Case {
    std::vector<std::string> args;
    std::string group;  // the warning's group; empty for no warning
  };
  const Case cases[] = {
      {{"vaultcrate", "payload", "get", "--secret-id", "vcsec-e00x"}, "payload"},
      {{"vaultcrate", "secret", "get", "vcsec-e00x"}, "secret"},
      {{"vaultcrate", "secret", "operation", "list", "--resource-id", "vcsec-e00x"}, "secret"},
      {{"vaultcrate", "secret", "operation"}, "secret"},
      {{"vaultcrate", "v1", "secret-version", "list", "--parent-id", "vcsec-e00x"}, "secret-version"},
      {{"vaultcrate"}, ""},
      {{"vaultcrate", "secret"}, ""},
      {{"keyhoard", "secret", "list"}, ""},
      {{"keyhoard", "payload", "get", "--secret-id", "vcsec-e00x"}, ""},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    if (c.group.empty()) {
      EXPECT_FALSE(contains(r.err, "deprecated")) << joined(c.args) << ": " << r.err;
      continue;
    }
    // The warning has to be the first line, so a match further down in standard error does not
    // count.
    EXPECT_TRUE(r.err.starts_with(Warning(c.group) + "\n")) << joined(c.args) << ": " << r.err;
  }
}

TEST_F(SecretStoresE2E, PayloadsGoInAtCreationAndComeOutOnlyThroughThePayloadService) {
  const std::string binary = "AAFiaW4=";  // "\0\x01bin"
  // Protobuf JSON writes bytes as base64, so the binary value is given, sent and printed as the
  // same string.
  const std::string payload =
      R"([{"key":"user","string_value":"admin"},{"key":"blob","binary_value":")" + binary + R"("}])";
  for (const std::string store : {"keyhoard", "vaultcrate"}) {
    const std::string secrets = "/tarvix." + store + ".v1.SecretService/";
    cloud_->ClearJournal();
    json created = runJSON({store, "secret", "create", "--name", "db", "--secret-version-payload", payload});
    // The journal shows what was sent, payload included, while the command's own output must lack
    // it. Checking both sides proves that the payload was dropped from the display and not lost on
    // the way.
    const json sent = lastRequest(secrets + "Create");
    EXPECT_EQ(sent["spec"]["secret_version"]["payload"], json::parse(payload)) << store << ": " << sent.dump();
    EXPECT_EQ(sent["metadata"]["parent_id"], kE2EProject) << store << ": the client's fill";
    EXPECT_FALSE(created["spec"].contains("secret_version")) << store << ": read back without it: " << created.dump();
    const std::string id = created["metadata"]["id"];

    json got = runJSON({store, "secret", "get", id});
    EXPECT_EQ(got["metadata"]["name"], "db");
    // The whole output is searched, so the value is caught in whatever field it might appear.
    EXPECT_FALSE(contains(got.dump(), "admin")) << store << ": " << got.dump();

    // No version ID is given, so the fixture answers from the secret's spec.secret_version, as
    // stored by the create above.
    json all = runJSON({store, "payload", "get", "--secret-id", id});
    EXPECT_EQ(all["data"], json::parse(payload)) << store << ": values in clear: " << all.dump();
    json one = runJSON({store, "payload", "get-by-key", "--secret-id", id, "--key", "blob"});
    EXPECT_EQ(one["data"]["binary_value"], binary) << store << ": " << one.dump();
    // The "blob" entry has a binary value alone; a string_value here would mean the wrong entry or
    // an unset field printed.
    EXPECT_FALSE(one["data"].contains("string_value"));
  }
}

TEST_F(SecretStoresE2E, FlagsOfTheTwoStores) {
  // The names are taken as written: no underscore spelling.
  auto underscore = run({"keyhoard", "secret", "list", "--parent_id", "project-e00x"});
  EXPECT_EQ(underscore.exitCode, 2) << underscore.err;
  EXPECT_TRUE(contains(underscore.err, "unknown flag")) << underscore.err;
  // Exit code 2 goes with an empty journal: the flag is refused before any call is made.
  EXPECT_TRUE(cloud_->Calls().empty());

  // An empty key ID given on the command line is sent as given where the
  // field keeps its presence, and means nothing where it does not.
  struct Case {
    std::string store;
    bool sent;
  };
  for (const Case& c : {Case{"vaultcrate", true}, Case{"keyhoard", false}}) {
    cloud_->ClearJournal();
    auto r = run({c.store, "secret", "create", "--name", "s", "--kms-key-id", ""});
    ASSERT_EQ(r.exitCode, 0) << c.store << ": " << r.err;
    const json spec = lastRequest("/tarvix." + c.store + ".v1.SecretService/Create")["spec"];
    // If the key ID was the sole spec flag and is dropped, the request may have no spec at all,
    // and the lookup then yields null. That counts as not sent.
    EXPECT_EQ(spec.is_object() && spec.contains("kms_key_id"), c.sent) << c.store << ": " << spec.dump();
    if (c.sent) EXPECT_EQ(spec["kms_key_id"], "");
  }
}

TEST_F(SecretStoresE2E, PayloadListsMergeByPosition) {
  // The flag's one entry patches the document's first and sets the length.
  const std::string doc = writeFile("version.yaml", R"(metadata:
  parent_id: vcsec-e00parent
spec:
  description: three
  payload:
    - key: a
      string_value: one
    - key: b
      string_value: two
    - key: c
      string_value: three
)");
  for (const std::string store : {"keyhoard", "vaultcrate"}) {
    cloud_->ClearJournal();
    auto r = run({store, "secret-version", "create", "--file", doc, "--payload", R"([{"binary_value":"AQI="}])"});
    ASSERT_EQ(r.exitCode, 0) << store << ": " << r.err;
    const json sent = lastRequest("/tarvix." + store + ".v1.SecretVersionService/Create");
    // The document holds a, b and c, the flag one entry without a key. Position 0 merges: key "a"
    // stays, and binary_value displaces string_value "one". The result has the flag's length, so b
    // and c are gone.
    EXPECT_EQ(sent["spec"]["payload"], json::parse(R"([{"key":"a","binary_value":"AQI="}])")) << store << ": "
                                                                                               << sent.dump();
    // Fields that the flag does not touch keep the document's value.
    EXPECT_EQ(sent["spec"]["description"], "three");
  }
}

TEST_F(SecretStoresE2E, SecretsStayOutOfLogsAndOfTheUpdateDiff) {
  // The value and the entry's key get separate markers, since both must be hidden.
  const std::string canary = "canary-secret-value-4c7e";
  const std::string keyCanary = "canary-entry-key-1b9d";
  const std::string payload = R"([{"key":")" + keyCanary + R"(","string_value":")" + canary + R"("}])";
  for (const std::string store : {"keyhoard", "vaultcrate"}) {
    cloud_->ClearJournal();
    // Old logs are removed so that logFiles returns just what this store's run wrote.
    std::filesystem::remove_all(home_ + "/.tarvix/logs");
    auto r = run({store, "secret", "create", "--name", "s", "--secret-version-payload", payload, "--debug"});
    ASSERT_EQ(r.exitCode, 0) << store << ": " << r.err;
    // The request must carry the value and the log must show a hidden field. Without these two
    // checks an empty log or an unsent payload would satisfy the absence checks below.
    EXPECT_TRUE(contains(lastRequest("/tarvix." + store + ".v1.SecretService/Create").dump(), canary)) << store;
    const std::string logs = logFiles();
    EXPECT_TRUE(contains(logs, "HIDDEN")) << store << ": " << logs;
    for (const std::string& secret : {canary, keyCanary}) {
      EXPECT_FALSE(contains(r.err, secret)) << store << ": " << r.err;
      EXPECT_FALSE(contains(logs, secret)) << store << ": " << logs;
    }

    // A payload in an update document is shown hidden in the diff; the
    // question is declined, so nothing is sent.
    const std::string id = json::parse(run({store, "secret", "get-by-name", "--name", "s", "--format", "json"}).out)
                               ["metadata"]["id"];
    const std::string doc = writeFile("update.yaml", "metadata:\n  id: " + id + "\nspec:\n  secret_version:\n"
                                      "    payload:\n      - key: " + keyCanary + "\n        string_value: " + canary + "\n");
    // Cleared so that the Update check at the end covers the declined run alone.
    cloud_->ClearJournal();
    auto diff = run({store, "secret", "update", "--file", doc, "--diff"}, "n\n");
    EXPECT_NE(diff.exitCode, 0) << store << ": declined";
    EXPECT_TRUE(contains(diff.out, "HIDDEN")) << store << ": " << diff.out;
    EXPECT_FALSE(contains(diff.out + diff.err, canary)) << store << ": " << diff.out;
    EXPECT_FALSE(contains(diff.out + diff.err, keyCanary)) << store << ": " << diff.out;
    EXPECT_TRUE(cloud_->CallsTo("/tarvix." + store + ".v1.SecretService/Update").empty()) << store;
  }
}

TEST_F(SecretStoresE2E, InteractiveCreationPreviewsPayloadsHidden) {
  if (!testing::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  testing::Terminal term;
  ASSERT_TRUE(term.started());
  // Typing before the shell shows its prompt could lose the command, so the test waits for a
  // screen that starts with "$".
  ASSERT_TRUE(term.waitFor([](const std::string& s) { return s.rfind("$", 0) == 0; }, "the shell's prompt"));
  std::map<std::string, std::string> env = testing::IsolatedEnv(home_);
  env["ZORP_OVERRIDE_RESOLVERS"] = "*=" + cloud_->Address() + ";insecure";
  env["TARVIX_IAM_TOKEN"] = setup_.token;
  // env -i starts the command with an empty environment, so it sees just the pairs listed here.
  // They are put in single quotes, so a value must not contain one itself.
  std::string line = "env -i";
  for (const auto& [k, v] : env) line += " " + k + "='" + v + "'";
  line += " " + testing::TarvixBinary() +
          R"( keyhoard secret create -i --name s --secret-version-payload '[{"key":"canary-k7","string_value":"canary-v7"}]' --format json)";
  term.start("create", line);
  // Every question keeps its default until the preview asks what to do.
  std::string shown;
  // At most 40 questions are answered. After each Enter the loop waits for the screen to change,
  // so that one question does not get two key presses.
  for (int i = 0; i < 40; ++i) {
    shown = term.screen();
    if (contains(shown, "Select an action")) break;
    term.press("Enter");
    term.waitFor([&](const std::string& s) { return s != shown; }, "the next question");
  }
  // This also fails if the loop ran out before the preview appeared.
  ASSERT_TRUE(contains(shown, "Resource will be created")) << shown;
  EXPECT_TRUE(contains(shown, "**HIDDEN**")) << shown;
  EXPECT_FALSE(contains(shown, "canary-k7")) << shown;
  EXPECT_FALSE(contains(shown, "canary-v7")) << shown;
  term.press("Enter");  // Apply
  EXPECT_EQ(term.finish("create"), 0) << term.screen();
  const json sent = lastRequest("/tarvix.keyhoard.v1.SecretService/Create");
  // The preview hides the value, but the request must carry the real one.
  EXPECT_EQ(sent["spec"]["secret_version"]["payload"][0]["string_value"], "canary-v7") << sent.dump();
}

TEST_F(SecretStoresE2E, EditKeepsACopyOfAFailedEdit) {
  for (const std::string store : {"keyhoard", "vaultcrate"}) {
    const std::string id = add("tarvix." + store + ".v1.Secret",
                               R"({"metadata":{"parent_id":"project-e00test","name":"box"},"spec":{"description":"d"}})");
    // A scripted editor renames the secret.
    const std::string rename = writeFile("rename.sh", "#!/bin/sh\nsed -i 's/name: box/name: crate/' \"$1\"\n", 0700);
    auto edited = run({store, "secret", "edit", id, "--editor", rename}, "y\n");
    ASSERT_EQ(edited.exitCode, 0) << store << ": " << edited.err;
    EXPECT_EQ(lastRequest("/tarvix." + store + ".v1.SecretService/Update")["metadata"]["name"], "crate") << store;
    EXPECT_TRUE(contains(edited.out, "name: crate")) << store << ": " << edited.out;

    // An editor that changes nothing: the edit ends with nothing to update
    // and says where the copy is kept.
    const std::string keep = writeFile("keep.sh", "#!/bin/sh\ntrue\n", 0700);
    auto unchanged = run({store, "secret", "edit", id, "--editor", keep}, "y\n");
    EXPECT_NE(unchanged.exitCode, 0) << store;
    EXPECT_TRUE(contains(unchanged.err, "nothing to update")) << store << ": " << unchanged.err;
    const std::string marker = "A copy of your changes has been stored to \"";
    const size_t at = unchanged.err.find(marker);
    ASSERT_NE(at, std::string::npos) << store << ": " << unchanged.err;
    // The path runs from just after the marker, which ends in the opening quote, up to the next
    // quote: the length is the closing quote's position minus the path's start.
    const std::string path = unchanged.err.substr(at + marker.size(), unchanged.err.find('"', at + marker.size()) -
                                                                           at - marker.size());
    EXPECT_TRUE(std::filesystem::exists(path)) << store << ": " << path;
    EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with(id + "-")) << path;
    // The kept copy lies where the command chose to put it, so the test removes it itself.
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace tarvix::secrets_e2e
