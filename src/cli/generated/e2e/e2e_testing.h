// The fixture of the end-to-end tests of generated commands: the real binary
// in an isolated home directory with a profile, every service sent to a
// plaintext fake cloud on loopback.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarvix/compute/v1/instance.pb.h"
#include "testing/fakecloud/fakecloud.h"
#include "testing/fakecloud/store.h"
#include "testing/process/process.h"

namespace tarvix {

// Each test gets a fresh home directory and its own fake cloud: SetUp makes both, run starts the
// real binary as a child process pointed at them, and TearDown drops the cloud before the home is
// deleted. Tests seed state through addInstance and writeFile first.
class ComputeInstanceE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeTempDir();
    std::filesystem::create_directories(home_ + "/.tarvix");
    const std::string config = home_ + "/.tarvix/config.yaml";
    std::ofstream(config) << "profiles:\n  dev:\n    auth-type: federation\n    parent-id: project-e00test\n";
    ::chmod(config.c_str(), 0600);
    fakecloud::Options options;
    // Must agree with the ";insecure" suffix that run puts on the resolver override.
    options.tls = false;
    auto started = fakecloud::FakeCloud::Start(options);
    // A failure here returns from SetUp with cloud_ still null; the test body is skipped, but
    // TearDown still runs and resets the null pointer harmlessly.
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
  }
  void TearDown() override {
    cloud_.reset();
    testing::RemoveAll(home_);
  }

  // An instance named "old" labelled team=a and env=dev; its ID.
  std::string addInstance() {
    compute::v1::Instance instance;
    instance.mutable_metadata()->set_parent_id("project-e00test");
    instance.mutable_metadata()->set_name("old");
    (*instance.mutable_metadata()->mutable_labels())["team"] = "a";
    (*instance.mutable_metadata()->mutable_labels())["env"] = "dev";
    instance.mutable_spec()->set_hostname("host-old");
    std::string id = cloud_->State().AddResource(instance);
    // Cleared last, so that what a test later finds in the journal comes from after the seeding.
    cloud_->ClearJournal();
    return id;
  }

  testing::ProcessResult run(std::vector<std::string> args, std::string stdinData = {},
                    std::map<std::string, std::string> extra = {}) {
    testing::ProcessOptions opts;
    opts.args = std::move(args);
    opts.env = testing::IsolatedEnv(home_);
    opts.env["ZORP_OVERRIDE_RESOLVERS"] = "*=" + cloud_->Address() + ";insecure";
    opts.env["TARVIX_IAM_TOKEN"] = "test-token";
    // Applied last, so a test can replace any variable set above, the token and the resolver
    // override included.
    for (auto& [k, v] : extra) opts.env[k] = v;
    opts.stdinData = std::move(stdinData);
    opts.workDir = home_;
    return testing::RunProcess(testing::TarvixBinary(), opts);
  }

  // The parent folder must already exist under the home, as the stream makes none. The mode is set
  // after the content is written, so a read-only mode such as 0400 works too.
  std::string writeFile(const std::string& name, const std::string& content, int mode = 0600) {
    const std::string path = home_ + "/" + name;
    std::ofstream(path) << content;
    ::chmod(path.c_str(), mode);
    return path;
  }

  std::string home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
};

}  // namespace tarvix
