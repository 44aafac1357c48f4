#include "sdk/auth/interceptor.h"

#include <fmt/format.h>

#include "base/text/quote.h"
#include "base/text/strings.h"
#include "sdk/auth/errors/errors.h"
#include "sdk/serviceerror/convert.h"
#include "sdk/status/status.h"

namespace tarvix::auth {
namespace {

using Authenticators = std::map<std::string, std::shared_ptr<Authenticator>>;

// The authenticator of the call; null with no error when authentication is
// off for it.
Result<std::shared_ptr<Authenticator>> selectAuthenticator(const Authenticators& selectors, bool explicitSelection,
                                                           const pipeline::CallOptions& opts,
                                                           const sdklog::Logger& logger, const std::string& method) {
  if (opts.authDisabled) {
    logger.Debug("authenticator disabled", {{"method", method}});
    return std::shared_ptr<Authenticator>();
  }
  std::string name;
  if (opts.authSelectors.size() > 1) {
    return errors::New(fmt::format("ambiguous selectors {} and {}", opts.authSelectors[0], opts.authSelectors[1]));
  }
  if (opts.authSelectors.size() == 1) {
    name = opts.authSelectors.front();
    if (!selectors.contains(name)) {
      std::vector<std::string> known;
      for (const auto& [k, _] : selectors) known.push_back(k);
      return errors::New(
          fmt::format("unknown authenticator {}, known names are [{}]", text::Quote(name), text::Join(known, ", ")));
    }
  } else {
    if (explicitSelection || selectors.size() != 1) return errors::New("missing auth selector call option");
    name = selectors.begin()->first;
  }
  logger.Debug("authenticator selected", {{"method", method}, {"name", name}});
  return selectors.at(name);
}

bool isUnauthenticated(const tarvix::Error& err) {
  auto code = status::CodeFromError(err);
  return code && *code == status::Code::Unauthenticated;
}

}  // namespace

pipeline::CallOptions Disable(pipeline::CallOptions opts) {
  opts.authDisabled = true;
  return opts;
}

pipeline::CallOptions Selector(std::string name, pipeline::CallOptions opts) {
  opts.authSelectors.push_back(std::move(name));
  return opts;
}

pipeline::UnaryInterceptor UnaryClientInterceptor(sdklog::Logger logger, Authenticators selectors,
                                                  bool explicitSelection) {
  return [logger, selectors = std::move(selectors), explicitSelection](
             const Context& ctx, const std::string& method, const pipeline::Message& request,
             pipeline::Message& reply, const pipeline::CallOptions& opts,
             const pipeline::UnaryInvoker& next) -> tarvix::Error {
    metadata::MD header;
    const pipeline::CallOptions callOpts = pipeline::WithHeaderCapture(opts, &header);
    auto own = [&header](const tarvix::Error& err) { return NewError(serviceerror::FromRPCError(err, header)); };

    auto selected = selectAuthenticator(selectors, explicitSelection, opts, logger, method);
    if (!selected) return own(selected.error());
    const std::shared_ptr<Authenticator>& authenticator = *selected;
    if (!authenticator) return next(ctx, method, request, reply, opts);

    auto authed = authenticator->Auth(ctx);
    if (!authed) return own(errors::Wrap(authed.error(), "get auth data on the client"));
    tarvix::Error err = next(*authed, method, request, reply, callOpts);
    if (!err || !isUnauthenticated(err)) return err;

    tarvix::Error handled = authenticator->HandleError(*authed, err);
    if (handled == err) return err;
    if (handled) return own(errors::Wrap(handled, "handle error"));
    authed = authenticator->Auth(ctx);
    if (!authed) return own(errors::Wrap(authed.error(), "get auth data on the client (second attempt)"));
    logger.Info("retry grpc call with new credentials", {sdklog::ErrorAttr("previous_error", err), {"method", method}});
    return next(*authed, method, request, reply, callOpts);
  };
}

}  // namespace tarvix::auth
