// The function that finds the project of a managed resource through the
// Get method of its service.
#pragma once

#include <memory>
#include <string>

#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/msp/common/logs.h"
#include "sdk/iface/iface.h"
#include "sdk/sdk.h"

namespace tarvix::msp::common {

// A ParentGetter over a service: newService(SDK) makes its client and
// get(client, ctx, request) calls its Get with a fresh Request whose "id" is
// the resource ID. The answer's metadata.parent_id is the parent ("" without
// metadata); a failed call is an extra-call error around it.
template <class Request, class NewService, class Get>
ParentGetter MSPParentGetter(NewService newService, Get get) {
  return [newService, get](const Context& ctx, const ResourceID& id) -> Result<std::string> {
    auto deps = cli::GetDepsFromContext(ctx);
    if (!deps.ok()) return deps.error();
    std::shared_ptr<iface::SDK> sdk = (*deps)->SDK;
    auto client = newService(sdk);
    Request request;
    request.set_id(id.Text);
    auto response = get(*client, ctx, request);
    if (!response.ok()) return clierrors::NewExtraCallError(response.error());
    return response->metadata().parent_id();
  };
}

}  // namespace tarvix::msp::common
