// A temporary home directory for end-to-end runs of the real binary: the
// profiles file in it, and runs with an isolated environment on top of
// which a test adds its own variables.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process/process.h"

namespace tarvix::testing {

class CLIHome {
 public:
  CLIHome() : home_(MakeTempDir()) {}
  ~CLIHome() { RemoveAll(home_); }
  CLIHome(const CLIHome&) = delete;
  CLIHome& operator=(const CLIHome&) = delete;

  const std::string& path() const { return home_; }
  std::string configPath() const { return home_ + "/.tarvix/config.yaml"; }

  // Writes the profiles file (creating ~/.tarvix), mode 0600.
  void writeConfig(const std::string& yaml) const {
    std::filesystem::create_directories(home_ + "/.tarvix");
    write(configPath(), yaml);
    ::chmod(configPath().c_str(), 0600);
  }
  // The profiles file's text; empty when there is none.
  std::string config() const { return read(configPath()); }

  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static int modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }

  // Variables every run gets on top of the isolated environment.
  std::map<std::string, std::string> env;

  ProcessResult run(std::vector<std::string> args, const std::map<std::string, std::string>& extra = {},
                    const std::string& stdinData = "") const {
    return RunProcess(TarvixBinary(), options(std::move(args), extra, stdinData));
  }
  // What run starts the binary with, for a test to change before RunProcess.
  ProcessOptions options(std::vector<std::string> args, const std::map<std::string, std::string>& extra = {},
                         const std::string& stdinData = "") const {
    ProcessOptions opts;
    opts.args = std::move(args);
    opts.env = IsolatedEnv(home_);
    for (const auto& [k, v] : env) opts.env[k] = v;
    for (const auto& [k, v] : extra) opts.env[k] = v;
    opts.stdinData = stdinData;
    opts.workDir = home_;
    return opts;
  }

 private:
  std::string home_;
};

}  // namespace tarvix::testing
