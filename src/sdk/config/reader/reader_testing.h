// Helpers for tests of the reader: a profiles file in a scratch directory,
// environment variables set for one test, and a recording reader sink.
#pragma once

#include <stdlib.h>

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/fs/testing_tempdir.h"
#include "sdk/config/reader/metrics.h"

namespace tarvix::config::testing {

// Sets variables for the life of the object and restores them afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> vars) {
    for (const auto& [name, value] : vars) {
      const char* old = ::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The variables the reader reads, cleared.
inline ScopedEnv CleanEnv() {
  return ScopedEnv({{"TARVIX_PROFILE", std::nullopt},
                    {"TARVIX_ENDPOINT", std::nullopt},
                    {"TARVIX_IAM_TOKEN", std::nullopt},
                    {"TARVIX_CLI_TEST", "1"},
                    {"TARVIX_TEST_METADATA_TOKEN_ENDPOINT", std::nullopt},
                    {"TARVIX_TEST_METADATA_TOKEN_FILE", std::nullopt}});
}

// Records the reader's own hooks; the token hooks are dropped.
class RecordingReaderMetrics : public ExpandedAuthMetrics {
 public:
  RecordingReaderMetrics() : ExpandedAuthMetrics(nullptr) {}
  void ConfigLoad(const Context&, const std::string& source, const std::string& result,
                  std::chrono::nanoseconds) override {
    std::lock_guard lock(mu_);
    lines_.push_back("ConfigLoad " + source + " " + result);
  }
  void CredentialsResolve(const Context&, const std::string& source, const std::string& result,
                          std::chrono::nanoseconds) override {
    std::lock_guard lock(mu_);
    lines_.push_back("CredentialsResolve " + source + " " + result);
  }
  std::vector<std::string> ReaderLines() {
    std::lock_guard lock(mu_);
    return lines_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

inline std::string WriteConfig(const fs::testing::TempDir& dir, const std::string& yaml) {
  const std::string path = dir / "config.yaml";
  std::ofstream(path) << yaml;
  return path;
}

}  // namespace tarvix::config::testing
