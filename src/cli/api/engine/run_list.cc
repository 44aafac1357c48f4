// List commands: one page, every page (--all) or the paged viewer
// (--interactive).
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "cli/core/deps.h"
#include "cli/api/engine/request.h"
#include "cli/api/engine/runs.h"
#include "cli/globalflags/globalflags.h"
#include "cli/grpc/headers/headers.h"
#include "cli/interactive/pager/paged_list.h"
#include "cli/interactive/spinner/spinner.h"
#include "cli/output/printer/list_output.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/config/reader/reader.h"
#include "sdk/sdk.h"
#include "sdk/services/paging.h"

namespace tarvix::engine {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

namespace {

// The page fields of a list request and response, and the response's
// repeated resource field.
struct PageFields {
  const FD* pageSize = nullptr;
  const FD* pageToken = nullptr;
  const FD* nextPageToken = nullptr;
  const FD* items = nullptr;
};

// Fields are found by name in the descriptors, and one the message lacks stays null, which
// getString and setString accept.
PageFields pageFieldsOf(const CommandState& state) {
  PageFields f;
  f.pageSize = state.method->input_type()->FindFieldByName("page_size");
  f.pageToken = state.method->input_type()->FindFieldByName("page_token");
  const pb::Descriptor* resp = state.method->output_type();
  f.nextPageToken = resp->FindFieldByName("next_page_token");
  for (int i = 0; i < resp->field_count(); ++i) {
    const FD* fd = resp->field(i);
    // Map fields also count as repeated messages in a descriptor, hence the explicit exclusion.
    // The first match in declaration order wins: with a repeated string, a map and then a repeated
    // message, the third is taken.
    if (fd->is_repeated() && !fd->is_map() && fd->cpp_type() == FD::CPPTYPE_MESSAGE) {
      f.items = fd;
      break;
    }
  }
  return f;
}

// A null field reads as an empty string, so a response without next_page_token ends the --all walk
// after one page.
std::string getString(const pb::Message& m, const FD* f) {
  return f ? m.GetReflection()->GetString(m, f) : std::string();
}

void setString(pb::Message& m, const FD* f, const std::string& v) {
  if (f) m.GetReflection()->SetString(&m, f, v);
}

Error runList(command::Command& cmd, CommandState& state, const command::Args& args) {
  auto in = AssembleRequest(cmd, state, args);
  if (!in) return in.error();
  // Validate-only mode ends here as a success, before a client is obtained or anything is sent.
  if (in->validatedOnly) return nullptr;
  auto client = ClientFor(state, *in->deps);
  if (!client) return client.error();
  PageFields fields = pageFieldsOf(state);
  pb::Message& request = *in->request;
  // Done before the request is logged, so the debug record shows what goes out. The page token is
  // kept: --all starts from a given token, not necessarily from the first page.
  if (state.all && fields.pageSize) request.GetReflection()->ClearField(&request, fields.pageSize);
  LogRequest(*in->deps, request);

  // One context for every call of the run, the freshness header (decided
  // once) included.
  Context ctx = cmd.GetContext();
  if (IsAggregated(*state.method) && in->deps->SDKConfig) {
    ctx = headers::ContextWithListAggregatedFreshness(ctx, in->deps->SDKConfig->Endpoint(), request);
  }
  const std::string path = MethodPath(state);
  // Holds the request by reference, so a page token set between calls is sent by the next one.
  auto call = [&](pb::Message& reply) {
    return services::InvokeMethod(*client->SDK(), ctx, path, request, reply, {});
  };

  // Tested before interactive, so --all wins when both flags are given.
  if (state.all) {
    interactive::SpinnerOptions opts;
    opts.writer = cmd.OutOrStdout();
    opts.hideCursor = false;
    opts.progressEnabled = !cli::GlobalFlags().NoProgress;
    interactive::StopSpinner stop = interactive::StartSpinner(opts);
    auto page = NewResponse(state);
    output::ListOutput all(*page, fields.items, output::GlobalFormat());
    services::PageWalk walk(getString(request, fields.pageToken));
    for (;;) {
      page->Clear();
      if (Error err = call(*page)) {
        stop();
        return err;
      }
      // The page's serialized size is checked before the page is added to the collected output.
      if (Error tooMuch = walk.Received(page->ByteSizeLong())) {
        stop();
        return tooMuch;
      }
      // With next tokens "a", "b" and then an empty one, the loop makes three calls, and the last
      // page is added before the break.
      all.Add(*page);
      std::string next = getString(*page, fields.nextPageToken);
      if (next.empty()) break;
      // A server that hands out a token again, or fresh ones without end,
      // would keep the walk going for ever.
      if (Error looped = walk.Next(next)) {
        stop();
        return looped;
      }
      setString(request, fields.pageToken, next);
    }
    // The spinner writes to the same stream as the list, so it has to stop before printing.
    // Nothing is printed until the whole walk has succeeded; an error on a later page returns
    // without the earlier ones.
    stop();
    return all.Print(*cmd.OutOrStdout());
  }

  if (state.interactive) {
    // The context passed in is ignored: call uses the run's own, which carries the freshness
    // header. The captures are references to locals of runList, so fetch must not be kept after it
    // returns.
    interactive::FetchNewPage fetch = [&](const Context&, const std::string& token) -> Result<interactive::Page> {
      setString(request, fields.pageToken, token);
      auto page = NewResponse(state);
      TARVIX_RETURN_IF_ERROR(call(*page));
      std::string next = getString(*page, fields.nextPageToken);
      // The token is read first and then cleared, which keeps it out of the text shown while the
      // pager still receives it beside the page.
      if (fields.nextPageToken) page->GetReflection()->ClearField(page.get(), fields.nextPageToken);
      auto text = output::MarshalOutput(*page, false);
      if (!text) return text.error();
      return interactive::Page{*text, next};
    };
    interactive::Streams streams{cmd.InOrStdin(), cmd.OutOrStdout(), cli::ColorEnabled()};
    return interactive::RunPagedList(ctx, fetch, getString(request, fields.pageToken), streams);
  }

  // A single page is printed with its next_page_token left in, unlike in the viewer.
  auto reply = NewResponse(state);
  TARVIX_RETURN_IF_ERROR(call(*reply));
  auto text = output::MarshalOutput(*reply, false);
  if (!text) return text.error();
  return output::Println(cmd, *text);
}

}  // namespace

FamilyPlugin ListPlugin() {
  FamilyPlugin p;
  // The flags write straight into the state, which therefore has to outlive the command's flags;
  // the run closure shares ownership of its state and reads the parsed values there.
  p.addFlags = [](command::Command& cmd, CommandState& state) {
    cmd.Flags().BoolVar(&state.interactive, "interactive", "i", false, "If set, runs a pagination on an alternate screen");
    cmd.Flags().BoolVar(&state.all, "all", "", false, "List all the elements. Resets --page-size.");
  };
  p.makeRun = [](std::shared_ptr<CommandState> state) -> command::RunEFunc {
    return [state](command::Command& cmd, const command::Args& args) { return runList(cmd, *state, args); };
  };
  return p;
}

}  // namespace tarvix::engine
