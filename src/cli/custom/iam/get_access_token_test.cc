#include "cli/custom/iam/get_access_token.h"

#include <gtest/gtest.h>

namespace tarvix::cli {
namespace {

TEST(GetAccessToken, PrintsTheTokenAlone) {
  struct Case {
    const char* name;
    Result<auth::BearerToken> token;
    std::string wantOut;
    std::string wantErr;
  };
  const Case cases[] = {
      {"token", auth::BearerToken{"tv1abc.sig", std::chrono::system_clock::now()}, "tv1abc.sig\n", ""},
      {"failure", errors::New("get auth data on the client: boom"), "", "get auth data on the client: boom"},
  };
  for (const Case& c : cases) {
    auto cmd = NewGetAccessTokenCommand();
    auto out = std::make_shared<io::StringWriter>();
    cmd->SetOut(out);
    GetAccessTokenOptions opts;
    opts.bearerToken = [&](const Context&) { return c.token; };
    Error err = RunGetAccessToken(Context::Background(), opts, *cmd);
    EXPECT_EQ(out->str(), c.wantOut) << c.name;
    EXPECT_EQ(err.Message(), c.wantErr) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::cli
