// The job and endpoint views against golden files, without and with colour.
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/io/io.h"
#include "base/text/rfc3339.h"
#include "cli/command/command.h"
#include "cli/custom/ai/display.h"
#include "cli/output/table/golden_testing.h"
#include "tarvix/ai/v1/endpoint.pb.h"
#include "tarvix/ai/v1/job.pb.h"

namespace tarvix::ai::views_test {
namespace {

// Parses a failed job and a running endpoint from JSON, prints each through its view into a
// string, and compares the text with a golden file, first without colour and then with it. Each
// print gets its own pair of commands, so neither the output nor the colour setting of one carries
// over to the next. The time handed to the views is fixed, which keeps text that depends on it the
// same from run to run.
const char* const kTestdata = "src/cli/custom/ai/testdata";

// Chosen against the created_at values below: the job was created three hours earlier and the
// endpoint exactly two days earlier. Moving this time means regenerating the goldens that show an
// age.
Clock::time_point fixedNow() {
  return std::chrono::time_point_cast<Clock::duration>(*text::ParseRFC3339("2026-03-01T12:00:00Z"));
}

// A command under a root with the global --color flag, set as given.
struct Printed {
  std::shared_ptr<command::Command> root = command::Command::New();
  std::shared_ptr<command::Command> cmd = command::Command::New();
  std::shared_ptr<io::StringWriter> out = std::make_shared<io::StringWriter>();
  // The flag is bound to the address of this member, so a Printed has to stay where it was built;
  // a copy's flag would still write to the first object.
  bool color = false;
  explicit Printed(bool colour) {
    root->PersistentFlags().BoolVar(&color, "color", "", false, "");
    // The views receive only cmd, while the flag is declared on root, so this link is what lets
    // them reach it.
    root->AddCommand(cmd);
    cmd->SetOut(out);
    EXPECT_FALSE(root->PersistentFlags().Set("color", colour ? "true" : "false"));
  }
};

// Two instances differ on purpose: the second has no public_ip. The disk size is zero, the timeout
// has a fraction, and the two quota violations use a plain count (8 against 16) and a size with a
// unit (1Ti against 2Ti).
const char* const kFailedJob = R"({
  "metadata": {"id": "aijob-e00failed", "name": "train-7", "parent_id": "project-e00p", "resource_version": "12",
               "created_at": "2026-03-01T09:00:00Z", "labels": {"team": "ml"}},
  "spec": {"image": "registry/train:2", "container_command": "python", "args": "train.py --epochs 3",
           "platform": "gpu-h100-sxm", "preset": "8gpu-128vcpu-1600gb",
           "disk": {"type": "NETWORK_SSD", "size_bytes": "0"},
           "pricing_model": {"follows_spot_price": {}}, "timeout": "90.5s", "subnet_id": "vpcsubnet-e00s"},
  "status": {"state": "FAILED",
             "state_details": {"code": "QuotaExceeded", "message": "not enough GPUs",
                               "service_error": {"quota_failure": {"violations": [
                                 {"quota": "compute.gpu.h100", "limit": "8", "requested": "16"},
                                 {"quota": "compute.disk.ssd", "limit": "1Ti", "requested": "2Ti"}]}}},
             "instances": [
               {"compute_instance_id": "computeinstance-e00one", "private_ip": "10.0.0.5",
                "public_ip": "203.0.113.7", "compute_instance_state": "ERROR"},
               {"compute_instance_id": "computeinstance-e00two", "private_ip": "10.0.0.6",
                "compute_instance_state": "STOPPED"}],
             "private_endpoints": ["10.0.0.5:8080"], "public_endpoints": ["203.0.113.7:8080"]}
})";

// The disk is 100 GiB (100 * 1024^3 = 107374182400), written as a string because protobuf JSON
// does so for 64-bit integers. Here state_details has a message but no code, unlike the job.
const char* const kEndpoint = R"({
  "metadata": {"id": "aiendpoint-e00serve", "name": "serve", "parent_id": "project-e00p", "resource_version": "3",
               "created_at": "2026-02-27T12:00:00Z"},
  "spec": {"image": "registry/serve:1", "platform": "cpu-d3", "preset": "4vcpu-16gb",
           "disk": {"type": "NETWORK_HDD", "size_bytes": "107374182400"}, "preemptible": true,
           "pricing_model": {"spot_pricing_policy": {"id": "spotpolicy-e00x"}},
           "volumes": [{"container_path": "/data", "source": "s3://bucket/data", "mode": "READ_WRITE"}]},
  "status": {"state": "RUNNING", "state_details": {"message": "serving"},
             "instances": [{"compute_instance_id": "computeinstance-e00ep", "private_ip": "10.0.0.9",
                            "compute_instance_state": "RUNNING"}],
             "public_endpoints": ["https://serve.example"]}
})";

TEST(AIViewsTest, Goldens) {
  for (bool colour : {false, true}) {
    const std::string suffix = colour ? "_color.txt" : ".txt";
    v1::Job job;
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(kFailedJob, &job).ok());
    Printed j(colour);
    printJob(*j.cmd, job, fixedNow());
    output::testing::ExpectMatchesGolden(kTestdata, "job_failed" + suffix, j.out->str());

    v1::Endpoint ep;
    ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(kEndpoint, &ep).ok());
    Printed e(colour);
    printEndpoint(*e.cmd, ep, fixedNow());
    output::testing::ExpectMatchesGolden(kTestdata, "endpoint_running" + suffix, e.out->str());
    // Checked apart from the golden, so a golden regenerated from wrongly coloured text still
    // fails: the escape byte must be there with colour and absent without.
    EXPECT_EQ(e.out->str().find('\x1b') != std::string::npos, colour);
  }
}

}  // namespace
}  // namespace tarvix::ai::views_test
