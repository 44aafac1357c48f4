/*
 * Wraps each setting in a struct of its own, which becomes one alternative of the Option variant.
 * The distinct types matter because both timeouts hold the same duration type and could not
 * otherwise be told apart.
 */
#include "sdk/options.h"

namespace tarvix::sdk {

Option WithTimeout(Clock::duration timeout) { return optionTimeout{timeout}; }
Option WithAuthTimeout(Clock::duration timeout) { return optionAuthTimeout{timeout}; }
// Nothing is checked here, so a null reader is stored as given.
Option WithConfigReader(std::shared_ptr<config::ConfigInterface> reader) {
  return optionConfigReader{std::move(reader)};
}
Option WithRetryOptions(std::vector<pipeline::RetryOption> opts) { return optionRetryOptions{std::move(opts)}; }
Option WithUserAgentPrefix(std::string prefix) { return optionUserAgentPrefix{std::move(prefix)}; }
Option WithLogHandler(std::shared_ptr<sdklog::Handler> handler) { return optionLogger{std::move(handler)}; }
Option WithResolvers(std::vector<std::shared_ptr<const conn::Resolver>> resolvers) {
  return optionResolvers{std::move(resolvers)};
}
Option WithDialOptions(std::vector<conn::DialOption> opts) { return optionDialOpts{std::move(opts)}; }

}  // namespace tarvix::sdk
