// End-to-end tests of the generated compute commands: the real binary in an
// isolated home directory, every service sent to the fake cloud over TLS
// under the fake's own CA, and the requests read back from its journal.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "cli/api/e2e/e2e_testing.h"
#include "tarvix/compute/v1/instance.pb.h"

namespace tarvix::compute_instance_e2e {
namespace {

using nlohmann::json;

// The profile's project, and so the parent_id expected in requests whose command line names no
// parent.
constexpr char kProject[] = "project-e00compute";
// Full gRPC method paths. The journal is looked up and faults are injected by these strings, so
// each must match the package, service and method exactly.
constexpr char kCreate[] = "/tarvix.compute.v1.InstanceService/Create";
constexpr char kGet[] = "/tarvix.compute.v1.InstanceService/Get";
constexpr char kGetByName[] = "/tarvix.compute.v1.InstanceService/GetByName";
constexpr char kList[] = "/tarvix.compute.v1.InstanceService/List";
constexpr char kListAggregated[] = "/tarvix.compute.v1.InstanceService/ListAggregated";
constexpr char kDelete[] = "/tarvix.compute.v1.InstanceService/Delete";
constexpr char kStart[] = "/tarvix.compute.v1.InstanceService/Start";
constexpr char kStop[] = "/tarvix.compute.v1.InstanceService/Stop";

// TLS under the fake's own CA, the token read from a file the profile names.
class ComputeE2E : public GeneratedE2E {
 protected:
  ComputeE2E() : GeneratedE2E({.tls = true, .project = kProject, .token = "e2e-token", .tokenFile = true}) {}

  // An instance stored straight in the fake; its ID.
  std::string addInstance(const std::string& name) {
    // This writes to the fake's state and not through a service call, so it adds no request for a
    // test to trip over. The parent is the profile's project, which the list and by-name commands
    // send when no parent is given.
    compute::v1::Instance vm;
    vm.mutable_metadata()->set_parent_id(kProject);
    vm.mutable_metadata()->set_name(name);
    vm.mutable_spec()->mutable_resources()->set_platform("cpu-d3");
    // No ID is set on the message, so the returned one is the only way a test learns it.
    return cloud_->State().AddResource(vm);
  }
};

TEST_F(ComputeE2E, CreateSendsTheFlagsAsFieldPaths) {
  // The list of messages is passed as JSON in one flag. Its empty ip_address object has to reach
  // the request as a present, empty message.
  const std::string nics = R"([{"name":"eth0","subnet_id":"vpcsubnet-e00a","ip_address":{}}])";
  // Several value forms are covered at once: lower-case enum names, a key=value label, a
  // comma-separated list, and --follows-spot-price, which takes no value and stands for an empty
  // message.
  auto r = run({"compute", "instance", "create", "--parent-id", kProject, "--name", "vm-1", "--labels", "team=ml",
                "--recovery-policy", "fail", "--resources-platform", "cpu-d3", "--resources-preset", "4vcpu-16gb",
                "--boot-disk-attach-mode", "READ_WRITE", "--boot-disk-managed-disk-type", "network_ssd",
                "--boot-disk-managed-disk-size-gibibytes", "10",
                "--boot-disk-managed-disk-source-image-family-image-family", "ubuntu22.04",
                "--network-interfaces", nics, "--reservation-policy-reservation-ids", "cbg-1,cbg-2",
                "--follows-spot-price", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json sent = lastRequest(kCreate);
  // Stops here if no usable request was journalled, since the path checks below need an object.
  // The failure text shows how many Create calls arrived.
  ASSERT_TRUE(sent.is_object()) << cloud_->CallsTo(kCreate).size();
  // The size is the string "10" because the protobuf JSON mapping writes 64-bit integers as
  // strings. The enum values are the upper-case names, so "fail" on the command line becomes
  // "FAIL" here.
  const json want = json::parse(R"({
    "metadata": {"parent_id": "project-e00compute", "name": "vm-1", "labels": {"team": "ml"}},
    "spec": {
      "recovery_policy": "FAIL",
      "resources": {"platform": "cpu-d3", "preset": "4vcpu-16gb"},
      "boot_disk": {
        "attach_mode": "READ_WRITE",
        "managed_disk": {"name": "", "spec": {"type": "NETWORK_SSD", "size_gibibytes": "10",
                                               "source_image_family": {"image_family": "ubuntu22.04"}}}
      },
      "network_interfaces": [{"name": "eth0", "subnet_id": "vpcsubnet-e00a", "ip_address": {}}],
      "reservation_policy": {"reservation_ids": ["cbg-1", "cbg-2"]},
      "follows_spot_price": {}
    }
  })");
  struct Check {
    const char* path;
  };
  // JSON pointers into both documents. A pointer to an object or array compares everything below
  // it, so /spec/resources covers platform and preset together. Fields that no pointer reaches,
  // such as the managed disk's name, are not compared.
  const Check checks[] = {{"/metadata/parent_id"},
                          {"/metadata/name"},
                          {"/metadata/labels"},
                          {"/spec/recovery_policy"},
                          {"/spec/resources"},
                          {"/spec/boot_disk/attach_mode"},
                          {"/spec/boot_disk/managed_disk/spec/type"},
                          {"/spec/boot_disk/managed_disk/spec/size_gibibytes"},
                          {"/spec/boot_disk/managed_disk/spec/source_image_family"},
                          {"/spec/network_interfaces"},
                          {"/spec/reservation_policy/reservation_ids"},
                          {"/spec/follows_spot_price"}};
  for (const Check& c : checks) {
    json::json_pointer p(c.path);
    // Checked before at(), which throws on a missing path; this way the failure shows the path and
    // the whole request.
    ASSERT_TRUE(sent.contains(p)) << c.path << " missing in " << sent.dump();
    EXPECT_EQ(sent.at(p), want.at(p)) << c.path;
  }
  // The created instance, re-read with Get, is printed.
  json printed = json::parse(r.out, nullptr, false);
  // The parse runs with exceptions off, so bad output gives a discarded value. The assertion keeps
  // it from being indexed below.
  ASSERT_FALSE(printed.is_discarded()) << r.out;
  const std::string id = printed["metadata"].value("id", "");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(id.rfind("computeinstance-", 0), 0u) << r.out;
  EXPECT_EQ(printed["metadata"].value("name", ""), "vm-1");
  // The Get must carry the same ID that was printed, which ties the output to the re-read.
  EXPECT_EQ(lastRequest(kGet), json({{"id", id}}));
}

TEST_F(ComputeE2E, DocumentsFromFileAndStandardInput) {
  // Differs from the file's document only in the name, so the name in the request tells which
  // source was read.
  const std::string doc = "metadata:\n  name: from-stdin\n  parent_id: project-e00compute\n"
                          "spec:\n  resources:\n    platform: doc-platform\n    preset: doc-preset\n";
  // The stream is a temporary, closed and flushed at the end of this statement, so the file is
  // complete before the binary starts.
  std::ofstream(home_ + "/vm.yaml") << "metadata:\n  name: from-file\n  parent_id: project-e00compute\n"
                                       "spec:\n  resources:\n    platform: doc-platform\n    preset: doc-preset\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdinData;
    std::string wantName;
    std::string wantPlatform;
  };
  // In the last case the flags win field by field: platform becomes flag-platform and name becomes
  // from-flag, while the preset still comes from the document.
  const Case cases[] = {
      {"--file", {"--file", "vm.yaml"}, "", "from-file", "doc-platform"},
      {"standard input", {"-"}, doc, "from-stdin", "doc-platform"},
      {"a flag overrides the document", {"-", "--resources-platform", "flag-platform", "--name", "from-flag"}, doc, "from-flag",
       "flag-platform"},
  };
  for (const Case& c : cases) {
    // With --async the command doesn't wait for the operation; only the Create request matters
    // here.
    std::vector<std::string> args = {"compute", "instance", "create", "--async"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run(args, c.stdinData);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    // The journal isn't cleared between cases. The last request is still this case's own, because
    // each successful run sends a new Create.
    json sent = lastRequest(kCreate);
    EXPECT_EQ(sent["metadata"].value("name", ""), c.wantName) << c.name << ": " << sent.dump();
    EXPECT_EQ(sent["spec"]["resources"].value("platform", ""), c.wantPlatform) << c.name;
    // Expected in every case, so an override of the platform must not replace the whole resources
    // message.
    EXPECT_EQ(sent["spec"]["resources"].value("preset", ""), "doc-preset") << c.name;
  }
}

TEST_F(ComputeE2E, ReadCommandsAndFormats) {
  const std::string id = addInstance("vm-read");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string method;
    // Compared as a whole, so an extra field in the request fails the case as surely as a missing
    // one.
    json wantRequest;
    std::string wantOut;  // a part of the output
  };
  // The list cases pass no parent, yet expect the profile's project in parent_id. An empty wantOut
  // is found in any output, so the aggregated listing is checked by exit code and request alone.
  const Case cases[] = {
      {"get positional", {"compute", "instance", "get", id, "--format", "yaml"}, kGet, {{"id", id}}, "name: vm-read"},
      {"get through v1", {"compute", "v1", "instance", "get", id, "--format", "yaml"}, kGet, {{"id", id}},
       "name: vm-read"},
      {"get flag json", {"compute", "instance", "get", "--id", id, "--format", "json"}, kGet, {{"id", id}},
       "\"name\": \"vm-read\""},
      {"get jsonpath", {"compute", "instance", "get", id, "--format", "jsonpath={.metadata.name}"}, kGet,
       {{"id", id}}, "vm-read\n"},
      {"get-by-name", {"compute", "instance", "get-by-name", "--name", "vm-read", "--format", "json"}, kGetByName,
       {{"parent_id", kProject}, {"name", "vm-read"}}, id},
      {"list table", {"compute", "instance", "list", "--format", "table"}, kList, {{"parent_id", kProject}}, "vm-read"},
      {"hidden list-aggregated runs", {"compute", "instance", "list-aggregated", "--format", "json"}, kListAggregated,
       {{"parent_id", kProject}}, ""},
  };
  for (const Case& c : cases) {
    // Several cases share kGet. Without this, a command that sent nothing could pass on the
    // request of the case before it.
    cloud_->ClearJournal();
    auto r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_NE(r.out.find(c.wantOut), std::string::npos) << c.name << ": " << r.out;
    EXPECT_EQ(lastRequest(c.method), c.wantRequest) << c.name;
  }
  // The v1 level is lifted: both paths print the same.
  auto lifted = run({"compute", "instance", "get", id});
  // No --format is given, so the default output is compared too, along with standard error and the
  // exit code.
  auto full = run({"compute", "v1", "instance", "get", id});
  EXPECT_EQ(lifted.exitCode, full.exitCode);
  EXPECT_EQ(lifted.out, full.out);
  EXPECT_EQ(lifted.err, full.err);
}

TEST_F(ComputeE2E, ListAllWalksEveryPage) {
  std::vector<std::string> ids;
  // --all walks with the service's own page size (the fake's is 100).
  for (int i = 0; i < 205; ++i) ids.push_back(addInstance("vm-" + std::to_string(i)));
  // 205 instances at 100 a page make three requests: 100, 100 and 5. If --page-size 2 were obeyed
  // under --all, there would be 103.
  auto r = run({"compute", "instance", "list", "--all", "--page-size", "2", "--format", "json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto sent = requests(kList);
  // An assertion and not an expectation, because the lines below index the first three requests.
  ASSERT_EQ(sent.size(), 3u) << r.err << (sent.empty() ? "" : sent[0].dump());
  EXPECT_EQ(sent[0].value("page_token", ""), "");
  EXPECT_NE(sent[1].value("page_token", ""), "");
  // The token has to change between pages; a repeated one would mean the walk isn't advancing.
  EXPECT_NE(sent[2].value("page_token", ""), sent[1].value("page_token", ""));
  for (const auto& req : sent) EXPECT_FALSE(req.contains("page_size")) << req.dump();
  for (const auto& id : ids) EXPECT_NE(r.out.find(id), std::string::npos) << id << "\n" << r.out;

  cloud_->ClearJournal();
  // Without --all the page size is honoured and no further page is fetched. The value reads back
  // as the string "2", again the JSON form of a 64-bit integer.
  auto one = run({"compute", "instance", "list", "--page-size", "2", "--format", "json"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(requests(kList).size(), 1u);
  EXPECT_EQ(requests(kList)[0].value("page_size", ""), "2");
  // With a page of two, the instances added first and second are in it and the third is not, so
  // ids[1] and ids[2] sit on either side of the page's end.
  EXPECT_NE(one.out.find(ids[1]), std::string::npos);
  EXPECT_EQ(one.out.find(ids[2]), std::string::npos) << "without --all only the first page";
}

// The pages are held until the last one: a page that fails after others
// have come leaves standard output empty, in every format.
TEST_F(ComputeE2E, ListAllPrintsNothingWhenALaterPageFails) {
  // 250 instances at 100 a page need three pages, so there is a third call left to fail.
  for (int i = 0; i < 250; ++i) addInstance("vm-" + std::to_string(i));
  for (const std::string format : {"json", "yaml", "table", "jsonpath={range .items[*]}{.metadata.id}{\"\\n\"}{end}"}) {
    // Both faults are set up anew for each format, so that one left over from the previous run
    // can't hit an earlier page of this one.
    cloud_->ClearFaults();
    // The first two pages are served, the third fails.
    cloud_->InjectFault(kList, fakecloud::Fault{.times = 2});
    // Order matters: this fault is injected after the one that covers two calls, so it takes
    // effect on the third.
    cloud_->InjectFault(kList, fakecloud::Fault{.code = grpc::StatusCode::PERMISSION_DENIED, .message = "page denied"});
    cloud_->ClearJournal();
    auto r = run({"compute", "instance", "list", "--all", "--format", format});
    EXPECT_NE(r.exitCode, 0) << format;
    EXPECT_EQ(r.out, "") << format;
    EXPECT_NE(r.err.find("page denied"), std::string::npos) << format << ": " << r.err;
    // Two pages served and one refused. Fewer calls would mean the failure came too early to test
    // held pages, and more would mean the refused page was asked for again.
    EXPECT_EQ(requests(kList).size(), 3u) << format;
  }
  cloud_->ClearFaults();
}

TEST_F(ComputeE2E, OperationsWaitOrPrintTheirID) {
  const std::string id = addInstance("vm-ops");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string method;
    // Chooses the expectations: an async case prints only the operation's ID, the others wait and
    // print the instance.
    bool async;
  };
  const Case cases[] = {
      {"stop", {"compute", "instance", "stop", id, "--format", "json"}, kStop, false},
      {"start by flag", {"compute", "instance", "start", "--id", id, "--format", "json"}, kStart, false},
      {"stop async", {"compute", "instance", "stop", id, "--async"}, kStop, true},
      {"start async", {"compute", "instance", "start", id, "--async"}, kStart, true},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(lastRequest(c.method), json({{"id", id}})) << c.name;
    if (c.async) {
      EXPECT_EQ(r.out.rfind("computeoperation-", 0), 0u) << c.name << ": " << r.out;
      // Exactly one newline, so the ID stands alone on its line and a script can capture it.
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.name << ": " << r.out;
      EXPECT_TRUE(cloud_->CallsTo(kGet).empty()) << c.name << ": no re-read";
    } else {
      // The space after the colon belongs to the match, so this depends on the indented JSON
      // output.
      EXPECT_NE(r.out.find("\"id\": \"" + id + "\""), std::string::npos) << c.name << ": " << r.out;
      EXPECT_EQ(lastRequest(kGet), json({{"id", id}})) << c.name << ": re-read";
    }
  }

  // Create follows the same rule as start and stop: with --async it prints an operation ID, not
  // the instance.
  auto created = run({"compute", "instance", "create", "--name", "vm-async", "--async"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  EXPECT_EQ(created.out.rfind("computeoperation-", 0), 0u) << created.out;

  cloud_->ClearJournal();
  auto deleted = run({"compute", "instance", "delete", id, "--format", "json"});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
  EXPECT_EQ(lastRequest(kDelete), json({{"id", id}}));
  // After a delete there is no instance to read back, so the finished operation is printed in its
  // place.
  EXPECT_NE(deleted.out.find("computeoperation-"), std::string::npos) << "the finished operation\n" << deleted.out;
  // A null resource shows that the fake really removed the instance, beyond having received the
  // request.
  EXPECT_EQ(cloud_->State().Resource(id), nullptr);
}

TEST_F(ComputeE2E, NotFoundExits13WithTheRequestID) {
  // The request ID travels in the response's initial metadata and not in the message, so finding
  // it in standard error proves that the command reads that metadata on a failed call.
  cloud_->InjectFault(kGet, fakecloud::Fault{.code = grpc::StatusCode::NOT_FOUND,
                                             .message = "instance computeinstance-e00none not found",
                                             .initialMetadata = {{"x-request-id", "req-e2e-404"}}});
  auto r = run({"compute", "instance", "get", "computeinstance-e00none"});
  // The gRPC code for NOT_FOUND is 5, so 13 is the command line's own mapping and a value that
  // scripts can test for.
  EXPECT_EQ(r.exitCode, 13) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("computeinstance-e00none not found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("req-e2e-404"), std::string::npos) << r.err;
}

TEST_F(ComputeE2E, BadInput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // Each case breaks a rule that can be judged from the command line alone: an unknown word, too
  // many positionals, a flag the command doesn't offer, or an enum value it refuses.
  const Case cases[] = {
      {"a group given an unknown word", {"compute", "instance", "something"}},
      {"three positionals", {"compute", "instance", "get", "a", "b", "c"}},
      {"two positionals on create", {"compute", "instance", "create", "a", "b"}},
      {"region is immutable", {"compute", "instance", "update", "x", "--region", "eu-north1"}},
      {"attach mode unspecified on create", {"compute", "instance", "create", "--boot-disk-attach-mode", "unspecified"}},
      {"list-active has no --all", {"compute", "maintenance", "list-active", "--all"}},
      {"set-unhealthy has no --async", {"compute", "node", "set-unhealthy", "--async"}},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
    // Calls() covers every service, so the input must be refused before anything at all is sent.
    EXPECT_TRUE(cloud_->Calls().empty()) << c.name;
  }
}

TEST_F(ComputeE2E, OtherServices) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Spelled out for each case, since the services differ and one of them is v2.
    std::string method;
    json wantRequest;
    std::string wantErr;  // a part of standard error
  };
  // A deprecated --filter still goes out in the request, with a warning on standard error and exit
  // code 0. An explicit --parent-id wins over the profile's project. The year 3000 lies beyond
  // 2262, where a signed 64-bit count of nanoseconds since 1970 ends, so the time must not pass
  // through such a count. With no nested flag given, health_check_info is absent, not an empty
  // object.
  const Case cases[] = {
      {"gpu-cluster list --filter",
       {"compute", "gpu-cluster", "list", "--filter", "x"},
       "/tarvix.compute.v1.GpuClusterService/List",
       {{"parent_id", kProject}, {"filter", "x"}},
       "--filter flag is deprecated and will be removed on 2025-06-16. It is not implemented, filtering could be "
       "done on client side."},
      {"platform list",
       {"compute", "platform", "list", "--parent-id", "project-e00other"},
       "/tarvix.compute.v1.PlatformService/List",
       {{"parent_id", "project-e00other"}},
       ""},
      {"node set-unhealthy",
       {"compute", "node", "set-unhealthy", "--instance-id", "computeinstance-e00n", "--dry-run",
        "--health-check-info-observed-at", "2026-01-02T03:04:05Z", "--health-check-info-check-id", "gpu-1",
        "--health-check-info-description", "xid 79"},
       "/tarvix.compute.v1.NodeService/SetUnhealthy",
       {{"instance_id", "computeinstance-e00n"},
        {"dry_run", true},
        {"health_check_info",
         {{"observed_at", "2026-01-02T03:04:05Z"}, {"check_id", "gpu-1"}, {"description", "xid 79"}}}},
       ""},
      {"node set-unhealthy in the year 3000",
       {"compute", "node", "set-unhealthy", "--instance-id", "computeinstance-e00n",
        "--health-check-info-observed-at", "3000-01-01T00:00:00Z"},
       "/tarvix.compute.v1.NodeService/SetUnhealthy",
       {{"instance_id", "computeinstance-e00n"}, {"health_check_info", {{"observed_at", "3000-01-01T00:00:00Z"}}}},
       ""},
      {"node set-unhealthy without nested flags",
       {"compute", "node", "set-unhealthy", "--instance-id", "computeinstance-e00n"},
       "/tarvix.compute.v1.NodeService/SetUnhealthy",
       {{"instance_id", "computeinstance-e00n"}},
       ""},
      {"maintenance get-by-instance",
       {"compute", "maintenance", "get-by-instance", "--instance-id", "computeinstance-e00m"},
       "/tarvix.compute.v1.MaintenanceService/GetByInstance",
       {{"instance_id", "computeinstance-e00m"}},
       ""},
      {"v2 maintenance list-active-by-resource",
       {"compute", "v2", "maintenance", "list-active-by-resource", "--resource-id", "computenvlinstancegroup-e00g"},
       "/tarvix.compute.v2.MaintenanceService/ListActiveByResource",
       {{"resource_id", "computenvlinstancegroup-e00g"}},
       ""},
  };
  for (const Case& c : cases) {
    cloud_->ClearJournal();
    auto r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(lastRequest(c.method), c.wantRequest) << c.name;
    // An empty wantErr means that standard error isn't checked, not that it must be empty.
    if (!c.wantErr.empty()) EXPECT_NE(r.err.find(c.wantErr), std::string::npos) << c.name << ": " << r.err;
  }
}

}  // namespace
}  // namespace tarvix::compute_instance_e2e
