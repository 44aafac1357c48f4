// The pieces of the update commands' run that come after the request is
// assembled: the family's extra flags, the label flags applied on top of
// the resource's current labels, the update mode, the reset-mask header of
// a patch update, and the diff shown before the update is sent. The current
// resource is read at most once per run, and only when needed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "cli/flags/update_mode.h"

namespace google::protobuf {
class Message;
class MethodDescriptor;
}  // namespace google::protobuf
namespace tarvix::command {
class Command;
class FlagSet;
}  // namespace tarvix::command
namespace tarvix::log {
class Logger;
}  // namespace tarvix::log
namespace tarvix::mask {
struct Mask;
}  // namespace tarvix::mask
namespace tarvix::services {
class ServiceClient;
}  // namespace tarvix::services

namespace tarvix::updaterun {

// The values of the family's extra flags.
struct UpdateFlagValues {
  bool patch = true;
  bool full = false;
  std::vector<std::string> clearMask;
  bool diff = false;
  bool async = false;
};

// --patch, --full, --clear-mask, --diff (only when the service can read the
// current resource) and --async (only for an update that answers with an
// operation; its usage promises the resource when the run prints it), in
// this order.
void AddUpdateFlags(command::FlagSet& flags, UpdateFlagValues* values, bool canReadCurrent,
                    bool returnsResource = true, bool withAsync = true);

// The values of --labels-add and --labels-remove; whether each was given
// is the flag set's changed mark.
struct LabelValues {
  std::map<std::string, std::string> add;
  std::vector<std::string> remove;
};

inline constexpr char kLabelsFlag[] = "labels";
inline constexpr char kLabelsAddFlag[] = "labels-add";
inline constexpr char kLabelsRemoveFlag[] = "labels-remove";

// Defines --labels-add and --labels-remove (proto flags of metadata.labels,
// --labels-remove forcing the reset) with usages built from the labels
// field's comment.
void AddLabelFlags(command::FlagSet& flags, LabelValues* values, const std::string& labelsComment);

// The command's update mode from --patch, --full and the input document
// (the positional one, or the global --file).
Result<flags::UpdateMode> DecideUpdateMode(const command::FlagSet& flags, std::string_view positionalInput);

// The resource as the service holds it before the update, read with Get by
// the ID given at construction at most once: the first outcome, resource or
// error, is kept. A failed read is an ExtraCallError.
class CurrentResource {
 public:
  CurrentResource(const services::ServiceClient& client, const google::protobuf::MethodDescriptor* get,
                  std::string id);
  ~CurrentResource();

  Result<const google::protobuf::Message*> Get(const Context& ctx);
  bool Read() const { return read_; }
  const std::string& ID() const { return id_; }

 private:
  const services::ServiceClient& client_;
  const google::protobuf::MethodDescriptor* get_;
  std::string id_;
  bool read_ = false;
  std::unique_ptr<google::protobuf::Message> resource_;
  Error err_;
};

// The ID the current resource is read by: metadata.id of the flags request,
// else that of the input request (an ID that only the document names).
std::string ResourceIDForRead(const google::protobuf::Message& flagsRequest,
                              const google::protobuf::Message& inputRequest);

// --labels-add and --labels-remove applied to the flags request's
// metadata.labels, starting from the current labels (one read).
Error ApplyLabelEdits(const Context& ctx, const command::FlagSet& flags, const LabelValues& values,
                      google::protobuf::Message* flagsRequest, CurrentResource& current);

// The logger of the rest of an update run: every record carries `mode`.
log::Logger ModeLogger(const log::Logger& logger, const flags::UpdateMode& mode);

// Patch mode: nil when the reset mask that AttachPatchResetMask will send
// (resetMask with inputMask, either may be null) can travel as X-ResetMask;
// else a BadInputError naming the first path that cannot. So a run refuses
// it before any call. Full mode sends no mask of its own: always nil.
Error CheckPatchResetMask(const flags::UpdateMode& mode, const mask::Mask* resetMask, const mask::Mask* inputMask);

// Patch mode: the input mask is merged into the reset mask, "Reset mask
// added" is logged and the mask is appended to the context's outgoing
// metadata as X-ResetMask (an empty mask as an empty value). Full mode
// gives ctx unchanged. A mask the header cannot carry is a BadInputError as
// in CheckPatchResetMask; other failures are InternalErrors.
Result<Context> AttachPatchResetMask(const Context& ctx, const flags::UpdateMode& mode, mask::Mask& resetMask,
                                     const mask::Mask* inputMask, const log::Logger& logger);

// What the update changes, the part of the request that validate-only mode
// checks: the fields the request sets, and the paths of the reset mask that
// goes with it. In patch mode that is resetMask (the flags' and
// --clear-mask) with inputMask (the document's fields); in full mode the
// request's full-replacement mask, every field it leaves empty but the
// immutable ones. Failures are InternalErrors.
Result<std::shared_ptr<mask::Mask>> ChangedByUpdate(const flags::UpdateMode& mode,
                                                    const google::protobuf::Message& request,
                                                    const mask::Mask* resetMask, const mask::Mask* inputMask);

// --diff: when the request names a resource (metadata.id), shows the diff
// against the current resource and asks, default no; nothing otherwise.
// "nothing to update", "update cancelled" and a failed read end the run.
Error ConfirmDiff(const Context& ctx, command::Command& cmd, CurrentResource& current,
                  const google::protobuf::Message& request);

}  // namespace tarvix::updaterun
