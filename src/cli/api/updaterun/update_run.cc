/*
 * Carries the steps that update commands share: registering flags, choosing between patch and full
 * mode, editing labels, working out which fields change, and sending the reset mask as a call
 * header. The current resource is read lazily through CurrentResource, so label edits and the diff
 * can share one read. Label edits write to the flags request and so belong before anything that
 * inspects the finished request. Attaching the mask returns a new context, which the update call
 * must use.
 */
#include "cli/api/updaterun/update_run.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <vector>

#include "base/log/logger.h"
#include "cli/command/flags.h"
#include "cli/errors/kinds.h"
#include "cli/flags/reset_mask.h"
#include "cli/api/opending/finish.h"
#include "cli/api/opending/service_calls.h"
#include "cli/output/diff/confirm_update.h"
#include "sdk/metadata/metadata.h"
#include "sdk/proto/fieldmask/grpcheader/reset_mask_header.h"
#include "sdk/proto/fieldmask/mask/mask.h"
#include "sdk/proto/fieldmask/protobuf/reset_mask.h"
#include "sdk/services/client.h"

namespace tarvix::updaterun {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// The flags write into *values when they are parsed, so it must outlive the flag set. Patch is on
// and full is off by default; which one applies is settled later by DecideUpdateMode.
void AddUpdateFlags(command::FlagSet& flags, UpdateFlagValues* values, bool canReadCurrent, bool returnsResource,
                    bool withAsync) {
  flags.BoolVar(&values->patch, "patch", "", true, "Update only specified fields");
  flags.BoolVar(&values->full, "full", "", false,
                "Update full resource state. Automatically set to true if the --file or argument provided");
  flags.StringArrayVar(&values->clearMask, "clear-mask", "", {},
                       "Reset-mask field paths to clear in patch mode. Can be repeated");
  // A diff needs the current state to compare with, so the flag exists only where that can be
  // read.
  if (canReadCurrent) flags.BoolVar(&values->diff, "diff", "", false, "Show diff of resource before committing update");
  if (!withAsync) return;
  flags.BoolVar(&values->async, "async", "", false, opending::AsyncUsage(returnsResource));
}

// Both flags are tied to the same mask path, metadata.labels, as they edit one map rather than
// fields of their own.
void AddLabelFlags(command::FlagSet& flags, LabelValues* values, const std::string& labelsComment) {
  auto add = flags.StringToStringVar(&values->add, kLabelsAddFlag, "", {}, "Add values to " + labelsComment);
  auto remove = flags.StringSliceVar(&values->remove, kLabelsRemoveFlag, "", {}, "Remove values from " + labelsComment);
  add->annotations[flags::kAnnotationFieldMask] = {"metadata.labels"};
  add->annotations["generated_from_proto"] = {"true"};
  // Only the removing flag forces a reset. Taking away the last label leaves an empty map, which a
  // protobuf message cannot tell from one that was never set.
  remove->annotations[flags::kAnnotationForceReset] = {"true"};
  remove->annotations[flags::kAnnotationFieldMask] = {"metadata.labels"};
  remove->annotations["generated_from_proto"] = {"true"};
}

// Looks the two flags up by name, so they must have been registered through AddUpdateFlags first.
// A positional input takes part in the choice as well as the flags.
Result<flags::UpdateMode> DecideUpdateMode(const command::FlagSet& flags, std::string_view positionalInput) {
  auto patch = flags.Lookup("patch");
  auto full = flags.Lookup("full");
  return flags::GetUpdateMode(patch.get(), full.get(), positionalInput);
}

// Nothing is read yet; the call waits for the first Get. The get method may be null, which then
// becomes an error there and not here.
CurrentResource::CurrentResource(const services::ServiceClient& client, const google::protobuf::MethodDescriptor* get,
                                 std::string id)
    : client_(client), get_(get), id_(std::move(id)) {}

CurrentResource::~CurrentResource() = default;

// Tries the read at most once and keeps the outcome, good or bad. Later calls return the same
// resource or the same error and do not use their context. The pointer refers to the message held
// in resource_, so it must not be used after this object is gone.
Result<const Message*> CurrentResource::Get(const Context& ctx) {
  if (!read_) {
    // Set before the attempt, so a failed read is remembered too and is not tried again.
    read_ = true;
    if (get_ == nullptr) {
      err_ = clierrors::NewInternalError(errors::New("the service cannot read the current resource"));
    } else {
      auto got = opending::GetByID(ctx, client_, *get_, id_);
      if (got.ok()) {
        resource_ = std::move(*got);
      } else {
        err_ = clierrors::NewExtraCallError(got.error());
      }
    }
  }
  if (err_) return err_;
  return static_cast<const Message*>(resource_.get());
}

namespace {

// Returns null unless the field exists and is a single message. Callers can then use GetMessage or
// MutableMessage on it, which protobuf reflection would treat as a fatal error for a repeated or
// scalar field.
const FieldDescriptor* messageField(const Message& m, const char* name) {
  const auto* f = m.GetDescriptor()->FindFieldByName(name);
  if (f == nullptr || f->is_repeated() || f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) return nullptr;
  return f;
}

// Gives "" alike for a message without metadata, for metadata that is not set and for an empty ID,
// so callers have one value to test.
std::string metadataID(const Message& m) {
  const auto* md = messageField(m, "metadata");
  if (md == nullptr || !m.GetReflection()->HasField(m, md)) return "";
  const Message& meta = m.GetReflection()->GetMessage(m, md);
  const auto* id = meta.GetDescriptor()->FindFieldByName("id");
  if (id == nullptr || id->cpp_type() != FieldDescriptor::CPPTYPE_STRING || id->is_repeated()) return "";
  return meta.GetReflection()->GetString(meta, id);
}

// The labels map field of a metadata message, or null.
const FieldDescriptor* labelsField(const Message& meta) {
  const auto* f = meta.GetDescriptor()->FindFieldByName("labels");
  return f != nullptr && f->is_map() ? f : nullptr;
}

// Copies the labels out through reflection, since the concrete metadata type is not known here.
// Without a labels field the result is empty. Keys and values must both be strings, as GetString
// is fatal on other types.
std::map<std::string, std::string> readLabels(const Message& meta) {
  std::map<std::string, std::string> out;
  const auto* f = labelsField(meta);
  if (f == nullptr) return out;
  const auto* r = meta.GetReflection();
  const auto* key = f->message_type()->map_key();
  const auto* value = f->message_type()->map_value();
  for (int i = 0; i < r->FieldSize(meta, f); ++i) {
    const Message& entry = r->GetRepeatedMessage(meta, f, i);
    out[entry.GetReflection()->GetString(entry, key)] = entry.GetReflection()->GetString(entry, value);
  }
  return out;
}

// Replaces the whole map instead of merging into it, so a label missing from the argument is gone
// afterwards. The labels field must exist: it is not tested here, and ApplyLabelEdits tests it
// before calling.
void writeLabels(Message* meta, const std::map<std::string, std::string>& labels) {
  const auto* f = labelsField(*meta);
  const auto* r = meta->GetReflection();
  r->ClearField(meta, f);
  const auto* key = f->message_type()->map_key();
  const auto* value = f->message_type()->map_value();
  for (const auto& [k, v] : labels) {
    Message* entry = r->AddMessage(meta, f);
    entry->GetReflection()->SetString(entry, key, k);
    entry->GetReflection()->SetString(entry, value, v);
  }
}

// The fields a message sets, as a mask: a leaf per set scalar, list, map
// and well-known message; below another set message the fields it sets. A
// set message that sets nothing itself is a leaf when its presence is what
// it says (a oneof member, a type without fields), else it changes nothing.
Error addSetFields(const Message& m, mask::Mask& out, int depth) {
  // Message types can contain themselves, so the depth is bounded. The top call passes 0, and each
  // nested message adds one.
  if (depth >= mask::kMaxDepth) return mask::ErrRecursionTooDeep();
  std::vector<const FieldDescriptor*> fields;
  // ListFields reports what is set: lists and maps with entries, fields with presence that were
  // given, and plain scalars that differ from their default. A plain bool set to false is
  // therefore not collected.
  m.GetReflection()->ListFields(m, &fields);
  for (const FieldDescriptor* f : fields) {
    mask::MaskPtr sub = mask::New();
    if (!f->is_repeated() && f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE &&
        f->message_type()->well_known_type() == google::protobuf::Descriptor::WELLKNOWNTYPE_UNSPECIFIED) {
      TARVIX_RETURN_IF_ERROR(addSetFields(m.GetReflection()->GetMessage(m, f), *sub, depth + 1));
      const bool presenceSpeaks = f->real_containing_oneof() != nullptr || f->message_type()->field_count() == 0;
      // Take a request whose spec holds just an empty message a. If a is a oneof member, the mask
      // becomes spec.a. If not, a is skipped, the mask for spec stays empty, and spec is skipped
      // in turn.
      if (sub->IsEmpty() && !presenceSpeaks) continue;
    }
    out.FieldParts[std::string(f->name())] = std::move(sub);
  }
  return nullptr;
}

}  // namespace

// Starts from the fields the request sets and adds those the update would reset. A patch that sets
// spec.cidr with metadata.labels in its reset mask thus yields both paths. The given masks are
// left unchanged, as merging goes into a new one.
Result<std::shared_ptr<mask::Mask>> ChangedByUpdate(const flags::UpdateMode& mode, const Message& request,
                                                    const mask::Mask* resetMask, const mask::Mask* inputMask) {
  auto changed = mask::New();
  if (Error err = addSetFields(request, *changed, 0)) {
    return clierrors::NewInternalError(errors::Wrap(err, "collect the fields the update sets"));
  }
  if (mode == flags::kUpdateModePatch) {
    for (const mask::Mask* m : {resetMask, inputMask}) {
      if (Error err = changed->Merge(m)) return clierrors::NewInternalError(err);
    }
    return changed;
  }
  // In full mode resetMask and inputMask play no part; the reset fields are worked out from the
  // request itself.
  auto replaced = fieldmask::ResetMaskFromMessage(&request);
  if (!replaced) return clierrors::NewInternalError(replaced.error());
  if (Error err = changed->Merge(replaced->get())) return clierrors::NewInternalError(err);
  return changed;
}

// An ID given by flags wins over the one in the input document. The result is "" when neither has
// one.
std::string ResourceIDForRead(const Message& flagsRequest, const Message& inputRequest) {
  std::string id = metadataID(flagsRequest);
  return id.empty() ? metadataID(inputRequest) : id;
}

// Works out the complete label map and writes it into the flags request. With current labels a=1
// and b=2, adding b=3 and c=4 and removing a gives b=3 and c=4. If the read fails, the labels in
// the request stay as they were.
Error ApplyLabelEdits(const Context& ctx, const command::FlagSet& flags, const LabelValues& values,
                      Message* flagsRequest, CurrentResource& current) {
  const bool adding = flags.Changed(kLabelsAddFlag);
  const bool removing = flags.Changed(kLabelsRemoveFlag);
  // Leaving here keeps an update without label edits from reading the current resource.
  if (!adding && !removing) return nullptr;
  const auto* md = messageField(*flagsRequest, "metadata");
  if (md == nullptr) return clierrors::NewInternalError(errors::New("the request has no metadata"));
  // MutableMessage creates the metadata if the request had none, so from here on it counts as set.
  Message* meta = flagsRequest->GetReflection()->MutableMessage(flagsRequest, md);
  if (labelsField(*meta) == nullptr) return clierrors::NewInternalError(errors::New("the metadata has no labels"));

  std::map<std::string, std::string> labels;
  // Labels given outright are the base for the edits, and no read is needed. Otherwise the base is
  // what the resource has now, since the edits are sent as a whole map.
  if (flags.Changed(kLabelsFlag)) {
    labels = readLabels(*meta);
  } else {
    auto resource = current.Get(ctx);
    if (!resource.ok()) return resource.error();
    const auto* rmd = messageField(**resource, "metadata");
    if (rmd != nullptr && (*resource)->GetReflection()->HasField(**resource, rmd)) {
      labels = readLabels((*resource)->GetReflection()->GetMessage(**resource, rmd));
    }
  }
  if (adding) {
    for (const auto& [k, v] : values.add) labels[k] = v;
  }
  // Removal comes last, so a key that is both added and removed ends up absent. Erasing a key that
  // is not there does nothing.
  if (removing) {
    for (const auto& k : values.remove) labels.erase(k);
  }
  writeLabels(meta, labels);
  return nullptr;
}

log::Logger ModeLogger(const log::Logger& logger, const flags::UpdateMode& mode) {
  return logger.With(log::String("mode", mode));
}

namespace {

// A mask the header cannot carry comes from the user's input (--clear-mask,
// the input document's keys); any other failure of the header is the CLI's.
Error headerFailure(const Error& err) {
  if (errors::Is(err, grpcheader::ErrUnsendableMask())) return clierrors::NewBadInputError(err);
  return clierrors::NewInternalError(err);
}

}  // namespace

// Tests both masks without merging or changing them, so it can run ahead of AttachPatchResetMask
// and report a bad path early. Other modes pass at once, because no mask is attached for them. A
// null mask is skipped.
Error CheckPatchResetMask(const flags::UpdateMode& mode, const mask::Mask* resetMask, const mask::Mask* inputMask) {
  if (mode != flags::kUpdateModePatch) return nullptr;
  // Merging makes no key of its own: each part can travel when both can.
  for (const mask::Mask* part : {resetMask, inputMask}) {
    if (part == nullptr) continue;
    if (Error err = grpcheader::CheckSendable(grpcheader::kResetMaskHeader, *part)) return headerFailure(err);
  }
  return nullptr;
}

// Returns the context to use for the update call, with the mask added as outgoing metadata.
// Outside patch mode the context comes back as it was.
Result<Context> AttachPatchResetMask(const Context& ctx, const flags::UpdateMode& mode, mask::Mask& resetMask,
                                     const mask::Mask* inputMask, const log::Logger& logger) {
  if (mode != flags::kUpdateModePatch) return ctx;
  // This changes the caller's mask: afterwards resetMask holds the union of both, the same set of
  // paths that goes into the header.
  if (Error err = resetMask.Merge(inputMask)) return clierrors::NewInternalError(err);
  auto header = grpcheader::MaskHeader(grpcheader::kResetMaskHeader, resetMask);
  if (!header.ok()) return headerFailure(header.error());
  logger.Debug("Reset mask added", log::String("mask", header->second));
  return metadata::AppendOutgoing(ctx, header->first, header->second);
}

// Without an ID in the request there is nothing to compare with, so this returns without showing a
// diff and without an error. Otherwise it uses the resource that CurrentResource may already hold
// from the label edits, and passes on whatever ConfirmUpdate returns.
Error ConfirmDiff(const Context& ctx, command::Command& cmd, CurrentResource& current, const Message& request) {
  if (metadataID(request).empty()) return nullptr;
  auto resource = current.Get(ctx);
  if (!resource.ok()) return resource.error();
  return diff::ConfirmUpdate(ctx, cmd, **resource, request, false, false);
}

}  // namespace tarvix::updaterun
