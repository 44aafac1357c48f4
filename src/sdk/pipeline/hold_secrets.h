// The first stage of every call: the secrets a request carries (the values
// of its fields marked `sensitive` or `credentials`, at any depth) are held
// by the secrets registry before it is sent, so that a server, a warning or
// an operation's error that echoes one shows "**HIDDEN**" on standard error
// and in the log file, whichever command built the request. The secrets of
// the reply are held the same way when it arrives, before anything that
// came with it is written.
#pragma once

#include "sdk/pipeline/call.h"

namespace tarvix::pipeline {

Error HoldSecretsInterceptor(const Context& ctx, const std::string& method, const Message& request, Message& reply,
                             const CallOptions& opts, const UnaryInvoker& next);

}  // namespace tarvix::pipeline
