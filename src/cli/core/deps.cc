#include "cli/core/deps.h"

#include <algorithm>
#include <limits>

#include "base/text/strings.h"
#include "cli/aiassistant/assistant_env.h"
#include "cli/config/config.h"
#include "cli/config/sdk_log_handler.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "cli/grpc/headers/headers.h"
#include "cli/grpc/overrides/overrides.h"
#include "cli/logs/logfile.h"
#include "cli/output/print/print.h"
#include "cli/useragent/useragent.h"
#include "cli/version/version.h"
#include "sdk/config/reader/reader.h"
#include "sdk/conn/grpc_log.h"
#include "sdk/pipeline/retry.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/iam/v1/profile_service.h"
#include "sdk/services/tarvix/iam/v1/services.h"
#include "tarvix/iam/v1/profile_service.pb.h"

namespace tarvix::cli {

namespace {

const ContextKey<std::shared_ptr<const Deps>> kDepsContextKey;
constexpr const char* kTokenEnv = "TARVIX_IAM_TOKEN";
constexpr int kMaxReceiveMessageBytes = 32 * 1024 * 1024;

Result<std::shared_ptr<sdk::SDK>> newSDK(const Context& ctx, const Deps& deps, const env::Env& env) {
  const GlobalFlagValues& flags = GlobalFlags();
  auto overrides = ResolverOverridesFromEnv(env);
  if (!overrides.ok()) return overrides.error();
  std::vector<std::shared_ptr<const conn::Resolver>> resolvers;
  std::vector<conn::DialOption> dialOptions;
  if (flags.Insecure) {
    dialOptions.push_back(conn::WithTransportSecurity(conn::TransportSecurity::Insecure));
  } else {
    dialOptions.push_back(conn::WithTransportSecurity(conn::TransportSecurity::TLS));
  }
  if (*overrides) {
    resolvers.push_back((*overrides)->resolver);
    if (!flags.Insecure) {
      dialOptions.insert(dialOptions.end(), (*overrides)->dialOptions.begin(), (*overrides)->dialOptions.end());
    }
  }
  // Every call carries the failover permission and leaves its response
  // headers and warnings in the invocation's container.
  dialOptions.push_back(conn::WithChainUnaryInterceptor({headers::RegionRoutingFailoverUnaryClientInterceptor(),
                                                         headers::IncomingHeadersUnaryClientInterceptor(*deps.Logger)}));
  dialOptions.push_back(conn::WithMaxCallRecvMsgSize(kMaxReceiveMessageBytes));
  auto [userAgent, uaErr] = UserAgent();
  if (errors::As<clierrors::BadInputError>(uaErr) != nullptr) return uaErr;
  if (uaErr) deps.Logger->Debug("build user agent", log::Err(uaErr));
  std::vector<pipeline::RetryOption> retry = {
      // --retries is any unsigned value; past what the pipeline counts it
      // means as many attempts as it can make, never the value cut short.
      pipeline::WithMax(static_cast<unsigned>(std::min<uint64_t>(flags.Retries, std::numeric_limits<unsigned>::max()))),
      pipeline::WithPerRetryTimeout(std::chrono::duration_cast<Clock::duration>(flags.PerRetryTimeout)),
  };
  // gRPC's own lines become the CLI's records (the log file, --debug) before
  // the first channel is made, instead of raw lines on the terminal.
  conn::RouteGRPCLogs(SDKLogger(*deps.Logger));
  auto made = sdk::SDK::New(ctx,
                            {
                                sdk::WithTimeout(std::chrono::duration_cast<Clock::duration>(flags.Timeout)),
                                sdk::WithAuthTimeout(std::chrono::duration_cast<Clock::duration>(flags.AuthTimeout)),
                                sdk::WithConfigReader(deps.SDKConfig),
                                sdk::WithRetryOptions(std::move(retry)),
                                sdk::WithUserAgentPrefix(userAgent),
                                sdk::WithLogHandler(NewSDKLogHandler(*deps.Logger)),
                                sdk::WithResolvers(std::move(resolvers)),
                                sdk::WithDialOptions(std::move(dialOptions)),
                            },
                            env);
  if (!made.ok()) return clierrors::NewInternalError(made.error());
  return *made;
}

}  // namespace

std::string ClientID(const env::Env& env) {
  std::string id(text::TrimSpace(env.Get("TARVIX_OIDC_CLIENT_ID")));
  return id.empty() ? "tarvix-cli" : id;
}

Result<std::shared_ptr<const Deps>> NewDepsWithBase(const Context& ctx, const Deps* base) {
  const env::Env& env = *env::ProcessEnv();
  const bool testMode = env.Get("TARVIX_CLI_TEST") == "1";
  auto deps = std::make_shared<Deps>();
  if (base != nullptr) *deps = *base;
  if (!deps->Logger) deps->Logger = std::make_shared<log::Logger>(CreateDefaultLogger());
  if (!deps->Writer) deps->Writer = io::Stderr();
  if (!deps->Config) {
    auto [cfg, err] = LoadConfig(ctx, false, *deps->Logger);
    if (err) return err;
    deps->Config = cfg;
  }
  if (!deps->SDKConfig) deps->SDKConfig = deps->Config->GetSDKConfig();
  // An assistant that only validates requests needs no SDK.
  if (aiassistant::ShouldSkipSDKInit() || deps->SDK) return std::shared_ptr<const Deps>(deps);

  std::vector<config::ReaderOption> opts = {config::WithClientID(ClientID(env)), config::WithWriter(deps->Writer)};
  if (GlobalFlags().NoBrowser) opts.push_back(config::WithoutBrowserOpen());
  deps->SDKConfig->SetOptions(opts);
  if (!env.Get(kTokenEnv).empty() && !testMode) {
    output::PrintWarn(*io::Stderr(), ColorEnabled(), std::string("token from ") + kTokenEnv + " env is used");
  }

  auto version = Version(true);
  std::string versionText = "unknown";
  if (version.ok()) {
    versionText = *version;
  } else {
    deps->Logger->Debug("get cli version error", log::Err(version.error()));
  }
  deps->Logger->Debug("cli version", log::String("version", versionText));

  auto sdk = newSDK(ctx, *deps, env);
  if (!sdk.ok()) return sdk.error();
  deps->SDK = *sdk;
  return std::shared_ptr<const Deps>(deps);
}

Result<auth::BearerToken> Deps::BearerToken(const Context& ctx) const {
  if (!SDK) return clierrors::NewInternalError(errors::New("SDK is not initialized"));
  auto profile = services::iam::v1::Services(SDK).Profile();
  auto checked = profile->Get(ctx, iam::v1::GetProfileRequest());
  if (!checked.ok()) return clierrors::NewExtraCallError(checked.error());
  return SDK->BearerToken(ctx);
}

Context ContextWithDeps(const Context& ctx, std::shared_ptr<const Deps> deps) {
  return ctx.WithValue(kDepsContextKey, std::move(deps));
}

Result<std::shared_ptr<const Deps>> GetDepsFromContext(const Context& ctx) {
  const auto* deps = ctx.Value(kDepsContextKey);
  if (deps == nullptr || !*deps) return clierrors::NewInternalError(errors::New("no deps in context"));
  return *deps;
}

}  // namespace tarvix::cli
