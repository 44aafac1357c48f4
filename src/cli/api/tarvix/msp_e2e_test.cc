// End-to-end tests of the managed-service commands (PostgreSQL clusters and
// backups, MLflow clusters): the real binary against the fake cloud, whose
// v1alpha1 operations are polled through the older operation service.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::msp_e2e {
namespace {

using nlohmann::json;

// The service prefixes end in a slash so that a test can append a method name, as in kPg +
// "Update", and get the full call path the fake cloud's journal is searched by.
const std::string kMlflow = "/tarvix.msp.mlflow.v1alpha1.ClusterService/";
const std::string kPg = "/tarvix.msp.postgresql.v1alpha1.ClusterService/";
const std::string kBackup = "/tarvix.msp.postgresql.v1alpha1.BackupService/";
// Unlike the prefixes above, this is a complete path, method included, since polling needs only
// Get.
const std::string kAlphaOperationGet = "/tarvix.common.v1alpha1.OperationService/Get";
// Environment for run(): the variable holds a JSON document, and its validate_only switch makes
// the binary check a request without sending it.
const std::map<std::string, std::string> kValidateOnly = {
    {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};

// The flags of a complete PostgreSQL cluster spec: bootstrap user, version and host template.
const std::vector<std::string> kPgSpec = {
    "--bootstrap-user-name", "app",          "--bootstrap-db-name", "appdb", "--config-version", "16",
    "--config-template-disk-type", "network-ssd", "--config-template-disk-size-gibibytes", "96",
    "--config-template-hosts-count", "1", "--config-template-resources-platform", "cpu-e2",
    "--config-template-resources-preset", "2vcpu-8gb"};

// Seeds clusters in the fake cloud and reads command listings out of help texts. The seeding
// helpers return the new resource's ID, which the tests pass on as the positional argument.
class MspE2E : public GeneratedE2E {
 protected:
  // The name is spliced into the JSON text as it stands, so it must hold no quote or backslash.
  std::string addMlflow(const std::string& name) {
    return add("tarvix.msp.mlflow.v1alpha1.Cluster",
               R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","name":")" + name +
                   R"("},"spec":{"admin_username":"admin","service_account_id":"serviceaccount-e00sa"}})");
  }
  // Two seeded values matter to later tests: the label team=db is what the label flags merge with
  // or remove, and public_access starts as true so that switching it to false is a real change.
  std::string addPg(const std::string& name) {
    return add("tarvix.msp.postgresql.v1alpha1.Cluster",
               R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","name":")" + name +
                   R"(","labels":{"team":"db"}},"spec":{"config":{"version":"16","public_access":true},)"
                   R"("bootstrap":{"user_name":"app","db_name":"appdb"}}})");
  }
  // The names under the COMMANDS heading of a help text, in order.
  static std::vector<std::string> commandNames(const std::string& help) {
    // Without the styles; the no-break spaces of the indentation as spaces.
    std::string plain;
    // Copies the text byte by byte, dropping escape sequences and turning each two-byte no-break
    // space into one plain space, so that the indentation can be counted in characters below.
    for (size_t i = 0; i < help.size(); ++i) {
      if (help[i] == '\x1b') {
        // Leaves i on the closing 'm' of the style sequence; the loop's own increment then steps
        // past it.
        i = help.find('m', i);
        // An unterminated sequence has to end the loop here: npos plus the loop's increment wraps
        // to 0 and would scan the text from its start again.
        if (i == std::string::npos) break;
      } else if (help.compare(i, 2, "\xc2\xa0") == 0) {
        plain += ' ';
        // Skips the second byte of the no-break space, which was matched as a pair.
        ++i;
      } else {
        plain += help[i];
      }
    }
    const size_t begin = plain.find("COMMANDS\n");
    if (begin == std::string::npos) return {};
    // Without an OPTIONS heading this is npos; the length computed from it is then larger than the
    // text, and substr stops at the end of the help.
    const size_t end = plain.find("OPTIONS\n", begin);
    std::vector<std::string> names;
    std::istringstream lines(plain.substr(begin, end - begin));
    for (std::string line; std::getline(lines, line);) {
      // A name is what follows an indentation of exactly six spaces. The heading has no
      // indentation and deeper lines have a space at index 6, so both are passed over: "
      // mlflow" yields "mlflow", while seven or more spaces yield nothing. The rest of the line is
      // taken whole, so names must stand alone on their lines.
      if (line.size() > 6 && line.compare(0, 6, "      ") == 0 && line[6] != ' ') names.push_back(line.substr(6));
    }
    return names;
  }
};

// Listings are compared whole and in order, so a new service, a new sub-area or a changed sort
// order shows up here as a failure.
TEST_F(MspE2E, GroupTreeKeepsOnlyTheSubAreasWithServices) {
  auto msp = run({"msp"});
  ASSERT_EQ(msp.exitCode, 0) << msp.err;
  EXPECT_TRUE(contains(msp.out, "Managed services: manage PostgreSQL clusters")) << msp.out;
  EXPECT_EQ(commandNames(msp.out), (std::vector<std::string>{"mlflow", "postgresql"})) << msp.out;
  auto mlflow = run({"msp", "mlflow"});
  EXPECT_EQ(commandNames(mlflow.out), std::vector<std::string>{"v1alpha1"}) << mlflow.out;

  // The first element spells out its type because a nested brace list gives the loop nothing to
  // deduce from; the others convert to that type.
  for (const std::vector<std::string> unknown :
       {std::vector<std::string>{"msp", "airflow"}, {"msp", "ik8s"}, {"msp", "v1alpha1"}, {"example"},
        // Areas of placeholder schema files only.
        {"firewall"}, {"alerting"}}) {
    auto r = run(unknown);
    // Exit code 2 is what these tests expect wherever the command line itself is refused: unknown
    // commands here, unknown flags and bad values further down.
    EXPECT_EQ(r.exitCode, 2) << joined(unknown) << ": " << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "unknown command")) << joined(unknown) << ": " << r.err;
  }

  auto pg = run({"msp", "postgresql", "v1alpha1"});
  ASSERT_EQ(pg.exitCode, 0) << pg.err;
  EXPECT_EQ(commandNames(pg.out), (std::vector<std::string>{"backup", "cluster"})) << pg.out;

  // The aggregated listings are hidden but run; MLflow has no update, so no
  // edit commands.
  auto cluster = run({"msp", "mlflow", "v1alpha1", "cluster"});
  EXPECT_EQ(commandNames(cluster.out),
            (std::vector<std::string>{"create", "delete", "get", "get-by-name", "list", "operation", "start", "stop"}))
      << cluster.out;
  // The listing above does not name list-aggregated, so running it is the only proof that it is
  // still registered.
  auto aggregated = run({"msp", "mlflow", "v1alpha1", "cluster", "list-aggregated"});
  EXPECT_EQ(aggregated.exitCode, 0) << aggregated.err;
}

// MLflow's operations are waited for through polls of the v1alpha1
// operation service; the cluster is read again unless it was deleted.
TEST_F(MspE2E, MlflowLifecycleWaitsForTheOperations) {
  struct Case {
    std::string verb;
    std::vector<std::string> args;  // "@id" for the cluster
    // Whether the command ends with a Get of the cluster and prints it; otherwise it prints the
    // finished operation.
    bool readsBack;
  };
  const Case cases[] = {
      {"Create",
       {"create", "--name", "ml-new", "--admin-username", "admin", "--admin-password", "pw-create-7",
        "--service-account-id", "serviceaccount-e00sa"},
       true},
      {"Stop", {"stop", "@id"}, true},
      {"Start", {"start", "@id"}, true},
      {"Delete", {"delete", "@id"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verb);
    // Each round gets its own cluster, so stopping or deleting one leaves the next round's
    // untouched. The Create round seeds one as well but never names it, as its arguments hold no
    // "@id".
    const std::string id = addMlflow("ml-" + c.verb);
    // Two unfinished polls force the command to keep asking. One that returned right after
    // starting the operation would fail the check for at least two calls further down.
    cloud_->SetOperationBehavior(kMlflow + c.verb, {.pollsBeforeDone = 2});
    std::vector<std::string> args = {"msp", "mlflow", "v1alpha1", "cluster"};
    // The ID is known only after seeding, so the table holds a placeholder that is replaced here.
    for (const auto& a : c.args) args.push_back(a == "@id" ? id : a);
    args.insert(args.end(), {"--format", "json"});
    auto r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "waiting for operation")) << r.err;
    // A carriage return would mean that a progress line is being redrawn in place, which has no
    // use in captured output.
    EXPECT_FALSE(contains(r.err, "\r")) << "no progress frames: " << r.err;
    EXPECT_GE(cloud_->CallsTo(kAlphaOperationGet).size(), 2u);
    // With exceptions turned off, bad JSON gives a discarded value, so the assertion can show the
    // output instead of the test dying on a throw.
    json printed = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(printed.is_discarded()) << r.out;
    if (c.readsBack) {
      EXPECT_EQ(cloud_->CallsTo(kMlflow + "Get").size(), 1u);
      EXPECT_TRUE(printed.contains("metadata")) << "the cluster read back: " << r.out;
    } else {
      EXPECT_TRUE(cloud_->CallsTo(kMlflow + "Get").empty());
      // The printed operation has the deleted cluster's ID as its resource_id, which ties the
      // output to this round's cluster.
      EXPECT_EQ(printed["resource_id"], id) << "the operation: " << r.out;
    }
  }

  // --async prints the operation ID alone and polls nothing.
  const std::string id = addMlflow("ml-async");
  auto r = run({"msp", "mlflow", "v1alpha1", "cluster", "stop", id, "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One newline means one line, so a script can capture the output as the ID without parsing it.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  EXPECT_TRUE(cloud_->CallsTo(kAlphaOperationGet).empty());
  EXPECT_TRUE(cloud_->CallsTo(kMlflow + "Get").empty());
}

// The server parameters keep their presence: a given 0 is sent, and no
// parameter flag leaves the oneof unset.
TEST_F(MspE2E, PostgresqlCreateSendsOnlyGivenParameters) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    // What the parameter flags alone contribute, compared as a whole, so that a field sent without
    // its flag fails the case.
    json wantConfig;  // spec.config without template and version
  };
  // Numbers are expected as strings, since protobuf's JSON form quotes 64-bit integers: the flag
  // value 0 becomes "0". In the last case " TRANSACTION " loses its surrounding spaces and is
  // still matched to the enum value.
  const Case cases[] = {
      {"no parameter flags", {}, json::parse(R"({})")},
      {"a present zero",
       {"--config-postgresql-config-16-statement-timeout", "0"},
       json::parse(R"({"postgresql_config_16":{"statement_timeout":"0"}})")},
      {"a false switch and an empty path",
       {"--config-postgresql-config-16-default-transaction-read-only=false",
        "--config-postgresql-config-16-search-path", ""},
       json::parse(R"({"postgresql_config_16":{"default_transaction_read_only":false,"search_path":""}})")},
      {"pooling mode in any case",
       {"--config-pooler-config-pooling-mode", " TRANSACTION ", "--config-pooler-config-max-pool-size", "0"},
       json::parse(R"({"pooler_config":{"pooling_mode":"TRANSACTION","max_pool_size":"0"}})")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps lastRequest below from finding the Create of an earlier case should this run send
    // none.
    cloud_->ClearJournal();
    auto r = run(concat(concat({"msp", "postgresql", "v1alpha1", "cluster", "create", "--name",
                                "pg" + std::to_string(++n), "--bootstrap-user-password", "pw-boot-1"},
                               kPgSpec),
                        c.flags));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // kPgSpec puts version and template into every request. They are taken out after the version
    // check, which leaves just the fields under test; with no parameter flags that is an empty
    // object.
    json config = lastRequest(kPg + "Create")["spec"]["config"];
    EXPECT_EQ(config["version"], "16");
    config.erase("version");
    config.erase("template");
    EXPECT_EQ(config, c.wantConfig) << config.dump();
  }

  // The value is refused while the flags are read, and the message lists the accepted words in
  // lower case, joined by bars.
  auto bad = run({"msp", "postgresql", "v1alpha1", "cluster", "create", "--config-pooler-config-pooling-mode", "x"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(contains(bad.err, "pooling_mode_unspecified|session|transaction")) << bad.err;
}

// Covers the reset mask header of an update. A patch sends the run's own mask, naming the fields
// to reset, while --full leaves the mask to the client, which derives it from the request.
TEST_F(MspE2E, PostgresqlUpdateModes) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    // A given value must equal the header exactly; without one, only the presence of "metadata" in
    // the client's mask is checked.
    std::optional<std::string> wantMask;  // none: no header from the run
  };
  // The second case is the reason for masks: false is the protobuf default, so a message alone
  // cannot tell "set to false" from "not mentioned". Naming spec.config.public_access in the mask
  // makes the reset of the seeded true explicit.
  const Case cases[] = {
      {"patch, nothing to reset", {"--name", "renamed"}, ""},
      {"patch, a false switch resets", {"--config-public-access=false"}, "spec.config.public_access"},
      {"full", {"--full", "--name", "renamed"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = addPg("pg-upd");
    // One unfinished poll guarantees that there are operation reads whose headers can be checked
    // below.
    cloud_->SetOperationBehavior(kPg + "Update", {.pollsBeforeDone = 1});
    auto r = run(concat({"msp", "postgresql", "v1alpha1", "cluster", "update", id}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto updates = cloud_->CallsTo(kPg + "Update");
    ASSERT_EQ(updates.size(), 1u);
    auto masks = updates[0].Values("x-resetmask");
    // Exactly one value is required, because a header from the run and another from the client
    // would leave the server with two masks for one request.
    ASSERT_EQ(masks.size(), 1u) << "one header, the run's or the client's";
    if (c.wantMask) {
      EXPECT_EQ(masks[0], *c.wantMask);
    } else {
      // The client's full-replacement mask names the fields the request holds.
      EXPECT_TRUE(contains(masks[0], "metadata")) << masks[0];
    }
    EXPECT_EQ(json::parse(updates[0].requestJSON)["metadata"]["id"], id);
    // The patch mask rides on the whole run: the polls and the final read
    // carry it too.
    if (c.wantMask) {
      auto polls = cloud_->CallsTo(kAlphaOperationGet);
      // Asserted before the loop, which would pass without checking anything if there were no
      // polls.
      ASSERT_FALSE(polls.empty());
      for (const auto& poll : polls) EXPECT_EQ(poll.Values("x-resetmask"), std::vector<std::string>{*c.wantMask});
      auto reads = cloud_->CallsTo(kPg + "Get");
      ASSERT_FALSE(reads.empty());
      // The last Get is the one that follows the finished operation; reads made before the update,
      // if there are any, come earlier in the list.
      EXPECT_EQ(reads.back().Values("x-resetmask"), std::vector<std::string>{*c.wantMask});
    }
  }
  // The two modes exclude each other, and the conflict must be noticed before any Update is sent.
  const std::string id = addPg("pg-both");
  auto both = run({"msp", "postgresql", "v1alpha1", "cluster", "update", id, "--patch", "--full"});
  EXPECT_NE(both.exitCode, 0);
  EXPECT_TRUE(cloud_->CallsTo(kPg + "Update").empty());
  // Immutable fields have no update flag.
  auto immutable = run({"msp", "postgresql", "v1alpha1", "cluster", "update", id, "--bootstrap-user-name", "x"});
  EXPECT_EQ(immutable.exitCode, 2) << immutable.err;
}

// Where a document alone names the cluster, --diff and the label flags read
// it by that ID (an ID given as a flag or word comes first): the read the
// flags alone would make, with an empty ID, could only fail.
TEST_F(MspE2E, PostgresqlUpdateReadsByTheDocumentsID) {
  struct Case {
    std::string name;
    // Appended to the metadata mapping, so its lines need the same two-space indentation as the
    // id.
    std::string document;  // after "metadata:\n  id: <ID>\n"
    std::vector<std::string> flags;
    bool flagID;  // another cluster's ID given as the word
    std::map<std::string, std::string> wantLabels;
  };
  // The wanted labels show which cluster was read. Adding env=prod to the document's cluster gives
  // team=db and env=prod, while in the last case the other cluster's team=ops survives, as it can
  // only if the ID given as a word won.
  const std::vector<Case> cases = {
      {"--diff", "  name: pg-renamed\n", {"--diff"}, false, {{"team", "db"}}},
      {"--labels-add", "", {"--labels-add", "env=prod"}, false, {{"team", "db"}, {"env", "prod"}}},
      {"--labels-remove", "", {"--labels-remove", "team"}, false, {}},
      {"the word's ID first", "", {"--labels-add", "env=prod"}, true, {{"team", "ops"}, {"env", "prod"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = addPg("pg-doc");
    // A second cluster with a different team label, seeded in every case, so that a read of the
    // wrong one changes the outcome.
    const std::string other = add("tarvix.msp.postgresql.v1alpha1.Cluster",
                                  R"({"metadata":{"parent_id":")" + std::string(kE2EProject) +
                                      R"(","name":"pg-word","labels":{"team":"ops"}}})");
    const std::string file = writeFile("cluster.yaml", "metadata:\n  id: " + id + "\n" + c.document);
    std::vector<std::string> args = {"msp", "postgresql", "v1alpha1", "cluster", "update"};
    if (c.flagID) args.push_back(other);
    args = concat(concat(args, {"--file", file, "--patch"}), c.flags);
    // Drops what the setup may have recorded, so that the first Get found below belongs to the
    // update.
    cloud_->ClearJournal();
    auto r = run(args, "y\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string read = c.flagID ? other : id;
    const auto gets = requests(kPg + "Get");
    ASSERT_FALSE(gets.empty());
    // The first read counts, not the last: it supplies the stored state the diff or the labels
    // start from, and the update may read the cluster again when it is done.
    EXPECT_EQ(gets.front(), json::parse(R"({"id":")" + read + "\"}"));
    if (c.flags.front() == "--diff") {
      EXPECT_TRUE(contains(r.out, "-  name: pg-doc\n+  name: pg-renamed\n")) << r.out;
    }
    ASSERT_EQ(requests(kPg + "Update").size(), 1u);
    // This adds another Get to the journal, which is harmless because the reads under test were
    // copied into gets beforehand.
    const json stored = runJSON({"msp", "postgresql", "v1alpha1", "cluster", "get", read, "--format", "json"});
    // A cluster whose last label was removed may come back without the labels field, so a missing
    // field counts as an empty object and equals the empty map of the --labels-remove case.
    EXPECT_EQ(stored["metadata"].value("labels", json::object()), json(c.wantLabels)) << stored.dump();
  }
}

// restore takes the positional ID into metadata.id and needs no name;
// get-for-backup sends both IDs.
TEST_F(MspE2E, PostgresqlRestoreAndGetForBackup) {
  const std::string source = addPg("pg-src");
  // The positional word is the ID of the cluster to be made, not of the one restored from, which
  // has its own flag. The command passes without --name, unlike a create.
  auto r = run(concat({"msp", "postgresql", "v1alpha1", "cluster", "restore", "postgresql-e00new", "--backup-id",
                       "b1", "--source-cluster-id", source, "--recovery-time", "2026-01-31T02:30:59Z"},
                      kPgSpec));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json sent = lastRequest(kPg + "Restore");
  EXPECT_EQ(sent["metadata"]["id"], "postgresql-e00new") << sent.dump();
  EXPECT_EQ(sent["backup_id"], "b1");
  EXPECT_EQ(sent["source_cluster_id"], source);
  EXPECT_EQ(sent["recovery_time"], "2026-01-31T02:30:59Z");
  // restore does not take --interactive, so the flag is refused as a usage error.
  auto noInteractive = run({"msp", "postgresql", "v1alpha1", "cluster", "restore", "--interactive"});
  EXPECT_EQ(noInteractive.exitCode, 2);

  // Here the positional word is the existing cluster's ID and lands in the top-level id of the
  // request, not in metadata.id as for restore.
  auto got = run({"msp", "postgresql", "v1alpha1", "cluster", "get-for-backup", source, "--backup-id", "b1"});
  ASSERT_EQ(got.exitCode, 0) << got.err;
  json asked = lastRequest(kPg + "GetForBackup");
  EXPECT_EQ(asked["id"], source);
  EXPECT_EQ(asked["backup_id"], "b1");
}

TEST_F(MspE2E, PostgresqlEditSendsTheEditedDocument) {
  // Stands in for an interactive editor: it gets the path of the document as its first argument
  // and rewrites the name in place. Mode 0700 makes the script executable, without which it could
  // not be started.
  const std::string editor =
      writeFile("editor.sh", "#!/bin/sh\nsed -i 's/name: pg-old/name: pg-new/' \"$1\"\n", 0700);
  const std::string id = addPg("pg-old");
  auto r = run({"msp", "postgresql", "v1alpha1", "cluster", "edit", id}, "y\n", {{"TARVIX_EDITOR", editor}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Seeing the new name in the request proves that the file was read again after the editor had
  // ended.
  EXPECT_EQ(lastRequest(kPg + "Update")["metadata"]["name"], "pg-new");
  EXPECT_TRUE(contains(r.out, "name: pg-new")) << "the cluster read back: " << r.out;
}

// A backup request names no "id": the operation is printed, never a read.
TEST_F(MspE2E, BackupOperationsAreNeverReadBack) {
  const std::string cluster = addPg("pg-bak");
  for (const std::vector<std::string> args :
       {std::vector<std::string>{"create", "--cluster-id", cluster},
        {"delete", "--cluster-id", cluster, "--backup-id", "b1"}}) {
    SCOPED_TRACE(joined(args));
    // The check for no Get at the end of the round must see this command's calls only.
    cloud_->ClearJournal();
    auto r = run(concat({"msp", "postgresql", "v1alpha1", "backup"}, args));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "waiting for operation")) << r.err;
    EXPECT_TRUE(contains(r.out, "id: ")) << "the operation: " << r.out;
    EXPECT_TRUE(cloud_->CallsTo(kBackup + "Get").empty());
  }
}

TEST_F(MspE2E, OperationListIdsOnlyPerFormat) {
  const std::string id = addMlflow("ml-ops");
  // Two operations on one cluster give the listing something to order; --async returns as soon as
  // each is started.
  ASSERT_EQ(run({"msp", "mlflow", "v1alpha1", "cluster", "stop", id, "--async"}).exitCode, 0);
  ASSERT_EQ(run({"msp", "mlflow", "v1alpha1", "cluster", "start", id, "--async"}).exitCode, 0);
  const std::vector<std::string> list = {"msp", "mlflow", "v1alpha1", "cluster", "operation", "list", "--resource-id",
                                         id, "--ids-only"};
  auto asJSON = run(concat(list, {"--format", "json"}));
  ASSERT_EQ(asJSON.exitCode, 0) << asJSON.err;
  json ids = json::parse(asJSON.out, nullptr, false)["ids"];
  // Must stop the test on failure, as both IDs are indexed below.
  ASSERT_EQ(ids.size(), 2u) << asJSON.out;
  auto asText = run(concat(list, {"--format", "text"}));
  // The JSON listing serves as the reference: text output has to give the same IDs in the same
  // order, one per line and nothing else.
  EXPECT_EQ(asText.out, ids[0].get<std::string>() + "\n" + ids[1].get<std::string>() + "\n");
  auto asYAML = run(concat(list, {"--format", "yaml"}));
  EXPECT_TRUE(contains(asYAML.out, "ids:")) << asYAML.out;
  auto asTable = run(concat(list, {"--format", "table"}));
  EXPECT_EQ(asTable.exitCode, 0) << asTable.err;
  EXPECT_TRUE(contains(asTable.out, ids[0].get<std::string>())) << asTable.out;
}

// Validate-only checks the request against the schema and sends nothing.
TEST_F(MspE2E, ValidateOnlySendsNothing) {
  const std::string id = addPg("pg-val");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int wantExit;
    std::string errHas;
  };
  // The first two cases break a rule of the schema and exit with 2. The update is valid and exits
  // with 0, which shows that the lack of calls is not merely the effect of a failure.
  const std::vector<Case> cases = {
      {"user name pattern",
       concat({"msp", "postgresql", "v1alpha1", "cluster", "create", "--name", "pg", "--parent-id", kE2EProject,
               "--bootstrap-user-name", "-bad"},
              {"--bootstrap-db-name", "db"}),
       2, "User name must match the pattern"},
      {"mlflow create without a name",
       {"msp", "mlflow", "v1alpha1", "cluster", "create", "--parent-id", kE2EProject, "--admin-username", "a",
        "--admin-password", "p", "--service-account-id", "serviceaccount-e00sa"},
       2, "metadata.name should not be empty"},
      {"an update",
       {"msp", "postgresql", "v1alpha1", "cluster", "update", id, "--parent-id", kE2EProject, "--name", "n"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud_->ClearJournal();
    auto r = run(c.args, {}, kValidateOnly);
    EXPECT_EQ(r.exitCode, c.wantExit) << r.err;
    if (!c.errHas.empty()) {
      EXPECT_TRUE(contains(r.err, "validation failed: ")) << r.err;
      EXPECT_TRUE(contains(r.err, c.errHas)) << r.err;
    }
    // front() is reached only when the check fails, because gtest evaluates the streamed message
    // just then; on an empty journal it would be undefined.
    EXPECT_TRUE(cloud_->Calls().empty()) << cloud_->Calls().front().method;
  }
}

// The passwords given as flags reach neither the log file nor a logged
// command line.
TEST_F(MspE2E, PasswordsNeverReachTheLog) {
  // --debug makes the run log in detail, which is where a password would be most likely to slip
  // through.
  auto pg = run(concat({"msp", "postgresql", "v1alpha1", "cluster", "create", "--name", "pg-log",
                        "--bootstrap-user-password", "pg-secret-4711", "--debug"},
                       kPgSpec));
  ASSERT_EQ(pg.exitCode, 0) << pg.err;
  auto ml = run({"msp", "mlflow", "v1alpha1", "cluster", "create", "--name", "ml-log", "--admin-username", "admin",
                 "--admin-password", "ml-secret-4712", "--service-account-id", "serviceaccount-e00sa", "--debug"});
  ASSERT_EQ(ml.exitCode, 0) << ml.err;
  // The log files and the error output of both runs are searched as one text, so a leak through
  // either is found.
  const std::string logged = logFiles() + pg.err + ml.err;
  // The marker has to be there: without it, the two checks that follow would also pass if nothing
  // had been logged at all.
  EXPECT_TRUE(contains(logged, "**HIDDEN**")) << logged;
  EXPECT_FALSE(contains(logged, "pg-secret-4711"));
  EXPECT_FALSE(contains(logged, "ml-secret-4712"));
  // The service still receives them.
  EXPECT_EQ(lastRequest(kPg + "Create")["spec"]["bootstrap"]["user_password"], "pg-secret-4711");
}

// The examples of the PostgreSQL cluster commands, as help shows them and
// on the command's reference page; the commands without one show neither.
TEST_F(MspE2E, PostgresqlClusterExamplesInHelpAndOnTheReferencePage) {
  struct Example {
    std::string title;
    std::string lines;  // the command lines, each trimmed
  };
  struct Case {
    std::string command;
    std::vector<Example> examples;
  };
  // Ends in a shell line continuation, so each use must be followed by the line that starts with
  // the pipe.
  const std::string byName = "tarvix msp postgresql v1alpha1 cluster get-by-name --name <cluster_name> --format json \\\n";
  // Commands with an empty list are cases too: for them the test demands that the examples heading
  // is missing.
  const Case cases[] = {
      {"get-by-name",
       {{"Save a PostgreSQL cluster ID by name",
         "export PG_CLUSTER_ID=$(tarvix msp postgresql v1alpha1 cluster get-by-name \\\n"
         "--name <cluster_name> --format json | jq -r '.metadata.id')\n"},
        {"Get connection endpoints by cluster name",
         byName + "| jq -r '.status.connection_endpoints.public_read_write'\n" + byName +
             "| jq -r '.status.connection_endpoints.private_read_write'\n"}}},
      {"list",
       {{"List PostgreSQL clusters", "tarvix msp postgresql v1alpha1 cluster list\n"},
        {"List PostgreSQL clusters with a page size", "tarvix msp postgresql v1alpha1 cluster list --page-size 10\n"}}},
      {"delete",
       {{"Delete a PostgreSQL cluster", "tarvix msp postgresql v1alpha1 cluster delete --id $CLUSTER_ID_DELETION\n"}}},
      {"get", {}},
      {"get-for-backup", {}},
      {"stop", {}},
      {"start", {}},
      {"edit", {}},
      {"edit-by-name", {}},
  };
  const std::string site = home_ + "/site";
  // The whole site is generated once, before the loop, and each case then reads its own page from
  // it.
  auto docs = run({"docs", "generate", "--disable-autogenerated-tag", site});
  ASSERT_EQ(docs.exitCode, 0) << docs.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto help = run({"msp", "postgresql", "v1alpha1", "cluster", c.command, "--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    const std::string shown = plain(help.out);
    std::ifstream file(site + "/reference/msp/postgresql/v1alpha1/cluster/" + c.command + ".md");
    // Stops here if the page was not written; an empty text would otherwise satisfy the commands
    // that have no examples.
    ASSERT_TRUE(file.good());
    const std::string page = plain(std::string(std::istreambuf_iterator<char>(file), {}));
    // Compares two truth values, so a heading without examples fails just as examples without a
    // heading do.
    EXPECT_EQ(contains(shown, "\nEXAMPLES\n"), !c.examples.empty()) << shown;
    EXPECT_EQ(contains(page, "## Examples\n"), !c.examples.empty()) << page;
    for (const Example& e : c.examples) {
      // Help sets a blank line between title and commands, whereas the page has a bold title
      // directly followed by a code fence. Both patterns include the line breaks around them, so
      // stray text in between fails.
      EXPECT_TRUE(contains(shown, "\n" + e.title + "\n\n" + e.lines)) << shown;
      EXPECT_TRUE(contains(page, "\n**" + e.title + "**\n```\n" + e.lines + "```\n")) << page;
    }
  }
}

}  // namespace
}  // namespace tarvix::msp_e2e
