// The check that the kubectl on the search path is new enough for the exec
// plugin that get-credentials writes.
#pragma once

#include <string>
#include <utility>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::mk8s {

// The major and minor number of kubectl's client version: gitVersion
// ("v1.32.4-dispatcher"), or "v<major>.<minor>.0" when it is empty (one
// trailing "+" of minor dropped), parsed as a strict semantic version with an
// optional leading "v".
Result<std::pair<uint64_t, uint64_t>> ParseKubectlClientVersion(const std::string& major, const std::string& minor,
                                                                const std::string& gitVersion);

// Runs `kubectl version --client=true -o=json` from the search path (its
// standard error passes through) and writes a warning without a line end to
// warnings when it is older than 1.11. Fails when kubectl cannot be found or
// started, exits non-zero, or answers something unreadable.
Error CheckKubectlVersion(const Context& ctx, io::Writer& warnings);

}  // namespace tarvix::mk8s
