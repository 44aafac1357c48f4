/*
 * Builds the get, list and wait commands for a service's operations, with one set of templates for
 * both API generations. V1 and Alpha are the template argument F and supply the message types and
 * the calls. A run takes the SDK from the dependency bundle in the command's context, makes a
 * client, sends the request and prints the marshalled reply. Flag values live in shared objects
 * that the run closures hold, because the flag set is given only raw pointers to them. The global
 * flags steer output format, colour and spinner.
 */
#include "cli/api/opgroup/opgroup.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/text/quote.h"
#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/api/opending/service_calls.h"
#include "cli/api/opending/wait.h"
#include "cli/api/root/groups.h"
#include "cli/globalflags/globalflags.h"
#include "cli/input/positional_args.h"
#include "cli/interactive/pager/paged_list.h"
#include "cli/interactive/spinner/spinner.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/operations/alphaops/alphaops.h"
#include "sdk/operations/operation.h"
#include "sdk/schemadocs/schema_pool.h"
#include "sdk/services/client.h"
#include "sdk/services/paging.h"
#include "sdk/status/status.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/common/v1alpha1/operation_service.pb.h"

namespace tarvix::opgroup {
namespace {

using command::Args;
using command::Command;
using command::CommandPtr;

// Fails when the context has no dependency bundle or the bundle has no SDK, so a command stops
// here before it sends anything.
Result<services::ServiceClient> clientOf(const Context& ctx, const std::string& service) {
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  return opending::ClientFromDeps(**deps, service);
}

// The operation ID from the arguments and --id.
Result<std::string> operationID(const Args& args, const std::string& flagID) {
  auto positional = input::ParsePositionalArgs(args);
  if (!positional.ok()) return positional.error();
  auto id = input::GetResourceID(positional->ID, flagID);
  if (!id.ok()) return id.error();
  // Separates an ID that was not given from one that was given but came out empty. No argument and
  // an empty --id is bad input; an argument that yields an empty ID passes this check and is
  // reported as an invalid argument below.
  if (args.empty() && flagID.empty()) {
    return clierrors::NewBadInputError(errors::New("the operation ID is not specified"));
  }
  if (id->empty()) return clierrors::NewInvalidArgumentError(errors::New("the operation ID has an invalid format"));
  return id;
}

// The operation messages and calls of one API generation: the v1 services
// wait with the progress view, the v1alpha1 ones poll quietly.
struct V1 {
  using Op = operations::Operation;
  using ListRequest = common::v1::ListOperationsRequest;
  using ListResponse = common::v1::ListOperationsResponse;
  static Result<std::shared_ptr<Op>> get(const Context& ctx, const services::ServiceClient& client,
                                         const std::string& id) {
    common::v1::GetOperationRequest req;
    req.set_id(id);
    return client.GetOperation(ctx, req);
  }
  static Result<std::shared_ptr<ListResponse>> list(const Context& ctx, const services::ServiceClient& client,
                                                    const ListRequest& req) {
    return client.ListOperations(ctx, req);
  }
  static Result<std::shared_ptr<Op>> wait(const Context& ctx, Command& cmd, std::shared_ptr<Op> op) {
    // Runs the registered wait function, or the operation's own polling when none is set.
    return opending::Wait(ctx, cmd, std::move(op), cli::GlobalFlags().Color);
  }
};

// Has the same member names as V1, which is what lets the templates take either as F. A member
// that a template starts to use is needed in both. The command parameter of wait has no name
// because nothing is drawn on it.
struct Alpha {
  using Op = alphaops::Operation;
  using ListRequest = common::v1alpha1::ListOperationsRequest;
  using ListResponse = common::v1alpha1::ListOperationsResponse;
  static Result<std::shared_ptr<Op>> get(const Context& ctx, const services::ServiceClient& client,
                                         const std::string& id) {
    common::v1alpha1::GetOperationRequest req;
    req.set_id(id);
    return client.GetAlphaOperation(ctx, req);
  }
  static Result<std::shared_ptr<ListResponse>> list(const Context& ctx, const services::ServiceClient& client,
                                                    const ListRequest& req) {
    return client.ListAlphaOperations(ctx, req);
  }
  static Result<std::shared_ptr<Op>> wait(const Context& ctx, Command&, std::shared_ptr<Op> op) {
    return op->Wait(ctx);
  }
};

// The kind is yaml when no format is set. The fallback string is static because the function
// returns a reference.
const std::string& formatKind() {
  static const std::string yaml = "yaml";
  const auto& format = cli::GlobalFlags().Format;
  return format ? format->Kind() : yaml;
}

// The text of `list`: the response, or its operation IDs in the form the
// output kind asks for.
template <class ListResponse>
Result<std::string> renderList(const ListResponse& resp, bool idsOnly) {
  if (!idsOnly) return output::MarshalOutput(resp, false);
  const std::string& kind = formatKind();
  if (kind == "table") {
    // The columns are chosen through the global format, so the format itself is changed and the
    // whole response is marshalled with it. This replaces any columns set before and stays in
    // force for the rest of the process.
    auto& format = cli::GlobalFlags().Format;
    if (!format) format = std::make_shared<cli::OutputFormat>();
    if (Error err = format->Set("table(id)")) return clierrors::NewInternalError(err);
    return output::MarshalOutput(resp, false);
  }
  std::vector<std::string> ids;
  for (const auto& op : resp.operations()) ids.push_back(op.id());
  if (kind == "text") {
    std::string joined;
    // Newlines go between the IDs and not after the last one: op-1 and op-2 give two lines without
    // a trailing break, and no operations give an empty text.
    for (size_t i = 0; i < ids.size(); ++i) {
      if (i > 0) joined += '\n';
      joined += ids[i];
    }
    return output::MarshalOutput(nlohmann::json(joined), false);
  }
  // A plain value: its YAML is indented by four, not by two as a message's.
  return output::MarshalOutput(nlohmann::json{{"ids", ids}}, false);
}

// Holds what the flags of one list command set. The request changes during a run: listAll and the
// interactive fetch write the token of each following page into it.
template <class F>
struct ListState {
  typename F::ListRequest request;
  bool idsOnly = false;
  bool interactive = false;
  bool all = false;
};

// Every page from the request's token on, collected into one response.
template <class F>
Result<typename F::ListResponse> listAll(const Context& ctx, Command& cmd, const services::ServiceClient& client,
                                         typename F::ListRequest& request) {
  interactive::SpinnerOptions spin;
  spin.writer = cmd.OutOrStdout();
  spin.hideCursor = false;
  spin.progressEnabled = !cli::GlobalFlags().NoProgress;
  // The spinner draws from here on, so each way out of the loop calls stop before an error or a
  // result can be printed.
  interactive::StopSpinner stop = interactive::StartSpinner(spin);

  typename F::ListResponse all;
  // The walk begins with the token of the first request and then judges the size of each page and
  // each following token. An error from it ends the listing, and the pages collected so far are
  // dropped.
  services::PageWalk walk(request.page_token());
  for (;;) {
    auto page = F::list(ctx, client, request);
    if (!page.ok()) {
      stop();
      return page.error();
    }
    // The size is taken before the operations are moved out below; afterwards the page would
    // measure as nearly empty.
    if (Error tooMuch = walk.Received((*page)->ByteSizeLong())) {
      stop();
      return tooMuch;
    }
    // Only the operations are taken over, so the combined response carries no next-page token.
    for (auto& op : *(*page)->mutable_operations()) *all.add_operations() = std::move(op);
    const std::string next = (*page)->next_page_token();
    // An empty token marks the last page. If the replies carry the tokens a, b and then none,
    // three pages are fetched: the first request, a and b.
    if (next.empty()) break;
    // Checked before the request takes the token, so a refused token is never sent.
    if (Error looped = walk.Next(next)) {
      stop();
      return looped;
    }
    request.set_page_token(next);
  }
  stop();
  return all;
}

template <class F>
Error runList(Command& cmd, const std::string& service, ListState<F>& state) {
  const Context& ctx = cmd.GetContext();
  auto client = clientOf(ctx, service);
  if (!client.ok()) return client.error();

  typename F::ListResponse resp;
  // Tested first, so --all wins when --interactive is set too.
  if (state.all) {
    auto all = listAll<F>(ctx, cmd, *client, state.request);
    if (!all.ok()) return all.error();
    resp = std::move(*all);
  } else if (state.interactive) {
    auto fetch = [&](const Context& fctx, const std::string& token) -> Result<interactive::Page> {
      // The token comes from the paged list, which is given the value of --page-token as its
      // start.
      state.request.set_page_token(token);
      auto page = F::list(fctx, *client, state.request);
      if (!page.ok()) return page.error();
      typename F::ListResponse shown = **page;
      // The token is handed back beside the text, so it is read first and then cleared from the
      // copy; otherwise it would be printed as part of the page.
      std::string next = shown.next_page_token();
      shown.clear_next_page_token();
      auto text = output::MarshalOutput(shown, false);
      if (!text.ok()) return text.error();
      return interactive::Page{*text, next};
    };
    interactive::Streams streams{cmd.InOrStdin(), cmd.OutOrStdout(), cli::GlobalFlags().Color};
    // The paged list does its own output, so this branch returns here and skips the rendering
    // below. The lambda captures by reference and must not be kept beyond this call.
    return interactive::RunPagedList(ctx, fetch, state.request.page_token(), streams);
  } else {
    auto page = F::list(ctx, *client, state.request);
    if (!page.ok()) return page.error();
    resp = **page;
  }
  auto text = renderList(resp, state.idsOnly);
  // A rendering failure becomes an internal error, while errors of the list call are returned as
  // they came.
  if (!text.ok()) return clierrors::NewInternalError(text.error());
  return output::Println(cmd, *text);
}

// Whether the operation was started by one of the named methods of the
// service: its request is of that method's input type.
template <class Raw>
bool startedBy(const Raw& op, const google::protobuf::ServiceDescriptor& service,
               const std::vector<std::string>& methods) {
  if (!op.has_request()) return false;
  std::string_view type = op.request().type_url();
  // Leaves the full message name, so type.googleapis.com/a.b.PurgeRequest becomes
  // a.b.PurgeRequest. The package stays, unlike in IsDeleteOperation, because the comparison is
  // with a descriptor's full name.
  if (size_t slash = type.rfind('/'); slash != std::string_view::npos) type.remove_prefix(slash + 1);
  for (const std::string& name : methods) {
    // A method name that the service does not have is skipped, not reported.
    const google::protobuf::MethodDescriptor* m = service.FindMethodByName(name);
    if (m != nullptr && m->input_type()->full_name() == type) return true;
  }
  return false;
}

// Passes a marshalling error on unwrapped, where get and list turn it into an internal error.
Error printed(Command& cmd, const Result<std::string>& text) {
  if (!text.ok()) return text.error();
  return output::Println(cmd, *text);
}

// Fetches the operation, waits if it has to, and prints the resource or else the operation. The ID
// is checked before the schema and the client are touched, so a wrong command line costs no call.
template <class F>
Error runWait(Command& cmd, const Args& args, const std::string& serviceName, const std::string& flagID,
              const std::vector<std::string>& endingMethods) {
  const Context& ctx = cmd.GetContext();
  auto deps = cli::GetDepsFromContext(ctx);
  if (!deps.ok()) return deps.error();
  auto id = operationID(args, flagID);
  if (!id.ok()) return id.error();
  const google::protobuf::ServiceDescriptor* service = schemadocs::FindService(serviceName);
  if (service == nullptr) {
    return clierrors::NewInternalError(errors::New("service " + text::Quote(serviceName) + " is not in the schema"));
  }
  auto client = clientOf(ctx, serviceName);
  if (!client.ok()) return client.error();
  auto op = F::get(ctx, *client, *id);
  if (!op.ok()) return op.error();
  std::shared_ptr<typename F::Op> current = *op;
  // An operation that has already succeeded is not waited for. In any other state it goes to the
  // wait, and an error from there ends the run without a read of the resource.
  if (!current->Successful()) {
    auto waited = F::wait(ctx, cmd, current);
    if (!waited.ok()) return waited.error();
    current = *waited;
  }
  const opending::ServiceInfo info = opending::DescribeService(*service);
  // Taken after the wait, so the message printed is that of the finished operation and not the
  // state fetched at first.
  auto raw = current->Raw();
  // Without a resource ID or a usable Get there is nothing to read, and the operation itself is
  // printed.
  if (!current->ResourceID().empty() && info.get != nullptr) {
    auto resource = opending::GetByID(ctx, *client, *info.get, current->ResourceID());
    if (resource.ok()) return printed(cmd, output::MarshalOutput(**resource, false));
    // What a finished delete (or purge...) removed is gone for good: the
    // operation is the outcome, not the failed read. A resource such an
    // operation leaves readable (a bucket scheduled for deletion) is shown.
    const bool ended =
        raw != nullptr && (opending::IsDeleteOperation(*raw) || startedBy(*raw, *service, endingMethods));
    // A delete whose read says NotFound falls through and prints the operation. A delete whose
    // read fails otherwise, or a create whose read says NotFound, is an extra-call error, since
    // the operation itself had succeeded.
    if (!ended || status::CodeFromError(resource.error()) != status::Code::NotFound) {
      return clierrors::NewExtraCallError(resource.error());
    }
  }
  if (raw == nullptr) return clierrors::NewInternalError(errors::New("operation has no message"));
  return printed(cmd, output::MarshalOutput(*raw, false));
}

template <class F>
CommandPtr newGet(std::string_view service) {
  auto cmd = Command::New();
  // The flag set writes through a raw pointer to this string; the share held by the run closure
  // keeps it alive as long as the command can run.
  auto id = std::make_shared<std::string>();
  cmd->use = "get [id]";
  cmd->shortDesc = "Get operation by ID.";
  cmd->args = command::MaximumNArgs(1);
  cmd->Flags().StringVar(id.get(), "id", "", "", "ID of the operation to receive.");
  // Copied because service is only a view, and its characters may be gone by the time the command
  // runs.
  const std::string name(service);
  cmd->runE = [id, name](Command& self, const Args& args) -> Error {
    auto opID = operationID(args, *id);
    if (!opID.ok()) return opID.error();
    const Context& ctx = self.GetContext();
    auto client = clientOf(ctx, name);
    if (!client.ok()) return client.error();
    auto op = F::get(ctx, *client, *opID);
    if (!op.ok()) return op.error();
    auto raw = (*op)->Raw();
    if (raw == nullptr) return clierrors::NewInternalError(errors::New("operation has no message"));
    auto text = output::MarshalOutput(*raw, false);
    if (!text.ok()) return clierrors::NewInternalError(text.error());
    return output::Println(self, *text);
  };
  return cmd;
}

template <class F>
CommandPtr newList(std::string_view service) {
  auto cmd = Command::New();
  auto state = std::make_shared<ListState<F>>();
  cmd->use = "list";
  cmd->shortDesc = "List operations by resource ID.";
  cmd->args = command::NoArgs();

  // The request's fields are bound through plain variables that are copied
  // in when the run starts.
  auto resourceID = std::make_shared<std::string>();
  auto pageSize = std::make_shared<int64_t>(0);
  auto pageToken = std::make_shared<std::string>();
  auto& flags = cmd->Flags();
  flags.StringVar(resourceID.get(), "resource-id", "", "", "ID of the Resource to list operations for.");
  flags.IntVar(pageSize.get(), "page-size", "", 0,
               "Page size. [1...1000]. Optional, if not specified, a reasonable default will be chosen by the "
               "service.");
  flags.StringVar(pageToken.get(), "page-token", "", "",
                  "Listing continuation token. Empty to start listing from the first page.");
  flags.BoolVar(&state->idsOnly, "ids-only", "", false, "If set, returns only operations IDs.");
  flags.BoolVar(&state->interactive, "interactive", "i", false, "If set, runs a pagination on an alternate screen.");
  flags.BoolVar(&state->all, "all", "", false, "List all the operations. Resets --page-size.");
  (void)cmd->MarkFlagRequired("resource-id");

  const std::string name(service);
  cmd->runE = [state, resourceID, pageSize, pageToken, name](Command& self, const Args&) -> Error {
    // By now the flags are parsed and the variables hold their values. Flags left out send a page
    // size of 0 and an empty token, which mean the service's default size and the first page.
    state->request.set_resource_id(*resourceID);
    state->request.set_page_size(*pageSize);
    state->request.set_page_token(*pageToken);
    return runList<F>(self, name, *state);
  };
  return cmd;
}

template <class F>
CommandPtr newWait(std::string_view service, std::vector<std::string> endingMethods) {
  auto cmd = Command::New();
  auto id = std::make_shared<std::string>();
  cmd->use = "wait [id]";
  cmd->shortDesc = "Wait for operation to complete.";
  cmd->args = command::MaximumNArgs(1);
  cmd->Flags().StringVar(id.get(), "id", "", "", "ID of the operation to wait.");
  const std::string name(service);
  // The closure owns the method names and lends them to each run, so running the command does not
  // use them up.
  cmd->runE = [id, name, endingMethods = std::move(endingMethods)](Command& self, const Args& args) {
    return runWait<F>(self, args, name, *id, endingMethods);
  };
  return cmd;
}

// endingMethods matters only to wait: it names the methods, beside deletes, after which a missing
// resource is a normal outcome.
template <class F>
CommandPtr newGroup(std::string_view service, std::vector<std::string> endingMethods = {}) {
  CommandPtr get = newGet<F>(service);
  CommandPtr list = newList<F>(service);
  CommandPtr wait = newWait<F>(service, std::move(endingMethods));
  CommandPtr group = api::NewGroup("operation");
  group->shortDesc = GroupShort(service);
  group->AddCommands({get, list, wait});
  return group;
}

}  // namespace

// For example, tarvix.compute.v1.InstanceService gives "Manage operations for Instance service." A
// name without a dot is used whole, and one without the Service suffix is not shortened.
std::string GroupShort(std::string_view service) {
  const std::size_t dot = service.rfind('.');
  std::string name(dot == std::string_view::npos ? service : service.substr(dot + 1));
  if (name.ends_with("Service")) name.resize(name.size() - std::string_view("Service").size());
  // The name as the service's bindings spell it: a letter after a digit
  // starts a word ("K8sRelease" is "K8SRelease").
  for (std::size_t i = 1; i < name.size(); ++i) {
    // Looks at the character before, so the first letter is never changed, and a digit that
    // follows a digit stays as it is. The casts are needed because these functions are undefined
    // for negative char values.
    if (std::isdigit(static_cast<unsigned char>(name[i - 1]))) {
      name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
  }
  return "Manage operations for " + name + " service.";
}

CommandPtr NewGetCommand(std::string_view service) {
  return newGet<V1>(service);
}

CommandPtr NewListCommand(std::string_view service) {
  return newList<V1>(service);
}

CommandPtr NewWaitCommand(std::string_view service, std::vector<std::string> endingMethods) {
  return newWait<V1>(service, std::move(endingMethods));
}

CommandPtr NewOperationGroup(std::string_view service, std::vector<std::string> endingMethods) {
  return newGroup<V1>(service, std::move(endingMethods));
}

CommandPtr NewAlphaOperationGroup(std::string_view service) {
  // Passes no ending methods, so for these services only a Delete…Request counts as having removed
  // its resource.
  return newGroup<Alpha>(service);
}

}  // namespace tarvix::opgroup
