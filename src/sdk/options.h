// Options of New. Each option is a value of its own kind; a single-valued
// option given twice takes the later value, list-valued ones accumulate.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/context/context.h"
#include "sdk/conn/dial_option.h"
#include "sdk/conn/resolver.h"
#include "sdk/logging/logger.h"
#include "sdk/pipeline/retry.h"

namespace tarvix::config {
class ConfigInterface;
}  // namespace tarvix::config

namespace tarvix::sdk {

struct optionTimeout {
  Clock::duration timeout;
};
struct optionAuthTimeout {
  Clock::duration timeout;
};
struct optionConfigReader {
  std::shared_ptr<config::ConfigInterface> reader;
};
struct optionRetryOptions {
  std::vector<pipeline::RetryOption> opts;
};
struct optionUserAgentPrefix {
  std::string prefix;
};
struct optionLogger {
  std::shared_ptr<sdklog::Handler> handler;
};
struct optionResolvers {
  std::vector<std::shared_ptr<const conn::Resolver>> resolvers;
};
struct optionDialOpts {
  std::vector<conn::DialOption> opts;
};

using Option = std::variant<optionTimeout, optionAuthTimeout, optionConfigReader, optionRetryOptions,
                            optionUserAgentPrefix, optionLogger, optionResolvers, optionDialOpts>;

// Limit of every unary call, all attempts together (default 60 s).
Option WithTimeout(Clock::duration timeout);
// Limit of authentication and the call together (default 15 min).
Option WithAuthTimeout(Clock::duration timeout);
// Where the endpoint, credentials, parent and tenant IDs come from.
Option WithConfigReader(std::shared_ptr<config::ConfigInterface> reader);
// Applied after the SDK's own retry settings, so they override them.
Option WithRetryOptions(std::vector<pipeline::RetryOption> opts);
// Put before the SDK's own user-agent text.
Option WithUserAgentPrefix(std::string prefix);
Option WithLogHandler(std::shared_ptr<sdklog::Handler> handler);
// Asked in order before the convention resolver.
Option WithResolvers(std::vector<std::shared_ptr<const conn::Resolver>> resolvers);
// Added to every connection after the SDK's transport and keepalive options
// and before its user agent and interceptors.
Option WithDialOptions(std::vector<conn::DialOption> opts);

}  // namespace tarvix::sdk
