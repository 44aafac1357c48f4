// `compute instance logs` as users run it: the real binary with the fake
// cloud (the instance's project) and the fake log server.
#include <gtest/gtest.h>

#include <chrono>

#include "cli/api/e2e/e2e_testing.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "testing/logfake/log_server.h"

namespace tarvix {
namespace {

constexpr const char* kGet = "/tarvix.compute.v1.InstanceService/Get";

uint64_t nanosAgo(std::chrono::nanoseconds d) {
  return static_cast<uint64_t>((std::chrono::system_clock::now() - d).time_since_epoch() / std::chrono::nanoseconds(1));
}

std::map<std::string, std::string> queryOf(const logfake::RecordedRequest& r) {
  httplib::Params params;
  httplib::detail::parse_query_text(r.Query(), params);
  return {params.begin(), params.end()};
}

class InstanceLogsE2E : public GeneratedE2E {
 protected:
  void SetUp() override {
    GeneratedE2E::SetUp();
    ASSERT_FALSE(logs_.Start());
    compute::v1::Instance vm;
    vm.mutable_metadata()->set_parent_id("project-e00inst");
    vm.mutable_metadata()->set_name("vm-1");
    id_ = add(vm);
    logs_.AddEntries({{"__bucket__", "sp_serial"}, {"sp_resource_id", id_}},
                     {{nanosAgo(std::chrono::hours(3)), "Booting Linux"}, {nanosAgo(std::chrono::hours(2)), "login:"}});
  }
  testing::ProcessResult logs(std::vector<std::string> args) {
    args.insert(args.begin(), {"compute", "instance", "logs"});
    return run(args, "", {{"TARVIX_LOGGING_ENDPOINT", logs_.URL()}});
  }
  std::vector<logfake::RecordedRequest> reads() const {
    std::vector<logfake::RecordedRequest> out;
    for (const auto& r : logs_.Requests()) {
      if (r.Path().ends_with("/query_range")) out.push_back(r);
    }
    return out;
  }

  logfake::LogServer logs_;
  std::string id_;
};

TEST_F(InstanceLogsE2E, ReadsTheSerialLogOfTheInstancesProject) {
  auto r = logs({id_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "| login:\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "| Booting Linux\nTotal: 2\n")) << r.out;
  EXPECT_EQ(cloud_->CallsTo(kGet).size(), 1u);
  auto q = reads();
  ASSERT_FALSE(q.empty());
  EXPECT_TRUE(q[0].Path().starts_with("/projects/project-e00inst/")) << q[0].Path();
  auto params = queryOf(q[0]);
  EXPECT_EQ(params["base_query"], "{__bucket__=\"sp_serial\",sp_resource_id=\"" + id_ + "\"}");
  EXPECT_EQ(params["limit"], "100");
  EXPECT_EQ(std::stoull(params["end"]) - std::stoull(params["start"]), 86'400'000'000'000ull) << "a day by default";
  EXPECT_EQ(params.count("query"), 0u);
}

TEST_F(InstanceLogsE2E, WhereTheProjectComesFrom) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    size_t gets;
    std::string project;
    std::string baseQuery;
  };
  const Case cases[] = {
      {"--project-id: no read",
       {id_, "--project-id", "project-e00given"},
       0,
       "project-e00given",
       "{__bucket__=\"sp_serial\",sp_resource_id=\"" + id_ + "\"}"},
      {"unknown instance: the profile's",
       {"computeinstance-e00gone"},
       1,
       kE2EProject,
       "{__bucket__=\"sp_serial\",sp_resource_id=\"computeinstance-e00gone\"}"},
      {"--id and --query",
       {"--id", id_, "--query", "{} |= \"login\""},
       1,
       "project-e00inst",
       "{__bucket__=\"sp_serial\",sp_resource_id=\"" + id_ + "\"}"},
      {"no ID: the whole bucket", {}, 1, kE2EProject, "{__bucket__=\"sp_serial\"}"},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    logs_.ClearRequests();
    auto r = logs(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(cloud_->CallsTo(kGet).size(), c.gets) << c.name;
    auto q = reads();
    ASSERT_FALSE(q.empty()) << c.name;
    EXPECT_TRUE(q[0].Path().starts_with("/projects/" + c.project + "/")) << c.name << ": " << q[0].Path();
    EXPECT_EQ(queryOf(q[0])["base_query"], c.baseQuery) << c.name;
  }
  EXPECT_EQ(queryOf(reads().at(0)).count("query"), 0u);
}

// With the log host down, the read fails as every failed log read does: an
// internal error (exit 5).
TEST_F(InstanceLogsE2E, UnreachableLogHost) {
  const std::string url = logs_.URL();
  logs_.Stop();
  auto r = run({"compute", "instance", "logs", id_}, "", {{"TARVIX_LOGGING_ENDPOINT", url}});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_TRUE(contains(r.err, "Couldn't connect to server")) << r.err;
  EXPECT_EQ(cloud_->CallsTo(kGet).size(), 1u);
}

TEST_F(InstanceLogsE2E, Refusals) {
  auto differ = logs({id_, "--id", "computeinstance-e00other"});
  EXPECT_EQ(differ.exitCode, 3) << differ.err;
  EXPECT_TRUE(contains(differ.err, "ids from positional arguments and from flag are different")) << differ.err;
  auto bucket = logs({id_, "--bucket", "other"});
  EXPECT_EQ(bucket.exitCode, 2) << "the bucket is fixed: " << bucket.err;
  EXPECT_TRUE(reads().empty());
  EXPECT_EQ(cloud_->CallsTo(kGet).size(), 0u);
}

// The argument is the instance's ID as it stands: a name, a document, a line
// end and an empty text are read and queried as they are, and a read that
// finds nothing leaves the profile's project. Empty, the query holds the
// bucket alone.
TEST_F(InstanceLogsE2E, TheIDGoesOutAsGiven) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string id;  // sent to the read and the query
    int exitCode;    // the log server's answer to the query
  };
  const Case cases[] = {
      {"a name", {"my-vm"}, "my-vm", 0},
      {"an ID of a type the schema does not name", {"fakevm-e00abc"}, "fakevm-e00abc", 0},
      {"a document", {R"({"id":"x"})"}, R"({"id":"x"})", 5},
      {"a CRLF line end", {id_ + "\r"}, id_ + "\r", 0},
      {"an empty argument", {""}, "", 0},
      {"an empty --id", {"--id", ""}, "", 0},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    logs_.ClearRequests();
    auto r = logs(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_EQ(lastRequest(kGet), c.id.empty() ? nlohmann::json::object() : nlohmann::json({{"id", c.id}})) << c.name;
    auto q = reads();
    ASSERT_FALSE(q.empty()) << c.name;
    EXPECT_TRUE(q[0].Path().starts_with("/projects/" + std::string(kE2EProject) + "/")) << c.name << ": " << q[0].Path();
    const std::string matcher = c.id.empty() ? "" : ",sp_resource_id=" + nlohmann::json(c.id).dump();
    EXPECT_EQ(queryOf(q[0])["base_query"], "{__bucket__=\"sp_serial\"" + matcher + "}") << c.name;
  }
}

}  // namespace
}  // namespace tarvix
