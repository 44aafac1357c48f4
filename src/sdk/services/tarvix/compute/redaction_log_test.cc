// A debug log of an instance creation, written the way the CLI writes its
// log file: the request logged by the command and the SDK's own records of
// the call go to one file, and the cloud-init data shows in neither.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/fs/testing_tempdir.h"
#include "base/io/io.h"
#include "base/log/logger.h"
#include "base/log/text_handler.h"
#include "cli/config/sdk_log_handler.h"
#include "sdk/fake_reader_test.h"
#include "sdk/operations/operation.h"
#include "sdk/proto/redact/log_value.h"
#include "sdk/services/tarvix/compute/services.h"
#include "sdk/services/tarvix/compute/v1/instance_service.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "tarvix/compute/v1/instance_service.pb.h"

namespace tarvix::services::compute {
namespace {

constexpr char kSecret[] = "#cloud-config\npassword: s3cr3t-Pa55";
// The one-line part of the value. A text log may escape the newline in the full value, so a search
// for the whole string could miss a leak that this part still finds.
constexpr char kSecretPart[] = "s3cr3t-Pa55";

// Returns the whole file. One that can't be opened gives an empty string, not an error, and the
// checks for expected text in the test then fail.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(ComputeRedactionTest, CloudInitDataNeverReachesTheDebugLog) {
  fs::testing::TempDir dir;
  const std::string path = dir / "tarvix.log";
  // O_EXCL makes the open fail if the file already exists, so what is read later was not left by
  // an earlier run.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  {
    // The inner scope destroys the local logger and fake environment before the descriptor they
    // write through is closed.
    log::Logger logger(std::make_shared<log::TextHandler>(std::make_shared<io::FdWriter>(fd), log::Level::kDebug));
    auto env = sdk::testing::StartFakeCloudSDK(";no-tls-verify", {sdk::WithLogHandler(cli::NewSDKLogHandler(logger))});
    ASSERT_TRUE(env.ok()) << env.error().Message();

    ::tarvix::compute::v1::CreateInstanceRequest req;
    req.mutable_metadata()->set_name("vm");
    req.mutable_spec()->set_cloud_init_user_data(kSecret);
    // Writes the command's record; the call below adds the SDK's records through the same logger.
    redact::LogGRPCRequest(logger, req);
    auto op = Services(env->sdk).V1().Instance()->Create(Context::Background(), req);
    ASSERT_TRUE(op.ok()) << op.error().Message();
    // Logging and Create both had access to this message, so masking must not have been done on
    // the caller's copy.
    EXPECT_EQ(req.spec().cloud_init_user_data(), kSecret) << "the request goes out whole";
    EXPECT_EQ(env->fake->CallsTo("/tarvix.compute.v1.InstanceService/Create").size(), 1u);
  }
  ::close(fd);
  const std::string log = readFile(path);

  // The checks for expected text matter: an empty log would pass the two absence checks below.
  EXPECT_NE(log.find("grpc request"), std::string::npos) << log;
  EXPECT_NE(log.find("**HIDDEN**"), std::string::npos) << log;
  EXPECT_NE(log.find("finished call"), std::string::npos) << "the SDK's call records are in the file:\n" << log;
  EXPECT_EQ(log.find(kSecretPart), std::string::npos) << log;
  // Covers the first line of the value, which kSecretPart does not.
  EXPECT_EQ(log.find("cloud-config"), std::string::npos) << log;
}

}  // namespace
}  // namespace tarvix::services::compute
