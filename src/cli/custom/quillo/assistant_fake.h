// A loopback HTTPS fake of the assistant's chat API for end-to-end tests:
// a certificate for "*.chat.localhost" under a throw-away CA, so that the
// binary reaches it as the assistant host of the API endpoint
// "chat.localhost:<port>" and verifies it through SSL_CERT_FILE.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "testing/fakecloud/test_pki.h"
#include "testing/process/cli_home.h"

namespace tarvix::cli::quillo {

class AssistantFake {
 public:
  struct Seen {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
    std::chrono::steady_clock::time_point at;
  };
  struct Answer {
    int status = 200;
    std::string body;
    std::string location;  // a Location header, when not empty
  };

  // Makes the certificates in dir (the CA at caFile()) and starts serving.
  explicit AssistantFake(const std::string& dir) : dir_(dir) {
    fakecloud::PKIOptions names;
    names.dnsNames = {"*.chat.localhost"};
    auto pki = fakecloud::GenerateTestPKI(names);
    if (!pki.ok()) return;
    testing::CLIHome::write(caFile(), pki->caCertPEM);
    testing::CLIHome::write(dir_ + "/server.pem", pki->serverCertPEM);
    testing::CLIHome::write(dir_ + "/server.key", pki->serverKeyPEM);
    server_ = std::make_unique<httplib::SSLServer>((dir_ + "/server.pem").c_str(), (dir_ + "/server.key").c_str());
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      Answer a;
      {
        std::lock_guard lock(mu_);
        seen_.push_back({req.method, req.path, req.body, req.headers, std::chrono::steady_clock::now()});
        if (!answers_.empty()) {
          a = answers_.front();
          answers_.pop_front();
        } else {
          a = {500, "no answer scripted"};
        }
      }
      res.status = a.status;
      if (!a.location.empty()) res.set_header("Location", a.location);
      res.set_content(a.body, "application/json");
    };
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (port_ > 0 && !server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~AssistantFake() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  bool ok() const { return server_ && port_ > 0; }
  std::string caFile() const { return dir_ + "/ca.pem"; }
  // The API endpoint whose assistant host this fake is.
  std::string endpoint() const { return "chat.localhost:" + std::to_string(port_); }
  std::string baseURL() const { return "https://quillo." + endpoint() + "/api/v1/chats"; }

  void answer(int status, std::string body, std::string location = "") {
    std::lock_guard lock(mu_);
    answers_.push_back({status, std::move(body), std::move(location)});
  }
  std::vector<Seen> seen() const {
    std::lock_guard lock(mu_);
    return seen_;
  }
  void clear() {
    std::lock_guard lock(mu_);
    seen_.clear();
    answers_.clear();
  }

 private:
  std::string dir_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = -1;
  std::thread thread_;
  mutable std::mutex mu_;
  std::deque<Answer> answers_;
  std::vector<Seen> seen_;
};

}  // namespace tarvix::cli::quillo
