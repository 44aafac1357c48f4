// The assistant's validate-only mode on update commands through the real
// binary: the update is checked on what it would change and on what the
// request itself must hold, and nothing ever reaches the fake cloud,
// whatever the outcome.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix {
namespace {

const std::map<std::string, std::string> kValidateOnly = {
    {"TARVIX_AI_ASSISTANT_EXTERNAL_DATA", R"({"validate_only":true})"}};

class ValidateOnlyUpdateE2E : public GeneratedE2E {};

TEST_F(ValidateOnlyUpdateE2E, ChecksWhatTheUpdateChanges) {
  const std::string bucket = add("tarvix.storage.v1.Bucket", R"({"metadata":{"parent_id":")" +
                                                                 std::string(kE2EProject) +
                                                                 R"(","name":"b1"},"spec":{"max_size_bytes":"10"}})");
  const std::string network = add("tarvix.vpc.v1.Network", R"({"metadata":{"parent_id":")" +
                                                               std::string(kE2EProject) + R"(","name":"net-1"}})");
  const std::string route =
      add("tarvix.vpc.v1.Route", R"({"metadata":{"parent_id":"vpcroutetable-e00rt","name":"r1"},)"
                                 R"("spec":{"destination":{"cidr":"10.0.0.0/8"},"next_hop":{"default_egress_gateway":true}}})");
  const std::string nameRule =
      "validation failed: metadata: 'name' must start with a letter or digit, allow '-', '_', '.', '/', and have a "
      "length between 2 and 255 characters. [metadata_name]";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string document;  // on standard input, with "-" among the args
    int exitCode;
    std::string err;  // the error line; empty for none
  };
  const std::vector<Case> cases = {
      // Rules of fields the patch leaves alone (the parent, the name) are
      // the stored resource's.
      {"a patch of one field", {"storage", "bucket", "update", bucket, "--max-size-bytes", "5"}, "", 0, ""},
      {"labels added", {"vpc", "network", "update", network, "--labels-add", "a=b"}, "", 0, ""},
      {"labels removed", {"vpc", "network", "update", network, "--labels-remove", "a"}, "", 0, ""},
      {"a name that keeps the rule", {"vpc", "network", "update", network, "--name", "net-2"}, "", 0, ""},
      // The service applies a patch under its mask: the required immutable
      // fields of a message the update carries, which no update flag can
      // set, keep what the service holds.
      {"a member's field set, its required immutable sibling left alone",
       {"storage", "bucket", "update", bucket, "--filesystem-bucket-uid", "1000"}, "", 0, ""},
      {"a route's description, its required immutable destination and next hop left alone",
       {"vpc", "route", "update", route, "--description", "new"}, "", 0, ""},
      {"a pool's CIDRs, its required immutable version and visibility left alone",
       {"vpc", "pool", "update", "vpcpool-e00p", "--cidrs", R"([{"cidr":"10.1.0.0/16"}])"}, "", 0, ""},
      {"a zone's SOA setting, its required immutable domain name left alone",
       {"dns", "zone", "update", "dnszone-e00z", "--soa-spec-negative-ttl", "60"}, "", 0, ""},
      {"a pool's CIDR that breaks its rule",
       {"vpc", "pool", "update", "vpcpool-e00p", "--cidrs", R"([{"cidr":"10.1.0.0/16","max_mask_length":129}])"}, "",
       2, "validation failed: spec.cidrs[0].max_mask_length: value must be greater than or equal to 0 and less than or equal to 128 [int64.gte_lte]"},
      {"a route's description with the destination and next hop it keeps", {"vpc", "route", "update", "-", "--patch"},
       R"({"metadata":{"id":")" + route +
           R"("},"spec":{"description":"new","destination":{"cidr":"10.0.0.0/8"},)"
           R"("next_hop":{"default_egress_gateway":true}}})",
       0, ""},
      {"a route's name, its spec not carried", {"vpc", "route", "update", route, "--name", "r2"}, "", 0, ""},
      // Rules of what the patch sets or resets still apply.
      {"a name that breaks the rule", {"vpc", "network", "update", network, "--name", "-bad-"}, "", 2, nameRule},
      {"a member's field out of bounds", {"storage", "bucket", "update", bucket, "--filesystem-bucket-uid", "65536"},
       "", 2, "validation failed: spec.filesystem_bucket.uid: value must be less than or equal to 65535 [uint32.lte]"},
      {"a required field cleared",
       {"storage", "bucket", "update", bucket, "--clear-mask", "metadata.parent_id"}, "", 2,
       "validation failed: metadata.parent_id: value is required [required]"},
      {"a patch document with a bad name", {"vpc", "network", "update", "-", "--patch"},
       R"({"metadata":{"id":")" + network + R"(","name":"-bad-"}})", 2, nameRule},
      {"a patch document of one field", {"storage", "bucket", "update", "-", "--patch"},
       R"({"metadata":{"id":")" + bucket + R"("},"spec":{"max_size_bytes":"5"}})", 0, ""},
      // What the request itself must hold is checked as the service checks
      // it, whatever the update changes: the resource it names.
      {"no ID", {"maintenance", "v1alpha1", "maintenance", "update", "--scheduled-at", "2030-02-03T04:05:06Z"}, "", 2,
       "validation failed: 'metadata' must have 'id' [update_maintenance.metadata]\n"
       "metadata: value is required [required]"},
      {"an ID and nothing else", {"maintenance", "v1alpha1", "maintenance", "update", "maintenance-e00m"}, "", 0, ""},
      {"a patch document without metadata", {"storage", "bucket", "update", "-", "--patch"},
       R"({"spec":{"max_size_bytes":"5"}})", 2,
       "validation failed: metadata: value is required [required]"},
      // A full update is the whole new state: every rule applies.
      {"a full document without its parent", {"storage", "bucket", "update", "-"},
       R"({"metadata":{"id":")" + bucket + R"("},"spec":{"max_size_bytes":"5"}})", 2,
       "validation failed: metadata.parent_id: value is required [required]"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args, c.document, kValidateOnly);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find("Error: " + c.err + "\n") != std::string::npos, !c.err.empty()) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name << " sent " << cloud_->Calls().front().method;
  }
}

}  // namespace
}  // namespace tarvix
