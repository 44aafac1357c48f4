/*
 * Builds the SDK object from a list of options and then serves tokens, addresses and connections
 * from it. New applies the options, takes endpoint, credentials and IDs from the configuration
 * reader if there is one, and assembles the call interceptors, the dialer and the chain of
 * resolvers from them. Resolve turns a service ID into an address, and Dial turns an address into
 * a connection. Close runs the registered close functions and then cancels the SDK's own context.
 */
#include "sdk/sdk.h"

#include <mutex>

#include "sdk/auth/authenticator.h"
#include "sdk/auth/interceptor.h"
#include "sdk/config/reader/reader.h"
#include "sdk/conn/grpc_conn.h"
#include "sdk/constants/constants.h"
#include "sdk/keepalive.h"
#include "sdk/pipeline/call_logging.h"
#include "sdk/pipeline/hold_secrets.h"
#include "sdk/pipeline/idempotency.h"
#include "sdk/pipeline/retriable.h"
#include "sdk/pipeline/timeout.h"
#include "base/secrets/secret_registry.h"
#include "sdk/serviceerror/convert.h"
#include "sdk/user_agent.h"

namespace tarvix::sdk {
namespace {

// Holds the defaults until options replace them. Options with a single value overwrite it, so the
// last one given wins; retry options, resolvers and dial options are collected in the order given.
struct settings {
  Clock::duration timeout = std::chrono::seconds(60);
  Clock::duration authTimeout = std::chrono::minutes(15);
  std::shared_ptr<config::ConfigInterface> reader;
  std::vector<pipeline::RetryOption> retryOptions;
  std::string userAgentPrefix;
  std::shared_ptr<sdklog::Handler> logHandler;
  std::vector<std::shared_ptr<const conn::Resolver>> resolvers;
  std::vector<conn::DialOption> dialOptions;
};

// Joins several lambdas into one callable, so that std::visit picks the one that matches the
// option's type. An option type without a matching lambda does not compile.
template <class... F>
struct overloaded : F... {
  using F::operator()...;
};
template <class... F>
overloaded(F...) -> overloaded<F...>;

// "zero <what> provided" and "negative <what> provided".
Error checkTimeout(Clock::duration d, std::string_view what) {
  if (d == Clock::duration::zero()) return errors::New("zero " + std::string(what) + " provided");
  if (d < Clock::duration::zero()) return errors::New("negative " + std::string(what) + " provided");
  return Error();
}

// Stops at the first option that fails. A timeout is stored before it is checked, so the settings
// must be dropped after an error, as New does.
Error applyOptions(const std::vector<Option>& opts, settings& s) {
  for (const auto& opt : opts) {
    Error err = std::visit(
        overloaded{
            [&](const optionTimeout& o) -> Error {
              s.timeout = o.timeout;
              return checkTimeout(o.timeout, "timeout");
            },
            [&](const optionAuthTimeout& o) -> Error {
              s.authTimeout = o.timeout;
              return checkTimeout(o.timeout, "auth timeout");
            },
            [&](const optionConfigReader& o) -> Error {
              s.reader = o.reader;
              return Error();
            },
            [&](const optionRetryOptions& o) -> Error {
              s.retryOptions.insert(s.retryOptions.end(), o.opts.begin(), o.opts.end());
              return Error();
            },
            [&](const optionUserAgentPrefix& o) -> Error {
              s.userAgentPrefix = o.prefix;
              return Error();
            },
            [&](const optionLogger& o) -> Error {
              s.logHandler = o.handler;
              return Error();
            },
            [&](const optionResolvers& o) -> Error {
              s.resolvers.insert(s.resolvers.end(), o.resolvers.begin(), o.resolvers.end());
              return Error();
            },
            [&](const optionDialOpts& o) -> Error {
              s.dialOptions.insert(s.dialOptions.end(), o.opts.begin(), o.opts.end());
              return Error();
            },
        },
        opt);
    if (err) return err;
  }
  return Error();
}

// Hands the finished SDK to the configuration reader's credentials, which
// may ask for it only once New has produced it.
struct sdkSlot {
  // The mutex guards the pointer, which is weak so that the function sharing this slot does not
  // keep the SDK alive.
  std::mutex mu;
  std::weak_ptr<SDK> sdk;
};

}  // namespace

std::string ensurePort(std::string_view endpoint) {
  // A colon is taken to mean that a port is given: "host:8443" stays as it is, while "host" gets a
  // colon and the default port.
  if (endpoint.find(':') != std::string_view::npos) return std::string(endpoint);
  return std::string(endpoint) + ":" + std::string(constants::kDefaultPort);
}

Result<std::shared_ptr<SDK>> SDK::New(const tarvix::Context& ctx, std::vector<Option> opts) {
  return New(ctx, std::move(opts), *env::ProcessEnv());
}

Result<std::shared_ptr<SDK>> SDK::New(const tarvix::Context& ctx, std::vector<Option> opts, const env::Env& env) {
  settings s;
  TARVIX_RETURN_IF_ERROR(applyOptions(opts, s));
  auto keepalive = keepaliveConfigFromEnv(env);
  if (!keepalive) return keepalive.error();

  std::shared_ptr<SDK> sdk(new SDK());
  sdk->logger_ = sdklog::Logger(s.logHandler);
  const sdklog::Logger& logger = sdk->logger_;
  const std::string ua = userAgent(s.userAgentPrefix);

  auto slot = std::make_shared<sdkSlot>();
  std::string endpoint;
  std::shared_ptr<auth::BearerTokener> credentials;
  if (s.reader) {
    logger.Debug("SDK is initialized with config reader");
    s.reader->SetOptions({
        config::WithDeferredClientFunc([slot]() -> Result<std::shared_ptr<iface::SDK>> {
          std::lock_guard lock(slot->mu);
          // Null until New fills the slot at its end, and again once the last owner has released
          // the SDK; both cases become an error.
          auto made = slot->sdk.lock();
          if (!made) return errors::New("SDK is not initialized");
          return std::shared_ptr<iface::SDK>(std::move(made));
        }),
        config::WithLogger(logger),
    });
    if (Error err = s.reader->LoadIfNeeded(ctx)) return errors::Wrap(err, "load config");
    endpoint = s.reader->Endpoint();
    if (!endpoint.empty()) {
      logger.Debug("using endpoint from config reader", {{"endpoint", endpoint}});
    } else {
      endpoint = std::string(constants::DefaultAPIEndpoint());
      logger.Warn("missing profile's endpoint, using default",
                  {{"endpoint", endpoint}, {"profile", s.reader->CurrentProfileName()}});
    }
    auto creds = s.reader->GetCredentials(ctx);
    if (!creds) return errors::Wrap(creds.error(), "get credentials");
    credentials = *creds;
    sdk->parentID_ = s.reader->ParentID();
    sdk->tenantID_ = s.reader->TenantID();
    // Takes the credentials just read and returns the ones to use instead, so it has to follow
    // GetCredentials.
    auto impersonated = s.reader->AddImpersonationIfSet(ctx, credentials);
    if (!impersonated) return errors::Wrap(impersonated.error(), "impersonate token");
    credentials = *impersonated;
  } else {
    endpoint = std::string(constants::DefaultAPIEndpoint());
  }
  // Stays null without a configuration reader; BearerToken then fails, and no authentication
  // interceptor is added below.
  sdk->tokener_ = credentials;
  sdk->endpoint_ = ensurePort(endpoint);

  std::vector<conn::DialOption> dialOpts;
  // Before anything else: a call that fails at any stage has still held
  // the secrets of its request.
  dialOpts.push_back(
      conn::WithChainUnaryInterceptor({pipeline::HoldSecretsInterceptor, pipeline::IdempotencyKeyInterceptor}));
  dialOpts.push_back(conn::WithTransportSecurity(conn::TransportSecurity::TLS));
  // A successful result may still hold no configuration, and then no keepalive option is passed.
  if (*keepalive) dialOpts.push_back(conn::WithKeepalive(**keepalive));
  // Interceptors among the caller's options run inside the two added first and outside the
  // timeouts, authentication and retries added below.
  dialOpts.insert(dialOpts.end(), s.dialOptions.begin(), s.dialOptions.end());
  dialOpts.push_back(conn::WithUserAgent(ua));
  // Wraps authentication as well as the call, so by default both together have 15 minutes.
  dialOpts.push_back(conn::WithChainUnaryInterceptor({pipeline::UnaryClientTimeoutInterceptor(s.authTimeout)}));
  if (credentials) {
    std::map<std::string, std::shared_ptr<auth::Authenticator>> selectors = {
        {std::string(auth::kDefaultSelector), std::make_shared<auth::AuthenticatorFromBearerTokener>(credentials)}};
    dialOpts.push_back(conn::WithChainUnaryInterceptor(
        {auth::UnaryClientInterceptor(logger, std::move(selectors), /*explicitSelection=*/false)}));
  }
  // Sits inside authentication, so time spent on getting a token does not count, and outside the
  // retries, so it bounds all attempts together. With the defaults, three attempts that each ran
  // their full 20 seconds would use up the 60.
  dialOpts.push_back(conn::WithChainUnaryInterceptor({pipeline::UnaryClientTimeoutInterceptor(s.timeout)}));
  std::vector<pipeline::RetryOption> retry = {
      pipeline::WithMax(3),
      pipeline::WithPerRetryTimeout(std::chrono::seconds(20)),
      pipeline::WithRetriable(pipeline::IsRetriableTarvixError),
  };
  retry.insert(retry.end(), s.retryOptions.begin(), s.retryOptions.end());
  dialOpts.push_back(conn::WithChainUnaryInterceptor({pipeline::UnaryClientRetryInterceptor(std::move(retry))}));
  // Inside the retries, so these run for each attempt. The error conversion is innermost, so
  // logging and the retry decision see its result.
  dialOpts.push_back(conn::WithChainUnaryInterceptor(
      {pipeline::CallLoggingInterceptor(logger), serviceerror::UnaryClientInterceptor}));

  sdk->dialer_ = conn::NewDialer(logger, std::move(dialOpts), conn::NewGRPCConn);
  sdk->closes_.push_back([dialer = sdk->dialer_] { return dialer->Close(); });

  // Derived from the background context and not from ctx, so the SDK outlives the context that New
  // was called with.
  std::tie(sdk->ctx_, sdk->cancel_) = tarvix::Context::Background().WithCancel();

  // The caller's resolvers are placed ahead of the convention resolver.
  std::vector<std::shared_ptr<const conn::Resolver>> chain = s.resolvers;
  chain.push_back(std::make_shared<conn::ConventionResolver>());
  std::shared_ptr<const conn::Resolver> resolver =
      conn::NewLoggingResolver(logger, std::make_shared<conn::ResolversChain>(conn::flattenResolvers(chain)));
  // Stands for the endpoint after ensurePort, so the replacement text includes a port.
  resolver = std::make_shared<conn::TemplateExpander>(
      std::map<std::string, std::string>{{"{domain}", sdk->endpoint_}}, std::move(resolver));
  // The cache is outermost, so an answer it already holds passes through neither the expansion nor
  // the logging.
  sdk->resolver_ = std::make_shared<conn::CachedResolver>(logger, std::move(resolver));

  {
    // Filled last, so that the reader's function cannot hand out an SDK that is still being built.
    std::lock_guard lock(slot->mu);
    slot->sdk = sdk;
  }
  return sdk;
}

Error SDK::Close() {
  // exchange returns the old value, so one call does the work even when several threads call at
  // once. The others return without an error and do not wait for it.
  if (isClosed_.exchange(true)) return Error();
  std::vector<Error> failures;
  // A failure does not stop the loop: the remaining functions still run, and the context is
  // cancelled in any case.
  for (const auto& close : closes_) failures.push_back(close());
  cancel_();
  return errors::Join(std::move(failures));
}

Result<auth::BearerToken> SDK::BearerToken(const tarvix::Context& ctx) {
  if (!tokener_) return errors::New("no credentials configured");
  auto token = tokener_->BearerToken(ctx);
  // The caller sends it without the call pipeline (in an HTTP header), and
  // a server may quote it back.
  if (token.ok()) secrets::HeldSecrets().Add(token->Token);
  return token;
}

Result<conn::Address> SDK::Resolve(const tarvix::Context& ctx, const conn::ServiceID& id) {
  return resolver_->Resolve(ctx, id);
}

// Expects an address that is already resolved, such as one from Resolve.
Result<std::shared_ptr<conn::ClientConn>> SDK::Dial(const tarvix::Context& ctx, const conn::Address& address) {
  return dialer_->Dial(ctx, address);
}

}  // namespace tarvix::sdk
