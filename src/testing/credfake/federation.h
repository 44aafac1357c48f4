// A fake identity federation for tests of browser sign-in: the
// authorization page redirects to the loopback callback with a code, and the
// token endpoint checks the PKCE verifier against the challenge of that code.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/logfake/loopback_server.h"

namespace tarvix::credfake {

class FakeFederation {
 public:
  FakeFederation();
  // "http://127.0.0.1:<port>"
  std::string URL() const { return server_.URL(); }

  // What the token endpoint hands out.
  void SetToken(std::string token, int64_t expiresIn);
  // Answers the token endpoint with this status and body instead.
  void SetTokenFailure(int status, std::string body);
  // Answers the token endpoint with this status and a body that quotes the
  // form it was posted, as some servers' refusals do.
  void SetTokenFailureEchoingForm(int status);

  int authorizeCalls() const { return authorizeCalls_.load(); }
  int tokenCalls() const { return tokenCalls_.load(); }
  // Every check that failed, for the test's failure message.
  std::vector<std::string> Problems() const;
  // The parameters of the last authorization request.
  std::map<std::string, std::string> LastAuthorizeParams() const;
  // The form of the last token request.
  std::map<std::string, std::string> LastTokenForm() const;

 private:
  struct issued {
    std::string challenge;
    std::string redirectURI;
    std::string clientID;
    bool used = false;
  };
  void problem(std::string p);

  logfake::LoopbackServer server_;
  mutable std::mutex mu_;
  std::map<std::string, issued> codes_;
  std::map<std::string, std::string> lastParams_;
  std::map<std::string, std::string> lastForm_;
  std::vector<std::string> problems_;
  std::string token_ = "fed-token";
  int64_t expiresIn_ = 3600;
  int failStatus_ = 0;
  std::string failBody_;
  bool echoForm_ = false;
  std::atomic<int> authorizeCalls_{0};
  std::atomic<int> tokenCalls_{0};
  std::atomic<int> next_{0};
};

// What a browser does with the authorization URL: opens it, follows its
// redirect to the loopback callback (never to any other host), and returns
// the callback's status (302 on success) or -1 when a step failed.
int FollowAuthorization(const std::string& url);

}  // namespace tarvix::credfake
