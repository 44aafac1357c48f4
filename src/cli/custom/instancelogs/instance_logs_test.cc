#include <gtest/gtest.h>

#include "cli/custom/instancelogs/run.h"
#include "cli/errors/exit_code.h"
#include "cli/o11y/logs_testing.h"

namespace tarvix::instancelogs {
namespace {

using o11y::testing::Harness;

struct Calls {
  std::vector<std::string> parents;   // instance IDs read
  std::vector<std::string> projects;  // projects a client was built for
};

InstanceLogsOptions options(Harness& h, Calls& calls, Result<std::string> parent) {
  InstanceLogsOptions opts;
  opts.run = h.opts;
  opts.instanceParent = [&calls, parent](const Context&, const std::string& id) {
    calls.parents.push_back(id);
    return parent;
  };
  opts.buildClient = [&calls, &h](const Context&,
                                  const std::string& project) -> Result<std::shared_ptr<lokiapi::Client>> {
    calls.projects.push_back(project);
    return h.api.client;
  };
  return opts;
}

std::shared_ptr<o11y::Params> params(std::vector<std::string> flags = {}) {
  auto [p, fs] = o11y::NewParams({o11y::WithBuckets({"sp_serial"}), o11y::WithSince("1d")});
  EXPECT_FALSE(fs->Parse(flags));
  return p;
}

TEST(RunInstanceLogsTest, ProjectOfTheInstance) {
  struct Case {
    const char* name;
    Result<std::string> parent;
    std::vector<std::string> flags;
    std::string project;  // built for
    size_t reads;
  };
  const Case cases[] = {
      {"a project parent", std::string("project-e00inst"), {}, "project-e00inst", 1},
      {"--project-id wins, unread",
       std::string("project-e00inst"),
       {"--project-id", "project-e00given"},
       "project-e00given",
       0},
      {"a read that failed", std::string(""), {}, "", 1},
      {"a parent that is no project", std::string("tenant-e00abc"), {}, "", 1},
      {"too short to be one", std::string("project"), {}, "", 1},
  };
  for (const Case& c : cases) {
    Harness h;
    Calls calls;
    ASSERT_FALSE(RunInstanceLogs(options(h, calls, c.parent), *params(c.flags), "computeinstance-e00vm", "", ""))
        << c.name;
    EXPECT_EQ(calls.parents.size(), c.reads) << c.name;
    EXPECT_EQ(calls.projects, std::vector<std::string>{c.project}) << c.name;
    auto q = h.api.queries("/query_range");
    ASSERT_FALSE(q.empty()) << c.name;
    EXPECT_EQ(q[0].at("base_query"), "{__bucket__=\"sp_serial\",sp_resource_id=\"computeinstance-e00vm\"}") << c.name;
    EXPECT_EQ(std::stoull(q[0].at("end")) - std::stoull(q[0].at("start")), 86'400'000'000'000ull) << c.name;
  }
}

TEST(RunInstanceLogsTest, IDsAndFailures) {
  Harness h;
  Calls calls;
  Error differ = RunInstanceLogs(options(h, calls, std::string("")), *params(), "computeinstance-e00a",
                                 "computeinstance-e00b", "");
  EXPECT_EQ(differ.Message(),
            "ids from positional arguments and from flag are different: \"computeinstance-e00a\" and "
            "\"computeinstance-e00b\"");
  EXPECT_EQ(clierrors::ExitCode(differ), 3);
  EXPECT_TRUE(calls.parents.empty());

  Harness none;
  Calls noneCalls;
  ASSERT_FALSE(RunInstanceLogs(options(none, noneCalls, std::string("")), *params(), "", "", "{} |= \"x\""));
  EXPECT_EQ(noneCalls.parents, std::vector<std::string>{""}) << "read even without an ID";
  auto q = none.api.queries("/query_range");
  EXPECT_EQ(q.at(0).at("base_query"), "{__bucket__=\"sp_serial\"}");
  EXPECT_EQ(q.at(0).at("query"), "{} |= \"x\"");

  Harness noDeps;
  Calls noDepsCalls;
  Error err = RunInstanceLogs(options(noDeps, noDepsCalls, Error(errors::New("no deps in context"))), *params(),
                              "computeinstance-e00a", "", "");
  EXPECT_EQ(err.Message(), "no deps in context");
  EXPECT_TRUE(noDepsCalls.projects.empty());
}

}  // namespace
}  // namespace tarvix::instancelogs
