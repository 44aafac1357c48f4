// End-to-end tests of the dns commands (zones and records), of the area
// groups that start-up keeps or removes around them, and of the DNS rules
// in the validate-only mode: the real binary against the fake cloud.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::dns_e2e {
namespace {

using nlohmann::json;

const std::string kZone = "/tarvix.dns.v1.ZoneService/";
const std::string kRecord = "/tarvix.dns.v1.RecordService/";
const std::string kZoneID = "dnszone-e00zone";
const std::map<std::string, std::string> kValidateOnly = {
    {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};

class DNSE2E : public GeneratedE2E {
 protected:
  std::string addRecord(const std::string& labels = "{}") {
    return add("tarvix.dns.v1.Record", R"({"metadata":{"parent_id":")" + kZoneID + R"(","name":"www","labels":)" +
                                           labels +
                                           R"(},"spec":{"relative_name":"www","type":"A","data":"192.0.2.1"}})");
  }
};

// Start-up keeps the areas with services and drops the empty ones, the
// placeholder versions included.
TEST_F(DNSE2E, AreaGroupsAfterStartUp) {
  for (const std::vector<std::string>& gone : std::vector<std::vector<std::string>>{{"alerting"},
                                                                                    {"builder"},
                                                                                    {"connect"},
                                                                                    {"edge"},
                                                                                    {"firewall"},
                                                                                    {"applications", "v1"},
                                                                                    {"applications", "v2"},
                                                                                    {"dns", "infra"},
                                                                                    {"dns", "v1alpha1"}}) {
    auto r = run(gone);
    EXPECT_NE(r.exitCode, 0) << joined(gone);
    EXPECT_TRUE(contains(r.err, "unknown command \"" + gone.back() + "\"")) << joined(gone) << ": " << r.err;
  }
  auto root = run({"--help"});
  ASSERT_EQ(root.exitCode, 0) << root.err;
  EXPECT_TRUE(contains(root.out, "applications")) << root.out;
  EXPECT_TRUE(contains(root.out, "Audit Trails: search audit events")) << root.out;

  auto dns = run({"dns"});
  ASSERT_EQ(dns.exitCode, 0) << dns.err;
  EXPECT_TRUE(contains(dns.out, "DNS: manage DNS zones and records.")) << dns.out;
  for (const char* group : {"record", "zone"}) EXPECT_TRUE(contains(dns.out, group)) << dns.out;
  EXPECT_FALSE(contains(dns.out, "infra")) << dns.out;

  auto apps = run({"applications"});
  ASSERT_EQ(apps.exitCode, 0) << apps.err;
  EXPECT_TRUE(contains(apps.out, "v1alpha1")) << apps.out;
  auto audit = run({"audit", "v2"});
  ASSERT_EQ(audit.exitCode, 0) << audit.err;
  // Listed by name: the events before their exports.
  const size_t first = audit.out.find("audit-event");
  ASSERT_NE(first, std::string::npos) << audit.out;
  EXPECT_NE(audit.out.substr(first, 18), "audit-event-export") << audit.out;
}

// The aggregated listing is hidden but runs; a listing from its first page
// carries the freshness header, the same value on every page of --all, and
// one that starts from a token carries none.
TEST_F(DNSE2E, ZoneListAggregatedIsHiddenWithFreshnessHeader) {
  auto help = run({"dns", "zone", "--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  EXPECT_TRUE(contains(help.out, "list-by-network")) << help.out;
  EXPECT_FALSE(contains(help.out, "list-aggregated")) << help.out;

  answerPages(kZone + "ListAggregated", {R"({"items":[{"metadata":{"id":"dnszone-e00a"}}],"next_page_token":"p2"})",
                                         R"({"items":[{"metadata":{"id":"dnszone-e00b"}}]})"});
  json all = runJSON({"dns", "zone", "list-aggregated", "--all"});
  ASSERT_EQ(all["items"].size(), 2u) << all.dump();
  const auto calls = cloud_->CallsTo(kZone + "ListAggregated");
  ASSERT_EQ(calls.size(), 2u);
  const std::string header = calls[0].Value("x-list-aggregated-latest-operations");
  EXPECT_FALSE(header.empty());
  EXPECT_EQ(calls[1].Value("x-list-aggregated-latest-operations"), header);
  EXPECT_EQ(lastRequest(kZone + "ListAggregated")["parent_id"], kE2EProject) << "filled from the profile";

  cloud_->ClearJournal();
  json second = runJSON({"dns", "zone", "list-aggregated", "--page-token", "p2"});
  EXPECT_EQ(second["items"][0]["metadata"]["id"], "dnszone-e00b");
  EXPECT_EQ(cloud_->CallsTo(kZone + "ListAggregated").at(0).Value("x-list-aggregated-latest-operations"), "");
}

// A given SOA flag sends the SOA spec even with the zero value; the scope
// is assembled from its one member; without the flag no SOA spec is sent.
TEST_F(DNSE2E, ZoneCreateSendsThePresentSOASpec) {
  struct Case {
    std::vector<std::string> extra;
    json spec;
  };
  const Case cases[] = {
      {{"--soa-spec-negative-ttl", "0"},
       json::parse(R"({"domain_name":"x.y.z.","vpc":{"primary_network_id":"vpcnetwork-e00net"},"soa_spec":{}})")},
      {{"--soa-spec-negative-ttl", "60"},
       json::parse(
           R"({"domain_name":"x.y.z.","vpc":{"primary_network_id":"vpcnetwork-e00net"},"soa_spec":{"negative_ttl":"60"}})")},
      {{}, json::parse(R"({"domain_name":"x.y.z.","vpc":{"primary_network_id":"vpcnetwork-e00net"}})")},
  };
  int n = 0;
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    const std::string name = "corp-" + std::to_string(n++);
    auto r = run(concat({"dns", "zone", "create", "--name", name, "--domain-name", "x.y.z.", "--vpc-primary-network-id",
                         "vpcnetwork-e00net", "--format", "json"},
                        c.extra));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json sent = lastRequest(kZone + "Create");
    EXPECT_EQ(sent["spec"], c.spec) << joined(c.extra) << ": " << sent.dump();
    EXPECT_EQ(sent["metadata"]["parent_id"], kE2EProject);
    EXPECT_EQ(json::parse(r.out)["spec"]["domain_name"], "x.y.z.") << "the zone read back: " << r.out;
  }
  // Only metadata flags: no spec at all.
  cloud_->ClearJournal();
  ASSERT_EQ(run({"dns", "zone", "create", "--name", "bare", "--async"}).exitCode, 0);
  EXPECT_FALSE(lastRequest(kZone + "Create").contains("spec")) << lastRequest(kZone + "Create").dump();
}

TEST_F(DNSE2E, RecordCreateGetUpdateDelete) {
  auto created = run({"dns", "record", "create", "--parent-id", kZoneID, "--name", "mail", "--relative-name", "@",
                      "--type", " MX ", "--data", "10 mx.example.", "--ttl", "600", "--format", "json"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(
      lastRequest(kRecord + "Create"),
      json::parse(R"({"metadata":{"parent_id":")" + kZoneID +
                  R"(","name":"mail"},"spec":{"relative_name":"@","type":"MX","ttl":"600","data":"10 mx.example."}})"));
  const std::string id = json::parse(created.out)["metadata"]["id"];
  EXPECT_EQ(cloud_->CallsTo(kRecord + "Get").size(), 1u) << "the created record is read back";

  json got = runJSON({"dns", "v1", "record", "get", id});
  EXPECT_EQ(got["spec"]["type"], "MX");
  EXPECT_EQ(lastRequest(kRecord + "Get"), json::parse(R"({"id":")" + id + "\"}"));

  // A zero TTL given as a flag clears the TTL: its path is in the mask.
  cloud_->ClearJournal();
  ASSERT_EQ(run({"dns", "record", "update", id, "--ttl", "0", "--labels-add", "env=prod"}).exitCode, 0);
  EXPECT_TRUE(contains(lastResetMask(kRecord + "Update"), "spec.ttl")) << lastResetMask(kRecord + "Update");
  EXPECT_EQ(lastRequest(kRecord + "Update")["metadata"]["labels"], json::parse(R"({"env":"prod"})"));
  EXPECT_EQ(cloud_->CallsTo(kRecord + "Get").size(), 2u) << "one read for the labels, one after the operation";

  cloud_->ClearJournal();
  json deleted = runJSON({"dns", "record", "delete", id, "--force"});
  EXPECT_EQ(lastRequest(kRecord + "Delete"), json::parse(R"({"id":")" + id + R"(","force":true})"));
  EXPECT_EQ(deleted["resource_id"], id) << "the finished operation: " << deleted.dump();
  EXPECT_TRUE(cloud_->CallsTo(kRecord + "Get").empty());
}

// The record type is trimmed and case-folded; anything else is refused
// while the command line is read, before a call.
TEST_F(DNSE2E, RecordTypeValues) {
  for (const char* value : {"MX", "mx", " mx "}) {
    cloud_->ClearJournal();
    auto r = run({"dns", "record", "create", "--parent-id", kZoneID, "--relative-name", "m", "--data", "10 a.b.",
                  "--type", value, "--async"});
    ASSERT_EQ(r.exitCode, 0) << value << ": " << r.err;
    EXPECT_EQ(lastRequest(kRecord + "Create")["spec"]["type"], "MX") << value;
  }
  cloud_->ClearJournal();
  auto bad = run({"dns", "record", "create", "--type", "mx1"});
  EXPECT_EQ(bad.exitCode, 2) << bad.err;
  EXPECT_TRUE(contains(bad.err,
                       "unexpected flag value \"mx1\". Possible values: "
                       "a|aaaa|ptr|cname|mx|txt|srv|ns|soa|caa|svcb|https"))
      << bad.err;
  EXPECT_TRUE(cloud_->Calls().empty());
}

// A record's region follows its zone: no command of the group offers
// --region, while the zone's by-name read does.
TEST_F(DNSE2E, RecordCommandsHaveNoRegionFlag) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"dns", "record", "create", "--parent-id", kZoneID},
           {"dns", "record", "get-by-name", "--parent-id", kZoneID, "--name", "www"},
           {"dns", "record", "edit-by-name", "--parent-id", kZoneID, "--name", "www"}}) {
    auto r = run(concat(args, {"--region", "eu-north1"}));
    EXPECT_EQ(r.exitCode, 2) << joined(args) << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "unknown flag --region")) << joined(args) << ": " << r.err;
  }
  cloud_->ClearJournal();
  auto zone = run({"dns", "zone", "get-by-name", "--name", "corp", "--region", "eu-north1"});
  EXPECT_EQ(lastRequest(kZone + "GetByName"),
            json::parse(R"({"parent_id":")" + std::string(kE2EProject) + R"(","name":"corp","region":"eu-north1"})"));
}

// The scripted editor changes the data; the edited record goes out as an
// update and is read back.
TEST_F(DNSE2E, RecordEditWithAnEditor) {
  const std::string id = addRecord();
  const std::string editor = writeFile("editor.sh", "#!/bin/sh\nsed -i 's/192.0.2.1/192.0.2.7/' \"$1\"\n", 0700);
  auto r = run({"dns", "record", "edit", id, "--format", "json"}, "y\n", {{"EDITOR", editor}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json sent = lastRequest(kRecord + "Update");
  EXPECT_EQ(sent["spec"]["data"], "192.0.2.7") << sent.dump();
  EXPECT_EQ(sent["metadata"]["id"], id);
  EXPECT_FALSE(sent.contains("status"));
  EXPECT_EQ(cloud_->CallsTo(kRecord + "Get").size(), 2u) << "the read to edit and the read after the operation";
}

// In validate-only mode the DNS rules are checked locally and nothing is
// sent, whatever the outcome.
TEST_F(DNSE2E, ValidateOnlyChecksTheDNSRules) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  const std::vector<std::string> zone = {"dns",
                                         "zone",
                                         "create",
                                         "--parent-id",
                                         kE2EProject,
                                         "--name",
                                         "corp",
                                         "--vpc-primary-network-id",
                                         "vpcnetwork-e00net"};
  const std::vector<std::string> record = {"dns",    "record", "create", "--parent-id", kZoneID,
                                           "--type", "a",      "--data", "192.0.2.1"};
  const Case cases[] = {
      {concat(zone, {"--domain-name", "x.y.z."}), 0, ""},
      {concat(zone, {"--domain-name", "x.y.z"}), 2, "domain_name must be a fully-qualified domain name"},
      {concat(record, {"--relative-name", "www"}), 0, ""},
      {concat(record, {"--relative-name", "-www"}), 2, "relative_name must be '@' for zone apex"},
      {{"dns", "record", "create", "--parent-id", kZoneID, "--relative-name", "www", "--data", "x"},
       2,
       "validation failed: "},
      // The profile's parent is filled first, as the call would fill it.
      {{"dns", "zone", "create", "--name", "corp", "--domain-name", "x.y.z.", "--vpc-primary-network-id",
        "vpcnetwork-e00net"},
       0,
       ""},
      // An update is checked too, and sends nothing.
      {{"dns", "record", "update", "dnsrecord-e00rec", "--parent-id", kZoneID, "--name", "www", "--labels-add", "a=b"},
       0,
       ""},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args, "", kValidateOnly);
    EXPECT_EQ(r.exitCode, c.exitCode) << joined(c.args) << ": " << r.err;
    if (c.exitCode != 0) {
      EXPECT_TRUE(contains(r.err, "validation failed: ")) << r.err;
      EXPECT_TRUE(contains(r.err, c.err)) << r.err;
    } else {
      EXPECT_EQ(r.out, "") << joined(c.args);
    }
    EXPECT_TRUE(cloud_->Calls().empty()) << joined(c.args);
  }
}

}  // namespace
}  // namespace tarvix::dns_e2e
