// The commands that show AI workloads: `ai get`, `ai job get`, `ai endpoint
// get`, and the listings `ai list`, `ai job list`, `ai endpoint list`.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "base/io/io.h"
#include "cli/command/command.h"
#include "cli/custom/ai/workbay_view.h"
#include "cli/errors/kinds.h"
#include "tarvix/ai/v1/endpoint.pb.h"
#include "tarvix/ai/v1/job.pb.h"
#include "tarvix/ai/v1/workbay.pb.h"

namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli

namespace tarvix::ai {

// Every item of a listing from the request's page on, through the client's
// walk; a failure (also a page token the service hands out twice, or more
// pages than a walk takes) ends it as an auxiliary call's error.
template <class Item, class Client, class Request>
Result<std::vector<Item>> walkAll(const Context& ctx, Client& client, const Request& request) {
  std::vector<Item> items;
  Error failed;
  client.Filter(ctx, request)([&](Result<Item> item) {
    if (!item.ok()) {
      failed = item.error();
      return false;
    }
    items.push_back(std::move(*item));
    return true;
  });
  if (failed) return clierrors::NewExtraCallError(failed);
  return items;
}

// The Deps of the command and the ID from its positional arguments and its
// --id flag (one of them, or both when equal), sent as it is, also empty; an
// input document among the arguments is refused.
Result<std::pair<std::shared_ptr<const cli::Deps>, std::string>> resolveID(command::Command& cmd,
                                                                           const command::Args& args);

// Reads one job (endpoint) and prints it: in the --format given on the
// command line, else the view followed by the useful commands.
Error runGetJob(command::Command& cmd, const cli::Deps& deps, const std::string& id);
Error runGetEndpoint(command::Command& cmd, const cli::Deps& deps, const std::string& id);

// `ai get` (the kind from the ID's type), `ai job get`, `ai endpoint get`.
command::CommandPtr GetCmd();
command::CommandPtr JobGetCmd();
command::CommandPtr EndpointGetCmd();

// The rows of a listing, endpoints first, then jobs, then Workbays.
struct Rows {
  std::vector<v1::Endpoint> endpoints;
  std::vector<v1::Job> jobs;
  std::vector<v1::Workbay> workbays;
};

// The aligned table of the rows (state coloured as the command's output
// allows; server text cleaned for `out`).
std::string listTable(command::Command& cmd, io::Writer& out, const Rows& rows);

// What a listing shows: all kinds at once (a few of each), jobs, endpoints.
enum class ListMode { kAll = 0, kJobs = 1, kEndpoints = 2 };
Error runList(command::Command& cmd, const listImpl& list, ListMode mode);

command::CommandPtr ListCmd();
command::CommandPtr JobListCmd();
command::CommandPtr EndpointListCmd();

}  // namespace tarvix::ai
