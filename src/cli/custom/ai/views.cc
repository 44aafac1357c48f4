/*
 * Reads jobs, endpoints and Workbays and prints them, either one by ID or as lists. The get
 * commands resolve dependencies and ID first, then run a step that fetches the resource and prints
 * it. The list commands share runList, where the mode decides which services are called and how
 * paging works. Their flags write into a listImpl that the command's closures own together, and
 * runList reads it once the flags are parsed. Tables are built as one string and written in a
 * single call, so a failed request leaves no partial table.
 */
#include "cli/custom/ai/views.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include <chrono>
#include <limits>
#include <vector>

#include "base/tabwriter/tabwriter.h"
#include "base/term/terminal.h"
#include "base/text/quote.h"
#include "base/text/shell_quote.h"
#include "cli/core/deps.h"
#include "cli/custom/ai/create.h"
#include "cli/custom/ai/display.h"
#include "cli/custom/ai/patterns.h"
#include "cli/custom/ai/shell_words.h"
#include "cli/errors/kinds.h"
#include "cli/flags/value_spec.h"
#include "cli/input/positional_args.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "cli/output/printer/terminal.h"
#include "cli/usage/input_schema.h"
#include "sdk/sdk.h"
#include "sdk/services/tarvix/ai/v1/endpoint_service.h"
#include "sdk/services/tarvix/ai/v1/job_service.h"
#include "sdk/services/tarvix/ai/v1/services.h"
#include "tarvix/ai/v1/endpoint.pb.h"
#include "tarvix/ai/v1/endpoint_service.pb.h"
#include "tarvix/ai/v1/job.pb.h"
#include "tarvix/ai/v1/job_service.pb.h"
#include "tarvix/ai/v1/workbay.pb.h"

namespace tarvix::ai {

using command::Command;

namespace {

// The largest page size `ai list` takes: one more item than asked for is
// requested to learn whether more exist.
constexpr int64_t kMaxSummaryPageSize = std::numeric_limits<int64_t>::max() - 1;


// Reads one resource and prints it: structured when --format was given,
// else the view and the useful commands (kind "job" or "endpoint").
template <class Resource, class Fetch, class Print>
Error runGet(Command& cmd, const std::string& id, const char* kind, Fetch fetch, Print print) {
  // The fetch is a callable so that this template needs no knowledge of the service. It runs once,
  // before any output, so a failed read prints nothing here.
  Result<Resource> got = fetch();
  if (!got.ok()) return clierrors::NewExtraCallError(got.error());
  // Returns before the useful commands are printed, which keeps the structured output free of
  // extra text.
  if (formatGiven(cmd)) return printFormatted(cmd, *got);
  print(cmd, *got, Clock::now());
  // The parent comes from the resource that was read, not from the profile, so the printed
  // commands fit a resource that lives under another parent.
  printUsefulCommands(*cmd.OutOrStdout(), kind, id, got->metadata().parent_id(), false);
  return Error();
}

// Builds a get command around `step`, which runs only after resolveID has succeeded.
command::CommandPtr newGetCmd(const std::string& shortDesc, const std::string& idUsage,
                              std::function<Error(Command&, const cli::Deps&, const std::string&)> step) {
  auto cmd = Command::New();
  cmd->use = "get [id]";
  cmd->shortDesc = shortDesc;
  // This bound only limits the count. Which argument is the ID is settled later by resolveID.
  cmd->args = command::MaximumNArgs(2);
  auto id = std::make_shared<std::string>();
  // The flag writes through a raw pointer into the shared string, so the string must live as long
  // as the flag set can be read.
  cmd->SetLazyInit([id, idUsage](Command& self) { self.Flags().StringVar(id.get(), "id", "", "", idUsage); });
  // The run keeps the flag's value alive: the lazy part is dropped once run.
  cmd->runE = [id, step](Command& self, const command::Args& args) -> Error {
    auto resolved = resolveID(self, args);
    if (!resolved.ok()) return resolved.error();
    return step(self, *resolved->first, resolved->second);
  };
  return cmd;
}

// Uses reflection so that one function serves the status messages of all three kinds. The message
// must have a singular enum field called `state`. A number without a name in the compiled enum,
// such as 42 from a newer service, is returned as "42".
std::string enumName(const google::protobuf::Message& status) {
  const auto* field = status.GetDescriptor()->FindFieldByName("state");
  const int value = status.GetReflection()->GetEnumValue(status, field);
  const auto* v = field->enum_type()->FindValueByNumber(value);
  return v != nullptr ? v->name() : std::to_string(value);
}

// Fills the fields that the job and endpoint requests share. A page token is not set here; the
// caller adds it where paging needs one.
template <class Request>
Request listRequest(const listImpl& list, const std::string& parent, int64_t pageSize) {
  Request r;
  r.set_parent_id(parent);
  r.set_filter(list.Filter);
  r.set_page_size(pageSize);
  return r;
}

// The first items of one page of at most limit+1, and whether more came.
template <class Item, class Page>
std::pair<std::vector<Item>, bool> firstItems(const Page& page, int64_t limit) {
  // With limit 3 the request asked for 4 items. If 4 came, the last is cut and the flag is true;
  // if 3 or fewer came, all are kept and the flag is false. The limit must not be negative, or the
  // cast below would turn it into a huge size; runList checks this before it calls.
  std::vector<Item> items(page.items().begin(), page.items().end());
  if (static_cast<int64_t>(items.size()) <= limit) return {std::move(items), false};
  items.resize(static_cast<size_t>(limit));
  return {std::move(items), true};
}


// An explicit --parent-id wins over the SDK's parent. Without an SDK the result is empty, which
// runList turns into an argument error.
std::string parentOf(const listImpl& list, const cli::Deps& deps) {
  if (!list.ParentID.empty() || deps.SDK == nullptr) return list.ParentID;
  return deps.SDK->ParentID();
}

// The command that lists the rest of one kind.
std::string remainingCommand(const listImpl& list, const std::string& kind, const std::string& parent) {
  // No page token is carried over, so the suggested command starts from the beginning and repeats
  // the rows already shown. The filter is quoted because its syntax has spaces and double quotes,
  // and it must reach the command as one shell word.
  std::string line = fmt::format("{} ai {} list --parent-id {}", invocationName(), kind, parent);
  if (!list.Filter.empty()) line += " --filter " + text::ShellQuote(list.Filter);
  return line;
}

// The flags are bound to fields of `list`, so it must outlive the flag set.
void addListFlags(command::FlagSet& fs, listImpl& list) {
  fs.StringVar(&list.ParentID, "parent-id", "", "", "Parent ID (if not specified, it will be taken from the CLI profile)");
  fs.StringVar(&list.Filter, "filter", "", "",
               "Filter results by exact, case-sensitive metadata.name equality. For example: metadata.name = "
               "\"training\". The name is a JSON string. Escape double quotes and backslashes with a backslash. "
               "Results can contain duplicate names.");
}

// `more` adds the flags that only one of the list commands has. It is called without a check, so
// it must hold a callable even when there is nothing to add.
command::CommandPtr newListCmd(const std::string& shortDesc, ListMode mode,
                               std::function<void(command::FlagSet&, listImpl&)> more) {
  auto cmd = Command::New();
  cmd->use = "list";
  cmd->shortDesc = shortDesc;
  cmd->args = command::NoArgs();
  // Owned by both closures: the lazy part lets the flags write into it, and the run reads it after
  // the lazy part is gone.
  auto list = std::make_shared<listImpl>();
  cmd->SetLazyInit([list, more](Command& self) {
    addListFlags(self.Flags(), *list);
    more(self.Flags(), *list);
  });
  cmd->runE = [list, mode](Command& self, const command::Args&) -> Error { return runList(self, *list, mode); };
  return cmd;
}

}  // namespace

// The table of the rows. The state is coloured, so it is padded here by the
// width of its name and shares the last cell with the creation time: the
// colour's escape sequences would otherwise count in the column's width.
std::string listTable(command::Command& cmd, io::Writer& out, const Rows& rows) {
  auto state = stateFormatter(cmd);
  auto clean = [](std::string_view s) { return term::ShownText(s); };
  // Taken once, so the creation times of all rows are measured against the same moment.
  const auto now = Clock::now();
  struct Row {
    std::string cells, state, created;
  };
  std::vector<Row> lines;
  // Starting from the header's own 5 letters keeps `stateWidth - 5` below from wrapping around,
  // even when there are no rows.
  size_t stateWidth = std::string_view("State").size();
  // Generic because the three resource types share the same accessor names. The state is not
  // cleaned like the other cells: it comes from the compiled enum or is a plain number.
  auto add = [&](const char* type, const auto& r) {
    const auto& md = r.metadata();
    Row row{fmt::format("{}\t{}\t{}\t{}\t{}\t", type, clean(md.id()), clean(md.name()), clean(r.spec().platform()),
                        clean(r.spec().preset())),
            enumName(r.status()), formatCreatedAt(md.has_created_at() ? &md.created_at() : nullptr, now)};
    stateWidth = std::max(stateWidth, row.state.size());
    lines.push_back(std::move(row));
  };
  // Rows are grouped by kind, and within a kind they stay in the order received.
  for (const auto& e : rows.endpoints) add("endpoint", e);
  for (const auto& j : rows.jobs) add("job", j);
  for (const auto& w : rows.workbays) add("workbay", w);

  // If the longest state has 7 letters, the header gets 7 - 5 + 2 = 4 blanks after "State" and
  // that state gets 2, so "Created" and the times both start 9 characters in.
  const size_t pad = 2;
  std::string table =
      "Type\tID\tName\tPlatform\tResources\t" + std::string("State") + std::string(stateWidth - 5 + pad, ' ') + "Created\n";
  for (const auto& row : lines) {
    // The padding is counted from the plain name, while the text added is the formatted one.
    table += row.cells + state(row.state) + std::string(stateWidth - row.state.size() + pad, ' ') + row.created + "\n";
  }
  return tabwriter::Align(table);
}

// Hands back the shared pointer along with the ID, so the dependencies stay alive while the
// caller's step uses them by reference.
Result<std::pair<std::shared_ptr<const cli::Deps>, std::string>> resolveID(Command& cmd, const command::Args& args) {
  auto deps = cli::GetDepsFromContext(cmd.GetContext());
  if (!deps.ok()) return deps.error();
  // A document among the arguments is not read: these reads take only the ID.
  auto id = input::ResolveResourceID(cmd, args, input::DocumentArg::kIgnored);
  if (!id.ok()) return id.error();
  return std::make_pair(*deps, *id);
}

// The closure captures by reference. That holds because runGet calls it before returning and does
// not keep it.
Error runGetJob(Command& cmd, const cli::Deps& deps, const std::string& id) {
  return runGet<v1::Job>(
      cmd, id, "job",
      [&] {
        v1::GetJobRequest request;
        request.set_id(id);
        return services::ai::v1::Services(deps.SDK).Job()->Get(cmd.GetContext(), request);
      },
      printJob);
}

Error runGetEndpoint(Command& cmd, const cli::Deps& deps, const std::string& id) {
  return runGet<v1::Endpoint>(
      cmd, id, "endpoint",
      [&] {
        v1::GetEndpointRequest request;
        request.set_id(id);
        return services::ai::v1::Services(deps.SDK).Endpoint()->Get(cmd.GetContext(), request);
      },
      printEndpoint);
}

// Chooses the service from the type part of the ID, so an ID of another type is refused before any
// request is sent.
command::CommandPtr GetCmd() {
  return newGetCmd("Returns the specified job, endpoint, or Workbay.", "Job, Endpoint, or Workbay ID.",
                   [](Command& cmd, const cli::Deps& deps, const std::string& id) -> Error {
                     auto parts = parseTvid(id);
                     if (!parts.ok()) return parts.error();
                     if (parts->Type == "aijob") return runGetJob(cmd, deps, id);
                     if (parts->Type == "aiendpoint") return runGetEndpoint(cmd, deps, id);
                     if (parts->Type == "workbay") return runGetWorkbay(cmd, deps, id);
                     return clierrors::InvalidArgument(fmt::format(
                         "unsupported resource type {}, expected aijob, aiendpoint, or workbay", text::Quote(parts->Type)));
                   });
}

// No type check happens on this path: the resolved ID goes to the job service as given.
command::CommandPtr JobGetCmd() { return newGetCmd("Returns the specified job.", "Job ID.", runGetJob); }

command::CommandPtr EndpointGetCmd() {
  return newGetCmd("Returns the specified endpoint.", "Endpoint ID.", runGetEndpoint);
}

Error runList(Command& cmd, const listImpl& list, ListMode mode) {
  auto deps = cli::GetDepsFromContext(cmd.GetContext());
  if (!deps.ok()) return deps.error();
  const std::string parent = parentOf(list, **deps);
  // Stops here so that no list request is sent with an empty parent.
  if (parent.empty()) return clierrors::InvalidArgument("default parent id is not specified in the profile, use --parent-id flag");
  const Context& ctx = cmd.GetContext();
  services::ai::v1::Services clients((*deps)->SDK);

  Rows rows;
  std::string nextPageToken;
  bool moreJobs = false, moreEndpoints = false, moreWorkbays = false;
  switch (mode) {
    case ListMode::kJobs: {
      // Zero is accepted because it is the flag's default and stands for the service's own page
      // size.
      if (list.PageSize < 0) return clierrors::InvalidArgument("--page-size must not be negative");
      const bool structured = formatGiven(cmd);
      // An explicit --all decides in both directions. Without it, the full walk is the default
      // only for a plain table: `job list` walks all pages, while adding --format, --page-size or
      // --page-token returns a single page.
      const bool all = cmd.Flags().Changed("all")
                           ? list.All
                           : !structured && !cmd.Flags().Changed("page-size") && !cmd.Flags().Changed("page-token");
      // A full walk drops the user's page size and lets the service choose.
      auto request = listRequest<v1::ListJobsRequest>(list, parent, all ? 0 : list.PageSize);
      // Also set for a full walk, which then starts at the requested page rather than the first.
      request.set_page_token(list.PageToken);
      v1::ListJobsResponse response;
      if (all) {
        auto items = walkAll<v1::Job>(ctx, *clients.Job(), request);
        if (!items.ok()) return items.error();
        // Collecting into a response lets both paths share the printing below. The next page token
        // stays empty here, so no token line follows a full walk.
        for (auto& j : *items) *response.add_items() = std::move(j);
      } else {
        auto page = clients.Job()->List(ctx, request);
        if (!page.ok()) return clierrors::NewExtraCallError(page.error());
        response = std::move(*page);
      }
      if (structured) return printFormatted(cmd, response);
      rows.jobs.assign(response.items().begin(), response.items().end());
      nextPageToken = response.next_page_token();
      break;
    }
    case ListMode::kEndpoints: {
      auto request = listRequest<v1::ListEndpointsRequest>(list, parent, list.PageSize);
      // Structured output is one page exactly as the service returned it, while the table below
      // walks every page.
      if (formatGiven(cmd)) {
        auto page = clients.Endpoint()->List(ctx, request);
        if (!page.ok()) return clierrors::NewExtraCallError(page.error());
        return printFormatted(cmd, *page);
      }
      auto items = walkAll<v1::Endpoint>(ctx, *clients.Endpoint(), request);
      if (!items.ok()) return items.error();
      rows.endpoints = std::move(*items);
      break;
    }
    case ListMode::kAll: {
      // The upper bound is one below the int64 maximum because the requests ask for PageSize + 1,
      // which would otherwise overflow.
      if (list.PageSize < 1 || list.PageSize > kMaxSummaryPageSize) {
        return clierrors::InvalidArgument(fmt::format("--page-size must be between {} and {}", 1, kMaxSummaryPageSize));
      }
      // The extra item is never shown; it only tells whether more exist. The default of 3
      // therefore requests 4.
      auto endpointRequest = listRequest<v1::ListEndpointsRequest>(list, parent, list.PageSize + 1);
      auto endpoints = clients.Endpoint()->List(ctx, endpointRequest);
      if (!endpoints.ok()) return clierrors::NewExtraCallError(endpoints.error());
      std::tie(rows.endpoints, moreEndpoints) = firstItems<v1::Endpoint>(*endpoints, list.PageSize);
      auto jobRequest = listRequest<v1::ListJobsRequest>(list, parent, list.PageSize + 1);
      auto jobs = clients.Job()->List(ctx, jobRequest);
      if (!jobs.ok()) return clierrors::NewExtraCallError(jobs.error());
      std::tie(rows.jobs, moreJobs) = firstItems<v1::Job>(*jobs, list.PageSize);
      // `list` is const, so the Workbay call works on a copy and the flag values stay as parsed.
      listImpl workbayList = list;
      auto workbays = workbayList.listWorkbaysSummary(ctx, **deps, parent, list.PageSize);
      if (!workbays.ok()) return workbays.error();
      std::tie(rows.workbays, moreWorkbays) = std::move(*workbays);
      break;
    }
  }

  // A page can be empty and still carry a token. In that case the table header and the token are
  // printed, so the user can go on to the next page.
  if (rows.endpoints.empty() && rows.jobs.empty() && rows.workbays.empty() && nextPageToken.empty()) {
    (void)cmd.ErrOrStderr()->Write("No endpoints, jobs, or Workbays\n");
    // An empty list counts as success, and the message goes to the error stream.
    return Error();
  }
  auto out = cmd.OutOrStdout();
  std::string text = listTable(cmd, *out, rows);
  if (!nextPageToken.empty()) text += "\nnext_page_token: " + term::ShownText(nextPageToken) + "\n";
  // These flags are set only in the summary mode, so the hints never appear for the single-kind
  // lists.
  const std::pair<bool, const char*> remaining[] = {{moreJobs, "job"}, {moreEndpoints, "endpoint"}};
  for (const auto& [more, kind] : remaining) {
    if (more) {
      text += fmt::format("\nList the remaining {}s:\t{}\n", kind,
                          term::ShownText(remainingCommand(list, kind, parent)));
    }
  }
  // Kept out of the loop above because the shown name "Workbays" differs from the command word
  // "workbay".
  if (moreWorkbays) {
    text += fmt::format("\nList the remaining Workbays:\t{}\n",
                        term::ShownText(remainingCommand(list, "workbay", parent)));
  }
  return out->Write(text);
}

command::CommandPtr ListCmd() {
  auto cmd = newListCmd("Lists endpoints, jobs, and Workbays.", ListMode::kAll, [](command::FlagSet& fs, listImpl& list) {
    fs.IntVar(&list.PageSize, "page-size", "", 3, "Number of items to request per resource type");
    flags::ValueSpec spec;
    // Repeats for the usage data what runList enforces. The maximum shares its constant, but the
    // minimum and the default are written out separately, so a change to the 3 above or to the
    // check must be made here too.
    spec.Minimum = "1";
    spec.Maximum = std::to_string(kMaxSummaryPageSize);
    spec.Default = "3";
    flags::SetValueSpec(fs, "page-size", spec);
  });
  usage::SetCommandInput(*cmd, 0);
  return cmd;
}

// The defaults alone don't tell what will run: --all defaults to false, yet a plain `job list`
// fetches everything. runList asks whether each flag was changed, so these names must match the
// ones it looks up.
command::CommandPtr JobListCmd() {
  return newListCmd("Lists jobs.", ListMode::kJobs, [](command::FlagSet& fs, listImpl& list) {
    fs.IntVar(&list.PageSize, "page-size", "", 0, "Maximum number of jobs per page. Omit to use the service default.");
    fs.StringVar(&list.PageToken, "page-token", "", "", "Value of next_page_token from the previous response.");
    fs.BoolVar(&list.All, "all", "", false,
               "List all jobs from the requested page. Resets --page-size. Use --all=false to return one page.");
  });
}

// Adds no paging flags, since the table always walks all pages. The empty lambda is still needed
// because newListCmd calls it, and an empty std::function would throw.
command::CommandPtr EndpointListCmd() {
  return newListCmd("Lists endpoints.", ListMode::kEndpoints, [](command::FlagSet&, listImpl&) {});
}

}  // namespace tarvix::ai
