// End-to-end tests of the billing and capacity commands: the real binary
// against the fake cloud, with what the fake received checked in its
// journal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::billing_e2e {
namespace {

using nlohmann::json;

// Each constant is the path prefix of one service and ends in a slash, so a test appends the bare
// method name to get the path it looks up or answers for: kPolicy + "Get" gives
// /tarvix.billing.v1.PricingPolicyService/Get. A missing slash would make lookups ask for a path
// that no service here has.
const std::string kPolicy = "/tarvix.billing.v1.PricingPolicyService/";
const std::string kExport = "/tarvix.billing.v1alpha1.OneTimeExportService/";
const std::string kSpot = "/tarvix.billing.v1alpha1.SpotPriceService/";
const std::string kAllowance = "/tarvix.capacity.v1.CapacityAllowanceService/";
const std::string kGroup = "/tarvix.capacity.v1.CapacityBlockGroupService/";

// Fixture for the tests below. It adds only seeding and help shortcuts; running the binary, the
// journal lookups and the canned answers come from the base class. GoogleTest builds a new fixture
// object for each test, so ids kept in one test are not available to the next.
class BillingE2E : public GeneratedE2E {
 protected:
  // The body is built by splicing text. name lands inside JSON quotes without escaping, so it must
  // hold no quotes or backslashes; labels lands bare, so it must itself be a JSON object, "{}" for
  // none. The returned string is what the tests pass to commands as the resource id.
  std::string addPolicy(const std::string& name, const std::string& labels) {
    // The seeded price of 1.000 differs from the prices the tests send by flag, so a 2.000 seen
    // after an update can only have come from the command line.
    return add("tarvix.billing.v1.PricingPolicy",
               R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","name":")" + name +
                   R"(","labels":)" + labels +
                   R"(},"spec":{"compute_instance_spec":{"v1":{"platform":"gpu-h100-sxm"}},)"
                   R"("pricing":{"max_price_v1":{"max_price":"1.000"}}}})");
  }
  std::string addAllowance() {
    // The seeded limit is 8, written as a string as JSON does for 64-bit integers. It is nonzero
    // so that a later update to 0 is a real change.
    return add("tarvix.capacity.v1.CapacityAllowance",
               R"({"metadata":{"parent_id":")" + std::string(kE2EProject) +
                   R"("},"spec":{"capacity_block_group_id":"capacityblockgroup-e00cbg","limit":"8"}})");
  }
  // The names of the subcommands a group's help lists.
  std::string helpOf(const std::vector<std::string>& args) {
    auto r = run(concat(args, {"--help"}));
    // EXPECT and not ASSERT, because a fatal assertion returns void and would not compile in a
    // function that returns a string. After a failure the caller still gets whatever was printed.
    EXPECT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    return r.out;
  }
};

// billing lifts pricing-policy out of v1 and keeps v1alpha1; capacity lifts
// its four service groups. The v1 calculator has no commands.
TEST_F(BillingE2E, Tree) {
  const std::string billing = helpOf({"billing"});
  for (const char* child : {"pricing-policy", "v1alpha1"}) EXPECT_TRUE(contains(billing, child)) << billing;
  EXPECT_FALSE(contains(billing, "calculator")) << billing;
  const std::string alpha = helpOf({"billing", "v1alpha1"});
  for (const char* child : {"calculator", "one-time-export", "spot-price"}) {
    EXPECT_TRUE(contains(alpha, child)) << alpha;
  }
  // A lifted calculator group would make this succeed; under billing the calculator is reachable
  // through v1alpha1 alone.
  EXPECT_NE(run({"billing", "calculator", "estimate-batch"}).exitCode, 0);
  const std::string capacity = helpOf({"capacity"});
  for (const char* child : {"capacity-allowance", "capacity-block-group", "capacity-interval", "resource-advice"}) {
    EXPECT_TRUE(contains(capacity, child)) << child << " missing from:\n" << capacity;
  }
}

// The path through v1 is an alias: the same request, and the telemetry
// header keeps the words typed.
TEST_F(BillingE2E, PricingPolicyThroughV1Alias) {
  const std::string id = addPolicy("p1", "{}");
  // Both spellings read the same stored policy, so any difference in output or request must come
  // from the command path.
  auto lifted = run({"billing", "pricing-policy", "get", id, "--format", "json"});
  auto alias = run({"billing", "v1", "pricing-policy", "get", id, "--format", "json"});
  ASSERT_EQ(lifted.exitCode, 0) << lifted.err;
  ASSERT_EQ(alias.exitCode, 0) << alias.err;
  EXPECT_EQ(alias.out, lifted.out);
  auto reqs = requests(kPolicy + "Get");
  // Fatal, since the next line indexes both entries. A count other than two would mean one of the
  // spellings made no call or an extra one.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0], reqs[1]);
}

// The hidden v-1 spellings set exactly the field of their flag; update has
// no platform flag in either spelling, and help shows neither alias.
TEST_F(BillingE2E, PricingPolicyDigitAliases) {
  // The loop variables are std::string because the name below is built with "p" + price; with
  // plain character pointers that sum would not compile. Two spellings of each flag give four
  // passes, including the mixed ones.
  for (const std::string price : {"--pricing-max-price-v1-max-price", "--pricing-max-price-v-1-max-price"}) {
    for (const std::string platform :
         {"--compute-instance-spec-v1-platform", "--compute-instance-spec-v-1-platform"}) {
      // Emptying the journal ties lastRequest to this pass; otherwise a request left by the
      // previous spelling could satisfy the checks.
      cloud_->ClearJournal();
      auto r = run({"billing", "pricing-policy", "create", "--name", "p" + price + platform, platform, "gpu-h100-sxm",
                    price, "3.515", "--async"});
      ASSERT_EQ(r.exitCode, 0) << price << " " << platform << ": " << r.err;
      // A non-const local copy, so indexing a missing key yields null and a failed comparison; on
      // a const json object that lookup would be undefined.
      json sent = lastRequest(kPolicy + "Create");
      // The whole spec is compared, not single fields, so a stray extra key fails as well. Key
      // order and white space do not matter.
      EXPECT_EQ(sent["spec"], json::parse(R"({"compute_instance_spec":{"v1":{"platform":"gpu-h100-sxm"}},
                                              "pricing":{"max_price_v1":{"max_price":"3.515"}}})"))
          << sent.dump();
      // No --parent-id was given, so the parent has to be filled in from the configured project.
      EXPECT_EQ(sent["metadata"]["parent_id"], kE2EProject);
    }
  }
  const std::string id = addPolicy("p2", "{}");
  auto r = run({"billing", "pricing-policy", "update", id, "--pricing-max-price-v-1-max-price", "2.000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kPolicy + "Update")["spec"]["pricing"]["max_price_v1"]["max_price"], "2.000");
  // The platform flag exists on create, so this shows that update has a flag set of its own. Both
  // spellings must end in a usage error, exit code 2, not be quietly ignored.
  for (const std::string flag : {"--compute-instance-spec-v-1-platform", "--compute-instance-spec-v1-platform"}) {
    auto unknown = run({"billing", "pricing-policy", "update", id, flag, "x"});
    EXPECT_EQ(unknown.exitCode, 2) << flag;
    EXPECT_TRUE(contains(unknown.err, "unknown flag")) << unknown.err;
  }
  const std::string help = helpOf({"billing", "pricing-policy", "create"});
  EXPECT_TRUE(contains(help, "--pricing-max-price-v1-max-price")) << help;
  // Searching for the bare "v-1" covers both hidden flags at once, and the visible names contain
  // only "v1".
  EXPECT_FALSE(contains(help, "v-1")) << help;
}

// A create with only metadata flags sends no spec; the rules are the
// service's to check.
TEST_F(BillingE2E, PricingPolicyCreatePrunesUntouchedParts) {
  auto r = run({"billing", "pricing-policy", "create", "--name", "p3", "--compute-instance-spec-v1-platform", "gpu-x",
                "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Comparing the whole spec also rules out an empty "pricing" object next to the platform.
  EXPECT_EQ(lastRequest(kPolicy + "Create")["spec"],
            json::parse(R"({"compute_instance_spec":{"v1":{"platform":"gpu-x"}}})"));
  r = run({"billing", "pricing-policy", "create", "--name", "p4", "--async"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(lastRequest(kPolicy + "Create").contains("spec"));
}

// create waits and prints the re-read policy; list --all ignores the page
// size; update with --labels-remove sends the rest and resets the labels;
// delete prints the finished operation.
TEST_F(BillingE2E, PricingPolicyLifecycle) {
  auto created = runJSON({"billing", "pricing-policy", "create", "--name", "life",
                          "--compute-instance-spec-v1-platform", "gpu-h100-sxm", "--pricing-max-price-v1-max-price",
                          "3.515"});
  // Fatal, because the id read from the metadata drives the rest of the test.
  ASSERT_TRUE(created.contains("metadata")) << created.dump();
  const std::string id = created["metadata"]["id"];
  EXPECT_EQ(created["spec"]["pricing"]["max_price_v1"]["max_price"], "3.515");
  // Here the id goes in through --id; the other tests give it as a positional argument.
  EXPECT_EQ(runJSON({"billing", "pricing-policy", "get", "--id", id})["metadata"]["name"], "life");

  // Six more policies plus "life" make seven, above the page size of 5 asked for next, so output
  // cut at that size would show up as five items.
  for (int i = 0; i < 6; ++i) addPolicy("more" + std::to_string(i), "{}");
  auto all = runJSON({"billing", "pricing-policy", "list", "--all", "--page-size", "5"});
  EXPECT_EQ(all["items"].size(), 7u) << all.dump();
  EXPECT_FALSE(all.contains("next_page_token"));
  for (const json& sent : requests(kPolicy + "List")) EXPECT_FALSE(sent.contains("page_size")) << sent.dump();

  // Added after the listing, so that the count of seven holds. Two labels are needed to see that
  // removing one keeps the other.
  const std::string labelled = addPolicy("lab", R"({"a":"1","b":"2"})");
  auto updated = run({"billing", "pricing-policy", "update", labelled, "--labels-remove", "a"});
  ASSERT_EQ(updated.exitCode, 0) << updated.err;
  // The command names only "a", so the remaining b=2 must have been taken from the stored policy:
  // {a:1, b:2} without a is {b:2}.
  EXPECT_EQ(lastRequest(kPolicy + "Update")["metadata"]["labels"], json::parse(R"({"b":"2"})"));
  EXPECT_TRUE(contains(lastResetMask(kPolicy + "Update"), "metadata.labels")) << lastResetMask(kPolicy + "Update");
  // Replacing the whole label map and adding to it are refused when given together.
  EXPECT_NE(run({"billing", "pricing-policy", "update", labelled, "--labels", "x=1", "--labels-add", "y=2"}).exitCode,
            0);

  auto deleted = runJSON({"billing", "pricing-policy", "delete", id});
  EXPECT_EQ(deleted["resource_id"], id) << deleted.dump();
  // Any one of the three keys is accepted as the sign of an operation, so the test does not depend
  // on which of them the output carries.
  EXPECT_TRUE(deleted.contains("status") || deleted.contains("done") || deleted.contains("finished_at"))
      << deleted.dump();
  EXPECT_FALSE(deleted.contains("spec")) << "delete prints the operation, never the policy";
}

// The export's --format is the export format: it shadows the output format
// on create only, so create prints YAML and an output kind is a bad value.
TEST_F(BillingE2E, OneTimeExportCreateFormat) {
  const std::string contract = "contract-e00ctr";
  auto bad = run({"billing", "v1alpha1", "one-time-export", "create", "--parent-id", contract, "--format", "json"});
  EXPECT_EQ(bad.exitCode, 2) << bad.err;
  EXPECT_TRUE(contains(bad.err, "unexpected flag value \"json\"")) << bad.err;
  // The bad value has to be refused before the create call. This check must come before the
  // successful create below, which puts such a request in the journal.
  EXPECT_TRUE(requests(kExport + "Create").empty());
  // Neither the name of the unspecified value nor a bare number is accepted as a format.
  for (const std::string zero : {"export_format_unspecified", "2"}) {
    EXPECT_EQ(run({"billing", "v1alpha1", "one-time-export", "create", "--format", zero}).exitCode, 2) << zero;
  }

  auto r = run({"billing", "v1alpha1", "one-time-export", "create", "--parent-id", contract, "--start-period",
                "2025-04", "--end-period", "2025-06", "--format", "EXPORT_FORMAT_CONSUMPTION_BREAKDOWN_PDF"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json sent = lastRequest(kExport + "Create");
  EXPECT_EQ(sent["spec"], json::parse(R"({"format":"EXPORT_FORMAT_CONSUMPTION_BREAKDOWN_PDF",
                                          "start_period":"2025-04","end_period":"2025-06"})"));
  // Equality on the whole metadata shows that --parent-id took the place of the default project
  // and that no empty name is sent along.
  EXPECT_EQ(sent["metadata"], json::parse(R"({"parent_id":"contract-e00ctr"})"));
  // The re-read export, as YAML.
  EXPECT_TRUE(contains(r.out, "start_period: 2025-04") || contains(r.out, "start_period: \"2025-04\""))
      << r.out;
  // A brace would betray JSON output, which the export's own --format must not switch on.
  EXPECT_FALSE(contains(r.out, "{")) << r.out;
  // One read in the whole test: the re-read after the successful create. The refused creates above
  // add none.
  EXPECT_EQ(cloud_->CallsTo(kExport + "Get").size(), 1u);
  auto help = helpOf({"billing", "v1alpha1", "one-time-export", "create"});
  EXPECT_FALSE(contains(help, "--region")) << help;
}

// The presigned URL is printed, and never reaches a log record.
TEST_F(BillingE2E, OneTimeExportURLIsPrintedNotLogged) {
  const std::string url = "https://downloads.example/export.csv?sig=s3cr3t";
  // The fixed reply puts a download address into the status, so the export need not be created or
  // finished first.
  answer(kExport + "Get", R"({"metadata":{"id":"billingonetimeexport-e00x","parent_id":"contract-e00ctr"},)"
                          R"("status":{"state":"ONE_TIME_EXPORT_STATE_SUCCESS","download_url":")" +
                              url + R"("}})");
  auto r = run({"billing", "v1alpha1", "one-time-export", "get", "billingonetimeexport-e00x", "--debug"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.out, url)) << r.out;
  // Only the signature value is searched for, so a log record may still mention the address with
  // that part removed. The error stream and the log files are checked separately because --debug
  // is on.
  EXPECT_FALSE(contains(r.err, "s3cr3t")) << r.err;
  EXPECT_FALSE(contains(logFiles(), "s3cr3t"));
}

// list-series sends only the parts whose flags are given; the zero enum
// values are not offered; --all sends no page size and prints every page.
TEST_F(BillingE2E, SpotPriceSeries) {
  struct Case {
    std::vector<std::string> flags;
    std::string sent;
  };
  // The first row pins the base case: with no flags the body is an empty object, without empty
  // parts or a default page size. The second shows that enum names are accepted in lower case and
  // sent in upper case; the last splits a comma list into an array and fills both parts at once.
  const Case cases[] = {
      {{}, "{}"},
      {{"--aggregation-method", "method_avg_price"}, R"({"aggregation":{"method":"METHOD_AVG_PRICE"}})"},
      {{"--filters-start-time", "2025-01-01T00:00:00Z"}, R"({"filters":{"start_time":"2025-01-01T00:00:00Z"}})"},
      {{"--aggregation-granularity", "GRANULARITY_HOUR_1", "--filters-sku-ids", "sku-a,sku-b"},
       R"({"aggregation":{"granularity":"GRANULARITY_HOUR_1"},"filters":{"sku_ids":["sku-a","sku-b"]}})"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"billing", "v1alpha1", "spot-price", "list-series"}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << joined(c.flags) << ": " << r.err;
    EXPECT_EQ(lastRequest(kSpot + "ListSeries"), json::parse(c.sent)) << joined(c.flags);
  }
  EXPECT_EQ(
      run({"billing", "v1alpha1", "spot-price", "list-series", "--aggregation-granularity", "granularity_unspecified"})
          .exitCode,
      2);

  // Two canned pages: the token p2 on the first makes the client ask again, and the second has no
  // token, which ends the loop.
  answerPages(kSpot + "ListSeries", {R"({"items":[{"sku_id":"s1"}],"next_page_token":"p2"})",
                                     R"({"items":[{"sku_id":"s2"}],"snapshot_time":"2025-01-01T00:00:00Z"})"});
  cloud_->ClearJournal();
  auto all = runJSON({"billing", "v1alpha1", "spot-price", "list-series", "--all", "--page-size", "5"});
  // The merged output holds the items in page order and nothing else: neither the token of the
  // first page nor the snapshot_time of the second is carried over.
  EXPECT_EQ(all, json::parse(R"({"items":[{"sku_id":"s1"},{"sku_id":"s2"}]})")) << all.dump();
  auto sent = requests(kSpot + "ListSeries");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].contains("page_size")) << sent[0].dump();
  // The second request must hand back the token of the first page; without it the same page would
  // be asked for again.
  EXPECT_EQ(sent[1]["page_token"], "p2");
}

// --limit reaches the request only when given: 0 is sent as present, an
// absent flag keeps the document's value.
TEST_F(BillingE2E, CapacityAllowanceLimit) {
  const std::string group = "capacityblockgroup-e00cbg";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    json limit;  // null for absent
  };
  // In the last row the document says 7 and the flag 3, so 3 is expected, while the group id still
  // comes from the document. A nullptr turns into JSON null, which the loop reads as "limit must
  // be missing".
  const Case cases[] = {
      {"zero", {"--capacity-block-group-id", group, "--limit", "0"}, "", 0},
      {"absent", {"--capacity-block-group-id", group}, "", nullptr},
      {"from the document", {}, R"({"spec":{"capacity_block_group_id":")" + group + R"(","limit":"7"}})", "7"},
      {"flag over the document", {"--limit", "3"},
       R"({"spec":{"capacity_block_group_id":")" + group + R"(","limit":"7"}})", "3"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto args = concat({"capacity", "capacity-allowance", "create", "--async"}, c.args);
    // The document is passed as the last positional argument. It is left out when empty, because
    // an empty string would still count as an argument.
    if (!c.input.empty()) args.push_back(c.input);
    auto r = run(args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json spec = lastRequest(kAllowance + "Create")["spec"];
    EXPECT_EQ(spec["capacity_block_group_id"], group) << c.name;
    if (c.limit.is_null()) {
      EXPECT_FALSE(spec.contains("limit")) << c.name << ": " << spec.dump();
    } else {
      // The JSON form of a uint64 is a string; a present 0 is still sent.
      ASSERT_TRUE(spec.contains("limit")) << c.name << ": " << spec.dump();
      // Both sides are brought to bare text before comparing. Dumping a JSON string keeps its
      // quotes, so strings are unwrapped and only numbers dumped: the number 0 and the string "0"
      // both become 0, and so match.
      EXPECT_EQ(spec["limit"].is_string() ? spec["limit"].get<std::string>() : spec["limit"].dump(),
                c.limit.is_string() ? c.limit.get<std::string>() : c.limit.dump())
          << c.name;
    }
  }
  const std::string id = addAllowance();
  auto r = run({"capacity", "capacity-allowance", "update", id, "--limit", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Zero is the default of a number and easily lost as "not set", so the field must be present in
  // the body and also be named in the reset mask.
  EXPECT_TRUE(lastRequest(kAllowance + "Update")["spec"].contains("limit"));
  EXPECT_TRUE(contains(lastResetMask(kAllowance + "Update"), "spec.limit")) << lastResetMask(kAllowance + "Update");
  EXPECT_FALSE(contains(helpOf({"capacity", "capacity-allowance", "create"}), "--region"));
}

// Methods without paging marks are single calls without paging switches.
TEST_F(BillingE2E, SingleCallListings) {
  // The reply offers a next page on purpose. A paging command would follow p2; this one must print
  // the token as it came and stop after one call.
  answer(kAllowance + "ListByCapacityBlockGroup", R"({"items":[{"spec":{"limit":"1"}}],"next_page_token":"p2"})");
  auto one = runJSON({"capacity", "capacity-allowance", "list-by-capacity-block-group", "--capacity-block-group-id",
                      "capacityblockgroup-e00cbg"});
  EXPECT_EQ(one["next_page_token"], "p2") << one.dump();
  EXPECT_EQ(cloud_->CallsTo(kAllowance + "ListByCapacityBlockGroup").size(), 1u);
  EXPECT_EQ(run({"capacity", "capacity-allowance", "list-by-capacity-block-group", "--all"}).exitCode, 2);

  answer(kGroup + "ListResources", R"({"resource_ids":["computeinstance-e00a","computeinstance-e00b"]})");
  auto ids = runJSON({"capacity", "capacity-block-group", "list-resources", "capacityblockgroup-e00cbg"});
  EXPECT_EQ(ids["resource_ids"].size(), 2u) << ids.dump();
  EXPECT_EQ(lastRequest(kGroup + "ListResources")["id"], "capacityblockgroup-e00cbg");
  // An unknown switch is a usage error here, just as --all is above.
  EXPECT_EQ(run({"capacity", "capacity-block-group", "list-resources", "--page-size", "1"}).exitCode, 2);

  // The oneof member is sent only when one of its flags is given, in either
  // spelling.
  run({"capacity", "capacity-block-group", "get-by-resource-affinity", "--parent-id", "tenant-e00t", "--region", "r1"});
  // The parent and region alone must not bring in an empty resource_affinity object.
  EXPECT_FALSE(lastRequest(kGroup + "GetByResourceAffinity").contains("resource_affinity"));
  run({"capacity", "capacity-block-group", "get-by-resource-affinity", "--parent-id", "tenant-e00t", "--region", "r1",
       "--resource-affinity-compute-v-1-platform", "gpu-b200"});
  // The flag spelled with v-1 must fill the field compute_v1. lastRequest returns the newer of the
  // two calls, so the one without the platform does not interfere.
  EXPECT_EQ(lastRequest(kGroup + "GetByResourceAffinity")["resource_affinity"],
            json::parse(R"({"compute_v1":{"platform":"gpu-b200"}})"));
}

}  // namespace
}  // namespace tarvix::billing_e2e
