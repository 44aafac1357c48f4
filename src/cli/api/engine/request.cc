#include "cli/api/engine/request.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>

#include "cli/aiassistant/assistant_env.h"
#include "cli/core/deps.h"
#include "cli/errors/kinds.h"
#include "cli/flags/annotations.h"
#include "cli/flags/reset_mask.h"
#include "cli/api/engine/positional_hints.h"
#include "cli/api/engine/proto_flags.h"
#include "cli/api/engine/schema_info.h"
#include "cli/api/runhooks/request_log.h"
#include "cli/api/runhooks/validate_only.h"
#include "cli/globalflags/globalflags.h"
#include "cli/input/positional_args.h"
#include "cli/input/request_input.h"
#include "cli/output/print/print.h"
#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/protobuf/patch.h"
#include "sdk/proto/redact/hold.h"
#include "sdk/proto/redact/sanitize.h"

namespace tarvix::engine {

namespace pb = google::protobuf;

std::string MethodPath(const CommandState& state) {
  return "/" + std::string(state.method->service()->full_name()) + "/" + std::string(state.method->name());
}

Error NoSDKError() {
  return clierrors::NewInternalError(errors::New("no SDK: the assistant's settings skip setting it up"));
}

void LogRequest(const log::Logger& logger, const pb::Message& request) {
  if (logger.Enabled(log::Level::kDebug)) logger.Debug("grpc request", runhooks::RequestAttr("data", request));
}

void LogRequest(const cli::Deps& deps, const pb::Message& request) {
  if (deps.Logger) LogRequest(*deps.Logger, request);
}

Result<Assembled> AssembleRequest(command::Command& cmd, CommandState& state, const command::Args& args,
                                  const AssembleOptions& options) {
  Assembled out;
  auto deps = cli::GetDepsFromContext(cmd.GetContext());
  if (!deps) return deps.error();
  out.deps = *deps;

  command::FlagPtr idFlag = state.hasIDFlag ? cmd.Flags().Lookup("id") : nullptr;
  auto positional = input::ParsePositionalArgs(args);
  if (!positional) return positional.error();
  // A word read as an ID, where the request has none, is not used: the
  // request goes out as the flags and the document make it, and the service
  // answers. Where the result would be made without what was typed, the
  // word is refused before anything runs: a create's resource, whatever the
  // request holds, and a result made of one field that nothing else fills
  // (checked once the request is merged).
  const bool dropsWord = !state.hasIDFlag && !positional->ID.empty();
  if (dropsWord && CreatesResource(*state.method)) return RefuseDroppedWord(state, *positional);

  if (state.hasIDFlag) {
    std::string current = idFlag && idFlag->value ? idFlag->value->String() : std::string();
    auto id = input::GetResourceID(positional->ID, current);
    if (!id) return id.error();
    // The ID goes out as given, whatever its form: the service tells what
    // it names. A write error leaves the flag as it was; the request then
    // simply carries what the flag holds.
    if (!id->empty()) (void)cmd.Flags().Set("id", *id);
  }
  std::vector<std::string> notices;
  TARVIX_RETURN_IF_ERROR(PrepareFlagsRequest(state, notices));
  // The secrets the flags gave (a JSON list's elements among them) are held
  // from here on, before any check or message can quote them.
  redact::HoldSent(*state.request);
  if (!notices.empty()) {
    std::string text;
    for (size_t i = 0; i < notices.size(); ++i) text += (i > 0 ? "\n" : "") + notices[i];
    output::PrintWarnCMD(cmd, cli::ColorEnabled(), text);
  }

  if (options.beforeInput) TARVIX_RETURN_IF_ERROR(options.beforeInput(positional->Input));
  out.request.reset(state.request->New());
  if (options.readInput) {
    if (options.withInputMask) {
      auto inputMask = input::UnmarshalInputWithMask(*cmd.InOrStdin(), positional->Input, out.request.get());
      if (!inputMask) return inputMask.error();
      out.inputMask = *inputMask;
    } else {
      TARVIX_RETURN_IF_ERROR(input::UnmarshalInput(*cmd.InOrStdin(), positional->Input, out.request.get()));
    }
    out.hasInput = !positional->Input.empty() || !cli::GlobalFlags().File.empty();
    // The same for the document's, at any depth.
    redact::HoldSent(*out.request);
  }

  auto resetMask = flags::ResetMaskByFlags(cmd.Flags());
  if (!resetMask) return clierrors::NewInternalError(errors::Wrap(resetMask.error(), "calculate reset mask"));
  out.resetMask = *resetMask;

  auto assistant = aiassistant::ReadAssistantEnv();
  out.validateOnlyMode = assistant && assistant->ValidateOnly;
  if (options.beforeMerge) TARVIX_RETURN_IF_ERROR(options.beforeMerge(out));

  if (out.hasInput && std::any_of(state.flags.begin(), state.flags.end(), [](const command::FlagPtr& f) { return f->changed; }) && out.deps->Logger) {
    out.deps->Logger->Debug("Merge the request from input with flags", runhooks::RequestAttr("input", *out.request),
                            runhooks::RequestAttr("flags", *state.request),
                            log::String("reset_mask", out.resetMask ? out.resetMask->String() : std::string()));
  }
  if (Error err = fieldmask::PatchWithResetMask(out.request.get(), *state.request, out.resetMask.get())) {
    return clierrors::NewInternalError(err);
  }
  if (dropsWord && LacksWhatItIsMadeFrom(state, *out.request)) return RefuseDroppedWord(state, *positional);

  // The check takes the request as the call would send it, with the
  // parent the service client fills.
  if (out.validateOnlyMode) {
    TARVIX_RETURN_IF_ERROR(runhooks::FillParentAsSent(cmd.GetContext(), *out.deps, *state.method, *out.request));
  }
  std::shared_ptr<mask::Mask> scope;
  if (out.validateOnlyMode && options.validationScope) {
    auto changed = options.validationScope(out);
    if (!changed) return changed.error();
    scope = *changed;
  }
  auto validated = runhooks::validateOnlyIn(out.validateOnlyMode, *out.request, scope.get());
  if (!validated) return validated.error();
  out.validatedOnly = *validated;
  return out;
}

}  // namespace tarvix::engine
