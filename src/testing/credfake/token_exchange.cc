/*
 * Checks token-exchange requests for tests and answers each with a made-up token or a refusal.
 * ServeOn installs Exchange as the cloud's handler; Exchange sorts impersonation from
 * service-account sign-in and sends the latter through check, which needs a key stored by AddKey
 * beforehand. A refusal reaches the client as a bare UNAUTHENTICATED, while its reason is kept for
 * Problems. The handler runs on server threads, so mu_ guards the keys and the problems, and the
 * call count and lifetime are atomics.
 */
#include "testing/credfake/token_exchange.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "sdk/auth/exchange/jwt.h"
#include "tarvix/iam/v1/token_service.pb.h"
#include "testing/credfake/keys.h"
#include "testing/fakecloud/fakecloud.h"

namespace tarvix::credfake {

namespace pb = tarvix::iam::v1;

void FakeTokenService::AddKey(const std::string& kid, const std::string& publicPEM) {
  std::lock_guard lock(mu_);
  keys_[kid] = publicPEM;
}

void FakeTokenService::ServeOn(fakecloud::FakeCloud& cloud) {
  cloud.SetHandler(
      "/tarvix.iam.v1.TokenExchangeService/Exchange",
      [this](const google::protobuf::Message& req, google::protobuf::Message& res) { return Exchange(req, res); });
}

std::vector<std::string> FakeTokenService::Problems() {
  std::lock_guard lock(mu_);
  return problems_;
}

grpc::Status FakeTokenService::Exchange(const google::protobuf::Message& request, google::protobuf::Message& response) {
  const auto& req = dynamic_cast<const pb::ExchangeTokenRequest&>(request);
  auto& res = dynamic_cast<pb::CreateTokenResponse&>(response);
  // Counts refused and impersonation requests too, so the numbers in account tokens can have gaps:
  // a refused first call makes the next token end in "-2.SIGNATURE".
  const int n = ++calls_;
  if (req.subject_token_type() == "urn:tarvix:params:oauth:token-type:subject_identifier" &&
      req.actor_token_type() == "urn:ietf:params:oauth:token-type:access_token") {
    // Impersonation: the caller's own token acts for the service account.
    res.set_access_token(prefix_ + "IMP-" + req.subject_token() + "-for-" + req.actor_token() + ".SIG");
    res.set_token_type("Bearer");
    res.set_expires_in(lifetime_);
    return grpc::Status::OK;
  }
  std::string sub;
  // check has released mu_ by the time it returns; the lock below would otherwise deadlock, as
  // std::mutex is not recursive.
  if (Error err = check(request, sub)) {
    std::lock_guard lock(mu_);
    problems_.push_back(err.Message());
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "assertion refused");
  }
  res.set_access_token(prefix_ + "SA-" + sub + "-" + std::to_string(n) + ".SIGNATURE");
  res.set_token_type("Bearer");
  res.set_expires_in(lifetime_);
  return grpc::Status::OK;
}

Error FakeTokenService::check(const google::protobuf::Message& request, std::string& sub) {
  const auto& req = dynamic_cast<const pb::ExchangeTokenRequest&>(request);
  if (req.grant_type() != "urn:ietf:params:oauth:grant-type:token-exchange") return errors::New("grant type");
  if (req.subject_token_type() != "urn:ietf:params:oauth:token-type:jwt") return errors::New("subject type");
  auto jwt = DecodeJWT(req.subject_token());
  if (!jwt.ok()) return jwt.error();
  auto header = nlohmann::json::parse(jwt->headerJSON);
  auto claims = nlohmann::json::parse(jwt->claimsJSON);
  if (header.value("alg", "") != "RS256" || header.value("typ", "") != "JWT") return errors::New("header");
  // Copied out so that the signature check runs without the lock.
  std::string publicPEM;
  {
    std::lock_guard lock(mu_);
    auto it = keys_.find(header.value("kid", ""));
    if (it == keys_.end()) return errors::New("unknown kid");
    publicPEM = it->second;
  }
  if (!VerifyRS256(req.subject_token(), publicPEM)) return errors::New("signature");
  sub = claims.value("sub", "");
  if (sub.empty() || claims.value("iss", "") != sub) return errors::New("iss/sub");
  // A one-element array; the same audience as a plain string is refused.
  if (claims["aud"] != nlohmann::json::array({auth::TokenServiceAudience()})) return errors::New("aud");
  const int64_t iat = claims.value("iat", int64_t{0});
  // Exactly 60 seconds: iat 1000 needs exp 1060. A missing iat counts as 0, so exp 60 passes here
  // but fails the time window below.
  if (claims.value("exp", int64_t{0}) - iat != 60) return errors::New("exp");
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // With now at 10000, iat may run from 9700 to 10005, both ends included.
  if (iat > now + 5 || iat < now - 300) return errors::New("iat");
  return Error();
}

}  // namespace tarvix::credfake
