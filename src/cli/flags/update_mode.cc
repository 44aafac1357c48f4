/*
 * Chooses between patch and full from two boolean flags, falling back on whether an input document
 * is present.
 */
#include "cli/flags/update_mode.h"

#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"

namespace tarvix::flags {

Result<UpdateMode> GetUpdateMode(const command::Flag* patch, const command::Flag* full, std::string_view input) {
  if (patch == nullptr || full == nullptr) {
    return clierrors::NewInternalError(errors::New("'patch' or 'full' flag is nil"));
  }
  const bool patchOn = patch->value->String() == "true";
  const bool fullOn = full->value->String() == "true";
  const UpdateMode patchMode(kUpdateModePatch);
  const UpdateMode fullMode(kUpdateModeFull);
  if (patch->changed) {
    // Equal states settle nothing: both true ask for two modes, both false rule out both.
    if (full->changed && patchOn == fullOn) {
      return clierrors::NewInvalidArgumentError(
          errors::New("please use '--patch=true' to update only set fields or '--full=true' for a complete "
                      "resource update"));
    }
    // If both were given they differ here, so patch alone decides, and --patch=false means full.
    return patchOn ? patchMode : fullMode;
  }
  if (full->changed) return fullOn ? fullMode : patchMode;
  if (!input.empty() || !cli::GlobalFlags().File.empty()) return fullMode;
  return patchMode;
}

}  // namespace tarvix::flags
