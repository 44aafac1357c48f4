// The Workbay report against golden files.
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/io/io.h"
#include "base/text/rfc3339.h"
#include "cli/command/command.h"
#include "cli/custom/ai/workbay_view.h"
#include "cli/output/table/golden_testing.h"
#include "tarvix/ai/v1/workbay.pb.h"

namespace tarvix::ai::workbay_view_test {
namespace {

const char* const kTestdata = "src/cli/custom/ai/testdata";

std::chrono::system_clock::time_point now() {
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      *text::ParseRFC3339("2026-03-01T12:00:00Z"));
}

TEST(PrintWorkbayTest, Goldens) {
  struct Case {
    std::string golden, json;
  };
  const std::vector<Case> cases = {
      // No status, no disk, no workspace: the state is unspecified, the URL
      // not there yet, no instances.
      {"workbay_minimal.txt", R"({"metadata":{"id":"workbay-e00min","name":"bare","parent_id":"project-e00p"},
                                  "spec":{"platform":"cpu-d3","preset":"4vcpu-16gb"}})"},
      // Disk of size 0, an empty workspace path, two instances (one without
      // a public IP), volumes, labels, endpoints and a message.
      {"workbay_full.txt", R"({
        "metadata":{"id":"workbay-e00full","name":"dev","parent_id":"project-e00p","resource_version":"7",
                    "created_at":"2026-03-01T09:30:00Z","labels":{"team":"ml","env":"dev"}},
        "spec":{"image":"registry/jupyter:1","container_command":"sh","args":"-c 'sleep infinity'",
                "platform":"gpu-h100-sxm","preset":"1gpu-16vcpu-200gb","subnet_id":"vpcsubnet-e00s",
                "disk":{"type":"NETWORK_SSD","size_bytes":"0"},"workspace":{},
                "volumes":[{"source":"computefilesystem-e00fs","container_path":"/data","mode":"READ_ONLY"},
                           {"source":"s3://bucket","container_path":"/s3","mode":"READ_WRITE"}]},
        "status":{"state":"RUNNING","state_details":{"code":"ok","message":"ready for work"},
                  "public_endpoints":["https://dev.example","https://alt.example"],
                  "instances":[{"compute_instance_id":"computeinstance-e00a","private_ip":"10.0.0.1",
                                "public_ip":"203.0.113.9","compute_instance_state":"RUNNING"},
                               {"compute_instance_id":"computeinstance-e00bbbb","private_ip":"10.0.0.22",
                                "compute_instance_state":"CREATING"}]}})"},
      {"workbay_disk_and_workspace.txt",
       R"({"metadata":{"id":"workbay-e00d","name":"d","parent_id":"project-e00p"},
           "spec":{"image":"img","platform":"cpu-d3","preset":"4vcpu-16gb",
                   "disk":{"type":"NETWORK_SSD","size_bytes":"268435456000"},"workspace":{"container_path":"/workspace"}},
           "status":{"state":"STARTING"}})"},
  };
  for (const Case& c : cases) {
    v1::Workbay wb;
    auto st = google::protobuf::util::JsonStringToMessage(c.json, &wb);
    ASSERT_TRUE(st.ok()) << c.golden << ": " << st.ToString();
    auto cmd = command::Command::New();
    auto out = std::make_shared<io::StringWriter>();
    cmd->SetOut(out);
    printWorkbay(*cmd, wb, now());
    output::testing::ExpectMatchesGolden(kTestdata, c.golden, out->str());
    EXPECT_EQ(out->str().find('\x1b'), std::string::npos) << c.golden << ": no colour off a terminal";
  }
}

}  // namespace
}  // namespace tarvix::ai::workbay_view_test
