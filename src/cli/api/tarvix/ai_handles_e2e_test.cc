// The command handles in the program: hand-written commands attached to the
// generated AI tree through them (ai_handles_testprog.cc) go through the
// tree passes like generated ones, against the fake cloud.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"

namespace tarvix::ai_handles_e2e {
namespace {

using nlohmann::json;

const std::string kJob = "/tarvix.ai.v1.JobService/";
const std::string kEndpoint = "/tarvix.ai.v1.EndpointService/";

E2ESetup handlesProgram() {
  E2ESetup setup;
  setup.binary = std::string(TARVIX_BINARY_DIR) + "/tarvix_ai_handles_testprog";
  return setup;
}

class AIHandlesE2E : public GeneratedE2E {
 protected:
  AIHandlesE2E() : GeneratedE2E(handlesProgram()) {}

  std::string addJob(const std::string& name) {
    return add("tarvix.ai.v1.Job", R"({"metadata":{"parent_id":")" + std::string(kE2EProject) + R"(","name":")" +
                                        name + R"("},"spec":{"image":"img"}})");
  }
};

TEST_F(AIHandlesE2E, AddedAndReplacedCommandsRun) {
  const std::string id = addJob("j1");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      // The generated get-by-name is out of reach; the one that replaced it
      // runs.
      {{"ai", "job", "get-by-name", "j1"}, "probe get-by-name (replaces get-by-name) j1\n"},
      {{"ai", "v1", "job", "get-by-name", "j1"}, "probe get-by-name (replaces get-by-name) j1\n"},
      {{"ai", "job", "probe", "x"}, "probe probe (job group) x\n"},
      // A child of v1 is lifted beside the service groups, with its alias.
      {{"ai", "probe"}, "probe probe (version group)\n"},
      {{"ai", "v1", "probe"}, "probe probe (version group)\n"},
  };
  for (const Case& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 0) << GeneratedE2E::joined(c.args) << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << GeneratedE2E::joined(c.args);
  }
  EXPECT_TRUE(cloud_->CallsTo(kJob + "GetByName").empty());
  // The generated commands beside them stay as they were.
  json jobs = runJSON({"ai", "job", "list-aggregated"});
  ASSERT_EQ(jobs["items"].size(), 1u) << jobs.dump();
  EXPECT_EQ(jobs["items"][0]["metadata"]["id"], id);
  auto help = run({"ai", "--help"});
  EXPECT_TRUE(contains(help.out, "probe")) << help.out;
}

TEST_F(AIHandlesE2E, WrappedCommandFallsThrough) {
  const std::string id = add("tarvix.ai.v1.Endpoint", R"({"metadata":{"parent_id":")" + std::string(kE2EProject) +
                                                          R"(","name":"e2"},"spec":{"image":"img"}})");
  auto help = run({"ai", "endpoint", "start", "--help"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  EXPECT_TRUE(contains(help.out, "Probe: answered by the wrapper.")) << help.out;
  EXPECT_FALSE(contains(help.out, "If set, returns operation id")) << help.out;

  auto wrapped = run({"ai", "endpoint", "start", id, "--async"});
  ASSERT_EQ(wrapped.exitCode, 0) << wrapped.err;
  EXPECT_EQ(wrapped.out, "probe start (wrapped) " + id + "\n");
  EXPECT_TRUE(cloud_->CallsTo(kEndpoint + "Start").empty());

  // Without --async the generated command runs: it starts, waits and reads
  // the endpoint again.
  auto generated = run({"ai", "endpoint", "start", id, "--format", "json"});
  ASSERT_EQ(generated.exitCode, 0) << generated.err;
  EXPECT_EQ(lastRequest(kEndpoint + "Start"), json({{"id", id}}));
  EXPECT_EQ(json::parse(generated.out, nullptr, false)["metadata"]["id"], id) << generated.out;
  EXPECT_TRUE(contains(generated.err, "waiting for operation")) << generated.err;
}

}  // namespace
}  // namespace tarvix::ai_handles_e2e
