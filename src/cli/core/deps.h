// The per-invocation dependency bundle that every command finds in its
// context: built once by the default pre-run hook, read by run functions.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/io/io.h"
#include "base/log/logger.h"

namespace tarvix::cli {

struct Deps {
  // The structured logger of the invocation.
  std::shared_ptr<log::Logger> Logger;
  // The stream for sign-in messages (the command's error stream).
  std::shared_ptr<io::Writer> Writer;
};

// Fills what the base leaves unset. No partial bundle comes back with an
// error.
Result<std::shared_ptr<const Deps>> NewDepsWithBase(const Context& ctx, const Deps* base);

Context ContextWithDeps(const Context& ctx, std::shared_ptr<const Deps> deps);
// InternalError "no deps in context" when the context holds none.
Result<std::shared_ptr<const Deps>> GetDepsFromContext(const Context& ctx);

}  // namespace tarvix::cli
