#include "cli/api/engine/positional_hints.h"

#include <google/protobuf/descriptor.h>

#include <string_view>

#include "cli/api/engine/command_state.h"
#include "sdk/proto/redact/sanitize.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::engine {

namespace pb = google::protobuf;

namespace {

// Fields that shape a listing rather than name what is asked for.
bool isListControl(std::string_view name) { return name == "page_token" || name == "filter" || name == "region"; }

bool isIDField(const pb::FieldDescriptor& field) {
  return field.name().ends_with("_id") || field.options().HasExtension(tarvix::tvid);
}

}  // namespace

input::WordHints PositionalWordHints(const CommandState& state) {
  const pb::Descriptor& request = *state.method->input_type();
  input::WordHints hints{.mayBeSecret = redact::HoldsSecretField(request)};
  int names = 0;
  for (const auto& pf : state.protoFlags) {
    const pb::FieldDescriptor* f = pf->field;
    // Only the request's own text fields: a word is one value, and a nested
    // field's flag is rarely what a bare word stands for.
    if (f == nullptr || f->containing_type() != &request || pf->path != f->name() || f->is_repeated() ||
        f->type() != pb::FieldDescriptor::TYPE_STRING || f->name() == "id") {
      continue;
    }
    // A hint never points to a flag the help does not show or advise.
    if (pf->flag->hidden || !pf->flag->deprecated.empty() || pf->deprecatedBy != nullptr) continue;
    const std::string flag = "--" + pf->flag->name;
    if (isIDField(*f)) {
      const auto& types = f->options().GetExtension(tarvix::tvid).resource();
      hints.idFlags.push_back({.flag = flag, .types = {types.begin(), types.end()}});
    } else if (!isListControl(f->name())) {
      ++names;
      hints.nameFlag = flag;
    }
  }
  if (names != 1) hints.nameFlag.clear();
  return hints;
}

}  // namespace tarvix::engine
