// The authentication stage of the call pipeline: chooses the call's
// authenticator, adds its credentials, and on an authentication failure lets
// it renew them and tries the call once more.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "sdk/auth/authenticator.h"
#include "sdk/logging/logger.h"
#include "sdk/pipeline/call.h"

namespace tarvix::auth {

// The selector under which the SDK registers its own authenticator.
inline constexpr std::string_view kDefaultSelector = "default";

// Call options: no authentication for this call, or the authenticator named.
pipeline::CallOptions Disable(pipeline::CallOptions opts = {});
pipeline::CallOptions Selector(std::string name, pipeline::CallOptions opts = {});

// With explicitSelection, every call must name its authenticator; otherwise
// a call without a selector uses the only one there is. The stage's own
// failures come back as an auth::Error, after service-error conversion with
// the call's response header metadata.
pipeline::UnaryInterceptor UnaryClientInterceptor(sdklog::Logger logger,
                                                  std::map<std::string, std::shared_ptr<Authenticator>> selectors,
                                                  bool explicitSelection);

}  // namespace tarvix::auth
