// The real tarvix binary against a fake cloud on loopback, for the end-to-end
// tests of the compute commands: an isolated home with a profile that names
// a project, a static token from the environment, and every service sent to
// the fake over TLS under its throw-away CA.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/fakecloud/fakecloud.h"
#include "testing/process/process.h"

namespace tarvix::compute_e2e {

inline constexpr const char* kProject = "project-e00computetest";

class ComputeE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeTempDir();
    std::filesystem::create_directories(home_ + "/.tarvix");
    auto started = fakecloud::FakeCloud::Start();
    ASSERT_TRUE(started.ok()) << started.error().Message();
    cloud_ = std::move(started).value();
    std::ofstream(home_ + "/ca.pem") << cloud_->CACertPEM();
    std::ofstream(home_ + "/.tarvix/config.yaml")
        << "default: dev\nprofiles:\n  dev:\n    endpoint: api.tarvix.test\n    parent-id: " << kProject << "\n";
  }
  void TearDown() override {
    cloud_.reset();
    testing::RemoveAll(home_);
  }

  testing::ProcessResult run(std::vector<std::string> args, const std::string& stdinData = "") {
    testing::ProcessOptions opts;
    opts.args = std::move(args);
    opts.env = testing::IsolatedEnv(home_);
    opts.env["ZORP_OVERRIDE_RESOLVERS"] = "*=" + cloud_->Address();
    opts.env["GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"] = home_ + "/ca.pem";
    opts.env["TARVIX_IAM_TOKEN"] = "e2e-static-token";
    opts.stdinData = stdinData;
    return testing::RunProcess(testing::TarvixBinary(), opts);
  }

  // Runs a command that must succeed and prints JSON; returns the document.
  nlohmann::json runJSON(std::vector<std::string> args) {
    args.push_back("--format");
    args.push_back("json");
    auto r = run(args);
    EXPECT_EQ(r.exitCode, 0) << joined(args) << ": " << r.err;
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << joined(args) << ": " << r.out;
    return doc;
  }

  // The requests the fake received on one method, as JSON documents.
  std::vector<nlohmann::json> requests(const std::string& method) {
    std::vector<nlohmann::json> out;
    for (const auto& call : cloud_->CallsTo(method)) out.push_back(nlohmann::json::parse(call.requestJSON));
    return out;
  }
  nlohmann::json lastRequest(const std::string& method) {
    auto all = requests(method);
    EXPECT_FALSE(all.empty()) << "no call to " << method;
    return all.empty() ? nlohmann::json() : all.back();
  }

  static std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
  }

  std::string home_;
  std::unique_ptr<fakecloud::FakeCloud> cloud_;
};

}  // namespace tarvix::compute_e2e
