/*
 * Shows what an update would change and asks the user to agree to it. UpdateDiffLines applies the
 * request to a copy of the current message under the reset mask and compares the two as marshalled
 * text. PrintUpdateDiff colours the resulting lines, and ConfirmUpdate runs both and then prompts.
 * An empty list of lines stands for no change at all, which is decided before secrets are hidden.
 * The messages passed in are copied and left as they are.
 */
#include "cli/output/diff/confirm_update.h"

#include <google/protobuf/message.h>

#include <memory>

#include "base/text/strings.h"
#include "cli/command/command.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "cli/interactive/prompt/confirm.h"
#include "cli/output/diff/unified.h"
#include "cli/output/filters/filters.h"
#include "cli/output/printer/color.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "sdk/metadata/metadata.h"
#include "sdk/proto/fieldmask/grpcheader/reset_mask_header.h"
#include "sdk/proto/fieldmask/mask/parse.h"
#include "sdk/proto/fieldmask/protobuf/patch.h"
#include "sdk/proto/redact/sanitize.h"

namespace tarvix::diff {
namespace {

constexpr int kContextLines = 3;
constexpr int kTitleColor = 96;  // bright cyan
constexpr int kBold = 1;
constexpr int kAddedColor = 32;
constexpr int kRemovedColor = 31;
constexpr int kRangeColor = 93;  // bright yellow
constexpr std::string_view kOnlyHiddenChange = "Only hidden values change.";

Error internal(const Error& cause, std::string_view prefix) {
  return clierrors::NewInternalError(errors::Wrap(cause, prefix));
}

// The reset mask the update will carry: the header values of the context, or
// the request's own mask when the context has none.
Result<mask::MaskPtr> updateMask(const Context& ctx, const google::protobuf::Message& request) {
  metadata::MD md = metadata::OutgoingFromContext(ctx);
  // gRPC metadata keys are lower-case, so the header name is lowered before the lookup.
  const std::string key = text::ToLower(grpcheader::kResetMaskHeader);
  // A mask already in the context wins; deriving one from the request is the fallback. It is
  // appended to md so that both cases go through the same parsing below.
  if (md.count(key) == 0) {
    auto header = grpcheader::ResetMaskHeader(request);
    if (!header.ok()) return internal(header.error(), "reset mask setting");
    metadata::Append(md, header->first, header->second);
  }
  mask::MaskPtr merged = mask::New();
  std::vector<std::string> values = metadata::Get(md, key);
  for (size_t i = 0; i < values.size(); ++i) {
    auto parsed = mask::Parse(values[i]);
    if (!parsed.ok()) return internal(parsed.error(), fmt::format("failed parse mask {}", i));
    // Several header values add up to one mask, and the index in the messages tells which value
    // could not be used.
    if (Error err = merged->Merge(parsed->get())) return internal(err, fmt::format("failed merge mask {}", i));
  }
  return merged;
}

}  // namespace

Result<std::vector<std::string>> UpdateDiffLines(const Context& ctx, const google::protobuf::Message& current,
                                                 const google::protobuf::Message& request, bool emitUnpopulated) {
  auto resetMask = updateMask(ctx, request);
  if (!resetMask.ok()) return resetMask.error();

  std::unique_ptr<google::protobuf::Message> before(current.New());
  before->CopyFrom(current);
  // Output-only fields are dropped from both sides: a request is not the place to set them, and
  // left in they could show up as changes.
  filters::RemoveOutputOnlyFields(before.get());
  std::unique_ptr<google::protobuf::Message> patch(request.New());
  patch->CopyFrom(request);
  filters::RemoveOutputOnlyFields(patch.get());

  // Starts as a copy of before, so whatever the patch leaves alone is equal on both sides.
  std::unique_ptr<google::protobuf::Message> after(before->New());
  after->CopyFrom(*before);
  if (Error err = fieldmask::PatchWithResetMask(after.get(), *patch, resetMask->get())) {
    return internal(err, "patch the data");
  }

  auto original = output::MarshalOutput(*before, emitUnpopulated);
  if (!original.ok()) return internal(original.error(), "marshal original");
  auto updated = output::MarshalOutput(*after, emitUnpopulated);
  if (!updated.ok()) return internal(updated.error(), "marshal updated");
  // The caller reads the empty list as nothing to update, so this return has to come before
  // redaction, which can make two different values look alike.
  if (*original == *updated) return std::vector<std::string>{};

  // The diff reaches the terminal, so both sides are shown redacted; whether
  // there is anything to update was decided on the real values above. Only
  // values a side holds are hidden, so that a secret set on one side only
  // shows as a change and none appears where neither side has one.
  redact::SanitizeSetFields(*before);
  redact::SanitizeSetFields(*after);
  auto shownBefore = output::MarshalOutput(*before, emitUnpopulated);
  if (!shownBefore.ok()) return internal(shownBefore.error(), "marshal original");
  auto shownAfter = output::MarshalOutput(*after, emitUnpopulated);
  if (!shownAfter.ok()) return internal(shownAfter.error(), "marshal updated");

  auto lines = UnifiedDiff(SplitLines(*shownBefore), SplitLines(*shownAfter), kContextLines);
  if (!lines.ok()) return internal(lines.error(), "diff calculation");
  // A change of hidden values alone still needs the user's consent, though
  // the redacted sides read the same.
  if (lines->empty()) lines->push_back(std::string(kOnlyHiddenChange) + "\n");
  return lines;
}

void PrintUpdateDiff(command::Command& cmd, const std::vector<std::string>& lines, bool color) {
  const bool off = !color;
  const output::Color title({kTitleColor, kBold}, off);
  const output::Color added({kAddedColor}, off);
  const output::Color removed({kRemovedColor}, off);
  const output::Color range({kRangeColor}, off);

  std::string text = title.Sprint("Examine the update to be performed:") + "\n";
  for (const std::string& full : lines) {
    std::string_view line = full;
    // Line endings come off before colouring so that the colour codes close ahead of the break. A
    // line left empty is handled apart because front() on an empty view is undefined.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      text += "\n";
      continue;
    }
    switch (line.front()) {
      case '+':
        text += added.Sprint(line);
        break;
      case '-':
        text += removed.Sprint(line);
        break;
      case '@':
        text += range.Sprint(line);
        break;
      default:
        text += line;
    }
    text += "\n";
  }
  output::PrintText(cmd, text);
}

Error ConfirmUpdate(const Context& ctx, command::Command& cmd, const google::protobuf::Message& current,
                    const google::protobuf::Message& request, bool defaultYes, bool emitUnpopulated) {
  auto lines = UpdateDiffLines(ctx, current, request, emitUnpopulated);
  if (!lines.ok()) return lines.error();
  if (lines->empty()) return clierrors::NewInvalidArgumentError(errors::New("nothing to update"));

  const bool color = cli::GlobalFlags().Color;
  PrintUpdateDiff(cmd, *lines, color);

  interactive::Streams streams{cmd.InOrStdin(), cmd.OutOrStdout(), color};
  auto answer = interactive::Confirm(streams, "Do you want to perform this update?", defaultYes);
  // A prompt that fails counts as a refusal, and both end in the same cancelled error, so nothing
  // but a yes lets the update go ahead.
  if (!answer.ok() || !*answer) return clierrors::NewCancelledByUserError(errors::New("update cancelled"));
  // An empty Error tells the caller to go ahead; sending the update is left to it.
  return nullptr;
}

}  // namespace tarvix::diff
