// The fake cloud as end-to-end tests of the binary use it: plaintext on
// loopback, the IAM profile call that checks a token answered for a service
// account, and the variable that sends a run's every service to it.
#pragma once

#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "testing/fakecloud/fakecloud.h"

namespace tarvix::fakecloud {

Result<std::unique_ptr<FakeCloud>> StartForCLI();

// The ZORP_OVERRIDE_RESOLVERS value for runs against cloud.
std::string ResolverOverride(const FakeCloud& cloud);

}  // namespace tarvix::fakecloud
