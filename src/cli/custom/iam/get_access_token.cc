#include "cli/custom/iam/get_access_token.h"

#include "cli/core/deps.h"
#include "cli/output/printer/printer.h"

namespace tarvix::cli {

Error RunGetAccessToken(const Context& ctx, const GetAccessTokenOptions& opts, command::Command& cmd) {
  auto token = opts.bearerToken(ctx);
  if (!token.ok()) return token.error();
  return output::Println(cmd, token->Token);
}

command::CommandPtr NewGetAccessTokenCommand() {
  auto cmd = command::Command::New();
  cmd->use = "get-access-token";
  cmd->shortDesc = "Get access token for the current profile";
  cmd->args = command::NoArgs();
  cmd->runE = [](command::Command& self, const command::Args&) -> Error {
    auto deps = GetDepsFromContext(self.GetContext());
    if (!deps.ok()) return deps.error();
    GetAccessTokenOptions opts;
    opts.bearerToken = [d = *deps](const Context& ctx) { return d->BearerToken(ctx); };
    return RunGetAccessToken(self.GetContext(), opts, self);
  };
  return cmd;
}

}  // namespace tarvix::cli
