// End-to-end tests of the price calculator commands: the real binary against
// the fake cloud, with the estimate requests checked in its journal.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::calculator_e2e {
namespace {

using nlohmann::json;

// Ends in a slash, so that the method name completes the path: kCalc + "Estimate" or kCalc +
// "EstimateBatch".
const std::string kCalc = "/tarvix.billing.v1alpha1.CalculatorService/";
// The words that lead to the command. The fixture's helpers append the flags of a test, so the
// test bodies list flags only.
const std::vector<std::string> kEstimate = {"billing", "v1alpha1", "calculator", "estimate"};
const std::vector<std::string> kBatch = {"billing", "v1alpha1", "calculator", "estimate-batch"};
// A fixed answer, in which nothing is computed from the request. Each cost differs from its
// rounded form, and hourly from monthly, so a test that finds 912.5 or 913 knows which field was
// printed.
const std::string kCost =
    R"({"hourly_cost":{"general":{"total":{"cost":"1.25","cost_rounded":"1.3"}}},)"
    R"("monthly_cost":{"general":{"total":{"cost":"912.5","cost_rounded":"913"}}}})";
// Held as the full text, since the tests search for it whole: a change of wording in the command
// has to be made here as well.
const std::string kPriorityWarning =
    "--resource-spec-compute-instance-spec-preemptible-priority flag is deprecated and will be removed on "
    "2026-05-11. It is deprecated and doesn't affect preemption behavior anymore.";

// Runs the two calculator commands against prepared prices. Its helpers clear the journal ahead of
// each run, so what a test reads from the journal afterwards belongs to the latest run alone.
class CalculatorE2E : public GeneratedE2E {
 protected:
  // Both methods are answered for the whole fixture, so a test fails over what was sent or printed
  // and never for want of a price.
  void SetUp() override {
    GeneratedE2E::SetUp();
    answer(kCalc + "Estimate", kCost);
    answer(kCalc + "EstimateBatch", kCost);
  }
  // The input document, if any, goes in on stdin and is read when the flags include "-". The
  // environment is for the tests that switch a mode on.
  testing::ProcessResult estimate(const std::vector<std::string>& flags, const std::string& stdinData = {},
                                  std::map<std::string, std::string> env = {}) {
    // Without this the checks for exactly one call, or for none, would count calls of earlier runs
    // in the same test.
    cloud_->ClearJournal();
    return run(concat(kEstimate, flags), stdinData, std::move(env));
  }
  // The same for estimate-batch, with no environment to pass, as no batch test needs one.
  testing::ProcessResult batch(const std::vector<std::string>& flags, const std::string& stdinData = {}) {
    cloud_->ClearJournal();
    return run(concat(kBatch, flags), stdinData);
  }
};

// The calculator sits in v1alpha1 with its two commands; the v1 calculator
// has none, so "billing calculator" stays unknown.
TEST_F(CalculatorE2E, Tree) {
  auto group = run({"billing", "v1alpha1", "calculator", "--help"});
  ASSERT_EQ(group.exitCode, 0) << group.err;
  EXPECT_TRUE(contains(group.out, "estimate-batch")) << group.out;
  EXPECT_TRUE(contains(group.out, "Estimates prices for a single resource.")) << group.out;
  // The two paths fail for different reasons: the first leaves out the version, the second names
  // v1, where no such command exists.
  EXPECT_NE(run({"billing", "calculator", "estimate"}).exitCode, 0);
  EXPECT_NE(run({"billing", "v1", "calculator", "estimate-batch"}).exitCode, 0);
}

// Each given flag lands in the one member of the root oneof that it
// belongs to; nothing else of that request is sent.
TEST_F(CalculatorE2E, EstimateBuildsTheEmbeddedRequest) {
  struct Case {
    std::vector<std::string> flags;
    std::string sent;
  };
  // Some rows to follow: an update's id goes to metadata and its preset to spec, though both flags
  // share one prefix. A size of 100 is sent as "100". The type " WEKA " loses its blanks, and
  // network_ssd becomes NETWORK_SSD. The on-demand switch is sent as an empty object, whose
  // presence is the value. Offer types add up over repeated flags, with order and duplicates kept.
  const Case cases[] = {
      {{}, "{}"},
      {{"--resource-spec-compute-instance-spec-on-demand"},
       R"({"resource_spec":{"compute_instance_spec":{"spec":{"on_demand":{}}}}})"},
      {{"--resource-spec-compute-disk-spec-size-gibibytes", "100", "--resource-spec-compute-disk-spec-type",
        "network_ssd"},
       R"({"resource_spec":{"compute_disk_spec":{"spec":{"size_gibibytes":"100","type":"NETWORK_SSD"}}}})"},
      {{"--resource-spec-compute-instance-update-spec-id", "computeinstance-e00i",
        "--resource-spec-compute-instance-update-spec-resources-preset", "8gpu-128vcpu-1600gb",
        "--resource-spec-compute-instance-update-spec-boot-disk-managed-disk-size-gibibytes", "50"},
       R"({"resource_spec":{"compute_instance_update_spec":{"metadata":{"id":"computeinstance-e00i"},
           "spec":{"resources":{"preset":"8gpu-128vcpu-1600gb"},
                   "boot_disk":{"managed_disk":{"spec":{"size_gibibytes":"50"}}}}}}})"},
      {{"--resource-spec-compute-filesystem-update-spec-labels", "a=1,b=2",
        "--resource-spec-compute-filesystem-update-spec-type", " WEKA "},
       R"({"resource_spec":{"compute_filesystem_update_spec":{"metadata":{"labels":{"a":"1","b":"2"}},
           "spec":{"type":"WEKA"}}}})"},
      {{"--resource-spec-compute-disk-update-spec-source-image-family-image-family", "ubuntu22.04-driverless"},
       R"({"resource_spec":{"compute_disk_update_spec":{"spec":{"source_image_family":
           {"image_family":"ubuntu22.04-driverless"}}}}})"},
      {{"--offer-types", "offer_type_contract_price,OFFER_TYPE_UNSPECIFIED", "--offer-types",
        "offer_type_contract_price"},
       R"({"offer_types":["OFFER_TYPE_CONTRACT_PRICE","OFFER_TYPE_UNSPECIFIED","OFFER_TYPE_CONTRACT_PRICE"]})"},
  };
  for (const Case& c : cases) {
    auto r = estimate(c.flags);
    ASSERT_EQ(r.exitCode, 0) << joined(c.flags) << ": " << r.err;
    // Asserted before the request is read, so that the comparison below is known to be about this
    // run's single call.
    ASSERT_EQ(cloud_->CallsTo(kCalc + "Estimate").size(), 1u) << joined(c.flags);
    EXPECT_EQ(lastRequest(kCalc + "Estimate"), json::parse(c.sent)) << joined(c.flags);
    // None of these flags is the deprecated priority, so the warning must stay away even where
    // other instance flags are given.
    EXPECT_FALSE(contains(r.err, "deprecated")) << r.err;
  }
  // A plain word is taken for an ID, which the request has no field for: the
  // estimate of the flags goes out without it, and the word, which may be a
  // secret given without its flag, is written nowhere.
  cloud_->ClearJournal();
  // The word is neither JSON nor "-", so it is not read as a document, and the run still succeeds
  // on its one flag.
  auto word = estimate({"someword", "--resource-spec-compute-filesystem-spec-size-bytes", "1024"});
  EXPECT_EQ(word.exitCode, 0) << word.err;
  EXPECT_EQ(lastRequest(kCalc + "Estimate"),
            json::parse(R"({"resource_spec":{"compute_filesystem_spec":{"spec":{"size_bytes":"1024"}}}})"));
  // Stderr, stdout and the log files are joined, so one search covers each place the word could
  // turn up.
  EXPECT_FALSE(contains(word.err + word.out + logFiles(), "someword")) << word.err;
}

// A pricing switch given false chooses the instance branch and no pricing
// member, and resets the member in a document.
TEST_F(CalculatorE2E, EstimateSwitchGivenFalse) {
  // The document has the pricing member set, and a hostname next to it that must come through the
  // merge unchanged.
  const std::string doc = R"({"resource_spec":{"compute_instance_spec":{"spec":{"on_demand":{},"hostname":"h"}}}})";
  // The value has to be joined with an equals sign: --debug puts the merge and its mask on stderr,
  // and "-" takes the document from stdin.
  auto r = estimate({"--resource-spec-compute-instance-spec-on-demand=false", "-", "--debug"}, doc);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // on_demand is gone and not sent as an empty object, which would still choose it; the hostname
  // stays.
  EXPECT_EQ(lastRequest(kCalc + "Estimate"),
            json::parse(R"({"resource_spec":{"compute_instance_spec":{"spec":{"hostname":"h"}}}})"));
  // An absent member cannot be told from one never mentioned, so the removal has to be carried by
  // the mask, which names the full path.
  EXPECT_TRUE(contains(r.err, "resource_spec.compute_instance_spec.spec.on_demand"))
      << "not in the reset mask:\n" << r.err;
}

// Flags of two members of the root oneof, or of two members of an inner
// oneof at any depth, are refused before anything is printed or sent; the
// deprecation warning of a refused run is not printed either.
TEST_F(CalculatorE2E, EstimateOneofExclusions) {
  // The first two cases cross the branches of the root. The others stay in one branch: two units
  // of size, two pricing choices, an existing against a managed boot disk, and an image by ID
  // against an image family two levels further down. A switch given as false still counts as
  // given. The last case sets three members at once, one of them deprecated.
  const std::vector<std::string> cases[] = {
      {"--resource-spec-compute-disk-spec-size-bytes", "1", "--resource-spec-compute-filesystem-spec-size-bytes", "1"},
      {"--resource-spec-compute-instance-spec-name", "a", "--resource-spec-compute-instance-update-spec-name", "b"},
      {"--resource-spec-compute-disk-spec-size-bytes", "1", "--resource-spec-compute-disk-spec-size-gibibytes", "1"},
      {"--resource-spec-compute-instance-spec-on-demand=false",
       "--resource-spec-compute-instance-spec-follows-spot-price"},
      {"--resource-spec-compute-instance-spec-boot-disk-existing-disk-id", "computedisk-e00d",
       "--resource-spec-compute-instance-spec-boot-disk-managed-disk-name", "boot"},
      {"--resource-spec-compute-instance-update-spec-boot-disk-managed-disk-source-image-id", "computeimage-e00i",
       "--resource-spec-compute-instance-update-spec-boot-disk-managed-disk-source-image-family-parent-id", "p"},
      {"--resource-spec-compute-instance-spec-preemptible-priority", "3",
       "--resource-spec-compute-instance-spec-spot-pricing-policy-id", "pricingpolicy-e00p",
       "--resource-spec-compute-instance-spec-follows-spot-price"},
  };
  for (const auto& flags : cases) {
    auto r = estimate(flags);
    EXPECT_EQ(r.exitCode, 2) << joined(flags);
    EXPECT_TRUE(contains(r.err, "only one field from oneOf can be set")) << joined(flags) << ": " << r.err;
    // This counts in the last case, which gives the deprecated priority: the exclusion has to be
    // checked before the warning is printed.
    EXPECT_FALSE(contains(r.err, "deprecated")) << r.err;
    // Empty output and an empty journal together show that the run ended ahead of the request.
    EXPECT_EQ(r.out, "") << joined(flags);
    EXPECT_TRUE(cloud_->Calls().empty()) << joined(flags);
  }
}

// The deprecated priority is still sent; its warning comes once, before the
// input document is read: an unreadable document fails after it.
TEST_F(CalculatorE2E, EstimateDeprecationWarningComesFirst) {
  auto r = estimate({"--resource-spec-compute-instance-spec-preemptible-priority", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The flag has no "preemptible" switch beside it: giving the priority creates that member. The
  // priority is sent as the number 3, unlike the 64-bit sizes, which are sent as text.
  EXPECT_EQ(lastRequest(kCalc + "Estimate"),
            json::parse(R"({"resource_spec":{"compute_instance_spec":{"spec":{"preemptible":{"priority":3}}}}})"));
  const size_t at = r.err.find(kPriorityWarning);
  ASSERT_NE(at, std::string::npos) << r.err;
  // Searching again from one past the first match finds a second copy, if there is one.
  EXPECT_EQ(r.err.find(kPriorityWarning, at + 1), std::string::npos) << "printed twice: " << r.err;

  // The flags are valid and the document on stdin is broken JSON, so the failure can come only
  // once the document is read.
  auto bad = estimate({"--resource-spec-compute-instance-spec-preemptible-priority", "3", "-"}, "{not a document");
  EXPECT_EQ(bad.exitCode, 2) << bad.err;
  const size_t warned = bad.err.find(kPriorityWarning);
  ASSERT_NE(warned, std::string::npos) << bad.err;
  const size_t failed = bad.err.find("Error");
  ASSERT_NE(failed, std::string::npos) << bad.err;
  // Compares places in the captured stderr: the smaller offset was printed first. Both were
  // asserted to be found, since npos is the largest value and would make the comparison
  // meaningless.
  EXPECT_LT(warned, failed) << bad.err;
  EXPECT_TRUE(cloud_->Calls().empty());
}

// Flags lay over an input document; a JSON list given as "[]" clears the
// document's list, a list given in full replaces it, and a bad one is
// refused with the flag's name.
TEST_F(CalculatorE2E, EstimateFlagsOverDocument) {
  // A document with a parent, a network interface, a platform with its preset, and an offer type,
  // so the test can tell what a flag replaces from what it leaves alone.
  const std::string doc = R"({"resource_spec":{"compute_instance_spec":{"metadata":{"parent_id":"project-e00p"},
      "spec":{"network_interfaces":[{"name":"eth0","subnet_id":"vpcsubnet-e00s"}],
              "resources":{"platform":"gpu-h100-sxm","preset":"1gpu"}}}},"offer_types":["OFFER_TYPE_CONTRACT_PRICE"]})";
  // One flag clears a list and the other overrides a single field deep in the document.
  auto r = estimate({"--resource-spec-compute-instance-spec-network-interfaces", "[]",
                     "--resource-spec-compute-instance-spec-resources-preset", "8gpu", "-"},
                    doc);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The interfaces are gone and the preset went from 1gpu to 8gpu, while the platform in the same
  // object, the parent and the offer types are still the document's.
  EXPECT_EQ(lastRequest(kCalc + "Estimate"),
            json::parse(R"({"resource_spec":{"compute_instance_spec":{"metadata":{"parent_id":"project-e00p"},
                "spec":{"resources":{"platform":"gpu-h100-sxm","preset":"8gpu"}}}},
                "offer_types":["OFFER_TYPE_CONTRACT_PRICE"]})"));

  // Enum names inside a JSON list may be in lower case, as in plain flags: read_write is sent as
  // READ_WRITE.
  r = estimate({"--resource-spec-compute-instance-spec-secondary-disks",
                R"([{"attach_mode":"read_write","existing_disk":{"id":"computedisk-e00d"}}])"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kCalc + "Estimate")["resource_spec"]["compute_instance_spec"]["spec"],
            json::parse(R"({"secondary_disks":[{"attach_mode":"READ_WRITE",
                                                 "existing_disk":{"id":"computedisk-e00d"}}]})"));

  // A single object is valid JSON but not a list, and it is not wrapped into one. The run ends
  // with exit code 2 and sends nothing.
  auto bad = estimate({"--resource-spec-compute-instance-spec-filesystems", R"({"mount_tag":"x"})"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(contains(bad.err, "read protojson from --resource-spec-compute-instance-spec-filesystems")) << bad.err;
  EXPECT_TRUE(cloud_->Calls().empty());
}

// The response prints in the chosen format.
TEST_F(CalculatorE2E, EstimateFormats) {
  auto asJSON = estimate({"--resource-spec-compute-disk-spec-size-gibibytes", "1", "--format", "json"});
  ASSERT_EQ(asJSON.exitCode, 0) << asJSON.err;
  // Both sides are parsed before they are compared, so indentation and the order of keys do not
  // matter.
  EXPECT_EQ(json::parse(asJSON.out), json::parse(kCost)) << asJSON.out;
  // Without --format the output is YAML. The quotes round 913 belong to the check: the cost is a
  // string, and unquoted it would read back as a number.
  auto asYAML = estimate({"--resource-spec-compute-disk-spec-size-gibibytes", "1"});
  ASSERT_EQ(asYAML.exitCode, 0) << asYAML.err;
  EXPECT_TRUE(contains(asYAML.out, "monthly_cost:")) << asYAML.out;
  EXPECT_TRUE(contains(asYAML.out, "cost_rounded: \"913\"")) << asYAML.out;
  // The path picks one field of the answer, and 912.5 is its exact cost and not the rounded one.
  auto field = estimate({"--format", "jsonpath={.monthly_cost.general.total.cost}"});
  ASSERT_EQ(field.exitCode, 0) << field.err;
  EXPECT_TRUE(contains(field.out, "912.5")) << field.out;
}

// The cloud-init data is sent as given and logged hidden, in the request
// record and in the record of the merge with a document.
TEST_F(CalculatorE2E, EstimateHidesCloudInitInLogs) {
  // The document and the flag carry different secrets with the same ending, so one search for that
  // ending catches either of them, while the full text tells which one was sent.
  const std::string doc =
      R"({"resource_spec":{"compute_instance_update_spec":{"spec":{"cloud_init_user_data":"d0c-s3cr3t"}}}})";
  auto r = estimate({"--resource-spec-compute-instance-update-spec-cloud-init-user-data", "fl4g-s3cr3t",
                     "--resource-spec-compute-instance-update-spec-hostname", "h", "--debug", "-"},
                    doc);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The flag wins over the document and its text is sent unchanged, so the hiding concerns the
  // logs and not the request.
  EXPECT_EQ(lastRequest(kCalc + "Estimate")["resource_spec"]["compute_instance_update_spec"]["spec"]
                       ["cloud_init_user_data"],
            "fl4g-s3cr3t");
  // Makes sure that the merge was logged at all. Without that record the search for leaked text
  // would pass without having tested it.
  EXPECT_TRUE(contains(r.err, "Merge the request from input with flags")) << r.err;
  EXPECT_TRUE(contains(r.err, "**HIDDEN**")) << r.err;
  EXPECT_FALSE(contains(r.err, "s3cr3t")) << r.err;
  EXPECT_FALSE(contains(logFiles(), "s3cr3t"));
}

// Validate-only mode checks the merged request and sends nothing.
TEST_F(CalculatorE2E, EstimateValidateOnly) {
  // The mode is switched on by a JSON document in an environment variable and not by a flag, so it
  // is passed for each run.
  const std::map<std::string, std::string> validateOnly = {
      {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};
  // A request with parent, name, size and type passes the check. It prints nothing, as there is no
  // price to show.
  auto ok = estimate({"--resource-spec-compute-disk-spec-parent-id", "project-e00p",
                      "--resource-spec-compute-disk-spec-name", "d",
                      "--resource-spec-compute-disk-spec-size-gibibytes", "1",
                      "--resource-spec-compute-disk-spec-type", "network_ssd"},
                     "", validateOnly);
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.out, "");
  // Offer types without a resource are sent without complaint in the normal mode, as an earlier
  // test shows; here the same request fails validation, so the check belongs to this mode.
  auto invalid = estimate({"--offer-types", "offer_type_contract_price"}, "", validateOnly);
  EXPECT_EQ(invalid.exitCode, 2) << invalid.err;
  EXPECT_TRUE(contains(invalid.err, "validation failed")) << invalid.err;
  EXPECT_TRUE(cloud_->Calls().empty());
}

// The flags the parser itself refuses.
TEST_F(CalculatorE2E, EstimateFlagValues) {
  // A value has to match in full: "ssd" is not completed to network_ssd. The message lists the
  // choices in short form, such as unspecified, without a type prefix.
  auto ssd = estimate({"--resource-spec-compute-filesystem-spec-type", "ssd"});
  EXPECT_EQ(ssd.exitCode, 2);
  EXPECT_TRUE(contains(ssd.err, "unexpected flag value \"ssd\". Possible values: "
                                "unspecified|network_ssd|network_hdd|weka|vast"))
      << ssd.err;
  // A label needs its equals sign; a bare word is not taken as a key with an empty value.
  auto label = estimate({"--resource-spec-compute-disk-spec-labels", "novalue"});
  EXPECT_EQ(label.exitCode, 2);
  EXPECT_TRUE(contains(label.err, "novalue must be formatted as key=value")) << label.err;
  // An input document may come from one place only. An argument together with --file is refused,
  // and so are two arguments, even when the documents are equal and empty.
  EXPECT_EQ(estimate({"{}", "--file", writeFile("in.json", "{}")}).exitCode, 2);
  EXPECT_EQ(estimate({"{}", "{}"}).exitCode, 2);
  EXPECT_TRUE(cloud_->Calls().empty());
}

// estimate-batch takes the specifications as one JSON list, sent in order;
// a document's list is merged element by element with the flag's.
TEST_F(CalculatorE2E, EstimateBatch) {
  // The list mixes kinds of resource, one member set in each element. The size is written as the
  // number 100 and sent as "100", and network_ssd as NETWORK_SSD, just as from the single flags of
  // estimate.
  auto r = batch({"--resource-specs",
                  R"([{"compute_instance_spec":{"spec":{"resources":{"platform":"gpu-h100-sxm"}}}},
                      {"compute_disk_spec":{"spec":{"size_gibibytes":100,"type":"network_ssd"}}}])"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kCalc + "EstimateBatch"),
            json::parse(R"({"resource_specs":[
                {"compute_instance_spec":{"spec":{"resources":{"platform":"gpu-h100-sxm"}}}},
                {"compute_disk_spec":{"spec":{"size_gibibytes":"100","type":"NETWORK_SSD"}}}]})"));
  EXPECT_TRUE(contains(r.out, "monthly_cost:")) << r.out;

  // Without flags or document the batch still runs, and its request is an empty object and not one
  // with an empty list.
  ASSERT_EQ(batch({}).exitCode, 0);
  EXPECT_EQ(lastRequest(kCalc + "EstimateBatch"), json::object());

  // Three elements, told apart by sizes 10, 20 and 30, to show which of them outlive a shorter
  // list in the flag.
  const std::string doc = R"({"resource_specs":[
      {"compute_disk_spec":{"metadata":{"name":"first"},"spec":{"size_gibibytes":"10"}}},
      {"compute_disk_spec":{"spec":{"size_gibibytes":"20"}}},
      {"compute_filesystem_spec":{"spec":{"size_gibibytes":"30"}}}],
      "offer_types":["OFFER_TYPE_UNSPECIFIED"]})";
  // The flag's list has one element, which sets nothing but the type.
  r = batch({"--resource-specs", R"([{"compute_disk_spec":{"spec":{"type":"NETWORK_HDD"}}}])", "--offer-types",
             "offer_type_contract_price", "-"},
            doc);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The first element keeps its name and size 10 and gains the type. The second and third are
  // dropped, as the result is as long as the flag's list. The offer types are plain values and are
  // replaced, not joined.
  EXPECT_EQ(lastRequest(kCalc + "EstimateBatch"),
            json::parse(R"({"resource_specs":[{"compute_disk_spec":{"metadata":{"name":"first"},
                "spec":{"size_gibibytes":"10","type":"NETWORK_HDD"}}}],"offer_types":["OFFER_TYPE_CONTRACT_PRICE"]})"));

  // An empty list clears the document's elements, by the same rule of length, and leaves the offer
  // types, which no flag names here.
  r = batch({"--resource-specs", "[]", "-"}, doc);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(lastRequest(kCalc + "EstimateBatch"), json::parse(R"({"offer_types":["OFFER_TYPE_UNSPECIFIED"]})"));

  // The first text is valid JSON of the wrong shape, the second is not JSON at all; both give the
  // same message, with the flag's name in it.
  for (const std::string bad : {R"({"compute_disk_spec":{}})", "not json"}) {
    auto refused = batch({"--resource-specs", bad});
    EXPECT_EQ(refused.exitCode, 2) << bad;
    EXPECT_TRUE(contains(refused.err, "read protojson from --resource-specs")) << refused.err;
    EXPECT_TRUE(cloud_->Calls().empty()) << bad;
  }
  // The batch command has its own --offer-types flag, which checks its values like that of
  // estimate.
  auto value = batch({"--offer-types", "offer_type_discount"});
  EXPECT_EQ(value.exitCode, 2);
  EXPECT_TRUE(contains(value.err, "unexpected flag value")) << value.err;
}

// What help shows of estimate: its flags in definition order, first
// --offer-types, last the filesystem update's sizes; the exclusion lists that
// name whole branches by group label are the structured help's, while the
// classic help's "one of" groups and "or:" lines tell them.
TEST_F(CalculatorE2E, EstimateHelpFragments) {
  // Asks the command itself for its flags: completing a bare "--" prints one candidate per line,
  // with an optional description after a tab.
  auto complete = run(concat({"__complete"}, concat(kEstimate, {"--"})));
  ASSERT_EQ(complete.exitCode, 0) << complete.err;
  std::vector<std::string> local;
  size_t start = 0;
  // Splits the output into lines and keeps the names of the command's own flags, in the order
  // printed.
  while (start < complete.out.size()) {
    size_t end = complete.out.find('\n', start);
    // A last line without a line break ends at the end of the text. Then start moves past it and
    // the loop stops.
    if (end == std::string::npos) end = complete.out.size();
    std::string line = complete.out.substr(start, end - start);
    // Cuts the description off. Where there is no tab, find gives npos and the whole line is kept.
    line = line.substr(0, line.find('\t'));
    // Leaves out the flags shared with other commands and any line that is not a flag.
    if (line == "--offer-types" || line.rfind("--resource-spec-", 0) == 0) local.push_back(line);
    start = end + 1;
  }
  // The count changes with each flag added, removed or suppressed. It is asserted ahead of front
  // and back, which must not be called on an empty list.
  ASSERT_EQ(local.size(), 143u);
  EXPECT_EQ(local.front(), "--offer-types");
  EXPECT_EQ(local.back(), "--resource-spec-compute-filesystem-update-spec-size-gibibytes");

  auto structured = run(concat(kEstimate, {"--help"}));
  ASSERT_EQ(structured.exitCode, 0) << structured.err;
  // The list as one text, whatever the width it was wrapped at.
  std::string shown;
  // Turns line breaks into blanks and keeps one blank of each run, so "group,\n    --x" reads as
  // "group, --x". The empty check comes before back, which an empty string does not allow.
  for (char c : plain(structured.out)) {
    if (c == '\n') c = ' ';
    if (c != ' ' || shown.empty() || shown.back() != ' ') shown += c;
  }
  // The list names each branch but that of the new disk, so it belongs to a flag of that branch.
  // The blank at its end is the line break that followed it.
  EXPECT_TRUE(contains(shown,
                       "Mutually exclusive with: --resource-spec-compute-disk-update-spec-... flags group, "
                       "--resource-spec-compute-filesystem-spec-... flags group, "
                       "--resource-spec-compute-filesystem-update-spec-... flags group, "
                       "--resource-spec-compute-instance-spec-... flags group, "
                       "--resource-spec-compute-instance-update-spec-... flags group "))
      << shown.substr(0, 3000);
  // The environment variable chooses the classic help; the checks on help.out below, including the
  // last of this test, read this run.
  auto help = run(concat(kEstimate, {"--help"}), "", {{"TARVIX_OLD_HELP", "1"}});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  EXPECT_FALSE(contains(help.out, "Mutually exclusive with")) << help.out.substr(0, 2000);
  // The line break straight after the type is part of the search, so a stray blank or an empty
  // description would fail it.
  EXPECT_TRUE(contains(help.out, "\n                --resource-spec-compute-instance-spec-boot-disk-existing-disk-id <value> (string)\n"))
      << "a flag whose field has no comment ends after its type";
  // The leading dash keeps the word "region" in a description from matching. The flags are held
  // back by the suppressed list of the calculator's table.
  EXPECT_FALSE(contains(help.out, "-region")) << "the region comes from a document only";

  // Enum flags complete with their values in order, and no file names.
  auto policy = run(concat({"__complete"},
                           concat(kEstimate, {"--resource-spec-compute-instance-spec-reservation-policy-policy", ""})));
  // The policy offers no unspecified value, while --offer-types below lists its unspecified value
  // first. The output is compared whole, so order and extra lines count.
  EXPECT_EQ(policy.out, "auto\nforbid\nstrict\n:4\n");
  auto offers = run(concat({"__complete"}, concat(kBatch, {"--offer-types", ""})));
  EXPECT_EQ(offers.out, "offer_type_unspecified\noffer_type_contract_price\n:4\n");
  EXPECT_FALSE(contains(help.out, ") [required]")) << "no flag of a branch is required";
}

// The usage of a generated flag is the leading comment of its field, so an
// instance field reads the same in the calculator's two instance branches
// and in compute instance create; the disk and filesystem fields the same
// in their two branches each.
TEST_F(CalculatorE2E, UsageTextsAreTheFieldComments) {
  // One expected usage text and the flags that must show it. An empty suffix means that this kind
  // of resource has no such flag and is skipped.
  struct Case {
    std::string instance, disk, filesystem;  // the flag suffix in each kind of branch, "" for none
    bool inCreate;                           // compute instance create has the instance flag
    std::string usage;
  };
  const std::string kMetadataVersion =
      "Version of the resource for safe concurrent modifications and consistent reads.\n"
      "Positive and monotonically increases on each resource spec change (but *not* on each change of the\n"
      "resource's container(s) or status).\n"
      "Service allows zero value or current.";
  const std::string kBlockSize =
      "Block size in bytes.\n"
      "The block size must be a power of two between 4096 bytes (4 KiB) and 131072 bytes (128 KiB).\n"
      "The default value is 4096 bytes (4 KiB).";
  // A boot disk type shares its row with the type of a plain disk: that row checks two instance
  // flags, two disk flags and the one of create. The filesystem type has a text of its own and so
  // a row with just the last suffix. For id the create column is false, as a new instance has no
  // ID to give.
  const Case cases[] = {
      {"id", "id", "id", false, "Identifier for the resource, unique for its resource type."},
      {"parent-id", "parent-id", "parent-id", true, "Identifier of the parent resource to which the resource belongs."},
      {"name", "name", "name", true, "Human-readable name for the resource."},
      {"resource-version", "resource-version", "resource-version", true, kMetadataVersion},
      {"labels", "labels", "labels", true, "Labels associated with the resource."},
      {"service-account-id", "", "", true,
       "Unique identifier of the service account associated with this instance.\n"
       "For details, see https://docs.tarvix.cloud/iam/service-accounts/manage."},
      {"cloud-init-user-data", "", "", true,
       "Data in cloud-init format for customizing instance initialization.\n"
       "For details, see https://docs.tarvix.cloud/compute/virtual-machines/manage#user-data."},
      {"stopped", "", "", true, "Indicates whether the instance should be stopped."},
      {"recovery-policy", "", "", true,
       "Recovery policy defines how the instance will be treated in case of a failure.\n"
       "Common source of failure is a host failure, but it can be any other failure.\n"
       "Instance undergoing a guest shutdown (poweroff, etc.) will be subject to recovery policy, meaning that it "
       "could\n"
       "be restarted and billed accordingly. Stop instance via API or UI to stop it to avoid recovering.\n"
       "- If set to RECOVER, instance will be restarted, if possible. It could be restarted on the same host or on "
       "another host.\n"
       "- If set to FAIL, instance will be stopped and not restarted.\n"
       "- If set to ALWAYS, keep retrying recovery indefinitely until the instance is recovered. Available only for "
       "instances in\n"
       "  nvlinstancegroup."},
      {"hostname", "", "", true,
       "Instance's hostname. Used to generate default DNS record in format "
       "`<hostname>.<network_id>.compute.internal`\n"
       "or `<instance_id>.<network_id>.compute.internal` if hostname is not specified."},
      {"nvl-instance-group-id", "", "", true, "NVLink Instance Group ID associated with the VM."},
      {"boot-disk-device-id", "", "", true,
       "Specifies the user-defined device identifier.\n"
       "Use `/dev/disk/by-id/virtio-{device_id}` as the device path in a mount command."},
      {"boot-disk-managed-disk-name", "", "", true,
       "Name of a dependent disk.\n"
       "Use it to convert an ExistingDisk to a dependent disk.\n"
       "Changing the name will replace the disk and cause data loss."},
      {"boot-disk-managed-disk-labels", "", "", true, "Labels associated with disk resource."},
      {"boot-disk-managed-disk-block-size-bytes", "block-size-bytes", "block-size-bytes", true, kBlockSize},
      {"boot-disk-managed-disk-type", "type", "", true,
       "The type of disk defines the performance and reliability characteristics of the block device.\n"
       "For details, see https://docs.tarvix.cloud/compute/storage/types#disks-types."},
      {"", "", "type", false,
       "The Shared Filesystem type determines its limits and performance characteristics.\n"
       "For details, see https://docs.tarvix.cloud/compute/storage/types#filesystems-types."},
      {"boot-disk-managed-disk-forbid-deletion", "forbid-deletion", "forbid-deletion", true,
       "Prevents deletion whilst set."},
      {"filesystems", "", "", true, "List of Shared Filesystems attached to the instance."},
      {"gpu-cluster-id", "", "", true,
       "If you want to interconnect several instances in a GPU cluster via NVIDIA InfiniBand,\n"
       "set the ID of an existing GPU cluster.\n"
       "You can only add the VM to the cluster when creating the VM.\n"
       "For details, see https://docs.tarvix.cloud/compute/clusters/gpu."},
      {"local-disks-passthrough-group-requested", "", "", true,
       "Passthrough local disks from the underlying host.\n"
       "\n"
       "Devices are expected to appear in the guest as NVMe devices (nvme0, nvme1, ...),\n"
       "but the exact number depends on the preset.\n"
       "Enabled only when this field is explicitly set."},
      {"network-interfaces", "", "", true, "List of network interfaces attached to the instance."},
      {"preemptible-on-preemption", "", "", true,
       "Specifies what happens when the VM is preempted. The only supported value is STOP:\n"
       "Compute stops the VM without deleting or restarting it."},
      {"reservation-policy-reservation-ids", "", "", true, "Capacity block groups, order matters."},
      {"secondary-disks", "", "", true,
       "List of additional data disks attached to the instance beyond the boot disk.\n"
       "Removing a `managed_disk` entry from this list deletes the disk.\n"
       "To detach and keep the disk, first change the entry to `existing_disk` with the disk's ID.\n"
       "Then remove the entry from `secondary_disks` in a separate update."},
      {"on-demand", "", "", true, "A regular, non-preemptible VM."},
      {"follows-spot-price", "", "", true, "The preemptible VM accepts the current spot price."},
      {"spot-pricing-policy-id", "", "", true,
       "PricingPolicy ID used as the maximum agreed price for the preemptible VM."},
  };
  // Runs the command's help as JSON and maps each flag name to its usage. A flag without usage
  // maps to an empty text, which stays distinct from a flag that is missing. The exit code is
  // checked with EXPECT, as ASSERT returns without a value and cannot be used in a function that
  // returns one.
  auto usages = [&](const std::vector<std::string>& command) {
    auto r = run(concat(command, {"--help", "--format", "json"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const json help = json::parse(r.out);
    std::map<std::string, std::string> byName;
    for (const json& f : help["flags"]) byName[f["name"].get<std::string>()] = f.value("usage", "");
    return byName;
  };
  const auto calculator = usages(kEstimate);
  const auto create = usages({"compute", "instance", "create"});
  // This flag stands outside the branches, so the table cannot cover it. If it were missing, at
  // would throw and fail the test.
  ASSERT_EQ(calculator.at("offer-types"), "Type of offers to be applied to the cost estimate.");
  for (const Case& c : cases) {
    // Pairs each suffix with the two branches it occurs in, the one for a new resource and the one
    // for an update.
    const std::pair<std::string, std::vector<std::string>> kinds[] = {
        {c.instance, {"instance-spec-", "instance-update-spec-"}},
        {c.disk, {"disk-spec-", "disk-update-spec-"}},
        {c.filesystem, {"filesystem-spec-", "filesystem-update-spec-"}},
    };
    for (const auto& [suffix, branches] : kinds) {
      if (suffix.empty()) continue;
      for (const std::string& branch : branches) {
        // With "disk-update-spec-" and "type" this gives
        // resource-spec-compute-disk-update-spec-type. The help lists names without leading
        // dashes.
        const std::string flag = "resource-spec-compute-" + branch + suffix;
        auto it = calculator.find(flag);
        // Has to be an assertion, as the next line reads through the iterator.
        ASSERT_NE(it, calculator.end()) << flag;
        EXPECT_EQ(it->second, c.usage) << flag;
      }
    }
    auto it = create.find(c.instance);
    // Checked both ways: a flag expected in create must be there, and one marked false must not.
    // An empty suffix is never found, which agrees with the false in its row.
    EXPECT_EQ(it != create.end(), c.inCreate) << "compute instance create --" << c.instance;
    // The texts are compared only when the flag was found, since a missing one is already reported
    // above and its iterator must not be read.
    if (c.inCreate && it != create.end()) EXPECT_EQ(it->second, c.usage) << "compute instance create --" << c.instance;
  }
}

}  // namespace
}  // namespace tarvix::calculator_e2e
