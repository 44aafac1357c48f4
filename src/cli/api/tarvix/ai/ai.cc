#include "cli/api/tarvix/ai/ai.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/ai/v1/tables.h"

namespace tarvix::api::ai {

void Register(command::Command& area) {
  // The hardware offers get a group of their own, written by hand.
  engine::AttachVersion(area, {"ai", "v1", {v1::WorkbayService(), v1::EndpointService(), v1::JobService()}});
}

}  // namespace tarvix::api::ai
