// End-to-end tests of the generated quota allowance commands: the limit is
// sent with presence, so a limit of 0 is kept apart from no limit. The real
// binary against the fake cloud.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::quotas_e2e {
namespace {

using nlohmann::json;

const std::string kQuota = "/tarvix.quotas.v1.QuotaAllowanceService/";

class QuotasE2E : public GeneratedE2E {
 protected:
  // Seeds an allowance with a limit of 100, so that an update to 0 is a visible change, and
  // returns its ID.
  std::string addAllowance() {
    return add("tarvix.quotas.v1.QuotaAllowance",
               R"({"metadata":{"parent_id":"project-e00test","name":"compute.disk.size.network-ssd"},)"
               R"("spec":{"limit":"100","region":"eu-north1"}})");
  }
};

TEST_F(QuotasE2E, CreateSendsTheLimitOnlyWhenGiven) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::string wantSpec;  // "null": no spec sent
  };
  // The largest limit is 2^64 - 1, the top of an unsigned 64-bit integer. Limits are expected as
  // strings, which is how protobuf's JSON form writes 64-bit integers.
  const Case cases[] = {
      {"a zero limit", {"--region", "eu-north1", "--limit", "0"}, R"({"limit":"0","region":"eu-north1"})"},
      {"no limit", {"--region", "eu-north1"}, R"({"region":"eu-north1"})"},
      {"the largest limit", {"--limit", "18446744073709551615"}, R"({"limit":"18446744073709551615"})"},
      {"no spec flag", {"--name", "n"}, "null"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(concat({"quotas", "quota-allowance", "create", "--async"}, c.flags));
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    json sent = lastRequest(kQuota + "Create");
    // A missing spec is checked by its absence, since reading sent["spec"] would insert a null
    // into the parsed request.
    if (c.wantSpec == "null") {
      EXPECT_FALSE(sent.contains("spec")) << c.name << ": " << sent.dump();
    } else {
      EXPECT_EQ(sent["spec"], json::parse(c.wantSpec)) << c.name;
    }
  }
  cloud_->ClearJournal();
  // One below the range, one above it (2^64) and one that is no number. Each is refused as a usage
  // error, and the check after the loop shows that none was sent.
  for (const auto& bad : {"-1", "18446744073709551616", "ten"}) {
    auto r = run({"quotas", "quota-allowance", "create", "--limit", bad});
    EXPECT_EQ(r.exitCode, 2) << bad << ": " << r.err;
  }
  EXPECT_TRUE(cloud_->CallsTo(kQuota + "Create").empty());
}

TEST_F(QuotasE2E, UpdateResetsAZeroLimit) {
  const std::string id = addAllowance();
  json updated = runJSON({"quotas", "quota-allowance", "update", id, "--limit", "0"});
  // The request holds just the ID and the given limit; the region stays out. As 0 is also the
  // protobuf default, the mask has to name spec.limit for the reset to be explicit.
  EXPECT_EQ(lastRequest(kQuota + "Update"), json::parse(R"({"metadata":{"id":")" + id + R"("},"spec":{"limit":"0"}})"));
  EXPECT_TRUE(contains(lastResetMask(kQuota + "Update"), "spec.limit")) << lastResetMask(kQuota + "Update");
  EXPECT_EQ(updated["spec"]["limit"], "0") << "the allowance read back: " << updated.dump();

  // The counterpart: with only a name given, neither the request nor the mask may mention the
  // limit, or a rename would reset it.
  cloud_->ClearJournal();
  ASSERT_EQ(run({"quotas", "quota-allowance", "update", id, "--name", "n", "--async"}).exitCode, 0);
  EXPECT_FALSE(lastRequest(kQuota + "Update").contains("spec"));
  EXPECT_FALSE(contains(lastResetMask(kQuota + "Update"), "limit")) << lastResetMask(kQuota + "Update");

  // The region of an allowance never changes.
  EXPECT_EQ(run({"quotas", "quota-allowance", "update", id, "--region", "eu-north1"}).exitCode, 2);

  // The v1 path runs the same command.
  EXPECT_EQ(runJSON({"quotas", "v1", "quota-allowance", "get", id})["spec"]["limit"], "0");
}

}  // namespace
}  // namespace tarvix::quotas_e2e
