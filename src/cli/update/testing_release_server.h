// A release directory on a loopback HTTP server for the update tests: files
// by path under /cli/release/, 404 for anything else.
#pragma once

#include <stdlib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "base/fs/testing_tempdir.h"
#include "cli/update/settings.h"
#include "testing/logfake/loopback_server.h"

namespace tarvix::update::testing {

class ReleaseServer {
 public:
  ~ReleaseServer() {
    Release();
    server_.Stop();
  }
  ReleaseServer() {
    server_.server().Get(R"(/cli/release/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return !held_; });
      auto it = files_.find(req.matches[1]);
      if (it == files_.end()) {
        res.status = 404;
        res.set_content("no such file", "text/plain");
        return;
      }
      res.status = 200;
      res.set_content(it->second, "application/octet-stream");
    });
    Error err = server_.Start();
    if (err) ::abort();
  }

  void Put(const std::string& path, std::string content) {
    std::lock_guard<std::mutex> lock(mu_);
    files_[path] = std::move(content);
  }

  void Remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    files_.erase(path);
  }

  // While held, requests wait for Release.
  void Hold() {
    std::lock_guard<std::mutex> lock(mu_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      held_ = false;
    }
    cv_.notify_all();
  }

  // The base URL of the release directory.
  std::string BaseURL() const { return server_.URL() + "/cli/release/"; }
  std::vector<logfake::RecordedRequest> Requests() const { return server_.Requests(); }

 private:
  logfake::LoopbackServer server_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
  std::map<std::string, std::string> files_;
};

// A fresh home directory (so a fresh ~/.tarvix) and the release server as
// the release directory, for the life of the object.
class ReleaseEnvironment {
 public:
  ReleaseEnvironment() {
    const char* home = ::getenv("HOME");
    oldHome_ = home != nullptr ? home : "";
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv(kReleaseBaseURLEnv, server.BaseURL().c_str(), 1);
  }
  ~ReleaseEnvironment() {
    ::setenv("HOME", oldHome_.c_str(), 1);
    ::unsetenv(kReleaseBaseURLEnv);
  }
  const std::string& home() const { return home_.path(); }

  ReleaseServer server;

 private:
  fs::testing::TempDir home_;
  std::string oldHome_;
};

}  // namespace tarvix::update::testing
