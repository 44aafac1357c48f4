#include "cli/api/engine/positional_hints.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <string_view>

#include "cli/api/engine/command_state.h"
#include "cli/api/engine/schema_info.h"
#include "cli/api/engine/service_table.h"
#include "sdk/proto/redact/sanitize.h"
#include "sdk/services/fill_rule.h"
#include "tarvix/annotations.pb.h"
#include "sdk/schemadocs/resource_id.h"

namespace tarvix::engine {

namespace pb = google::protobuf;

namespace {

// Fields that shape a listing rather than name what is asked for.
bool isListControl(std::string_view name) { return name == "page_token" || name == "filter" || name == "region"; }

constexpr std::string_view kMetadata = "tarvix.common.v1.ResourceMetadata";

bool isIDField(const pb::FieldDescriptor& field) {
  return field.name() == "id" || field.name().ends_with("_id") || field.options().HasExtension(tarvix::tvid);
}

}  // namespace

input::WordHints PositionalWordHints(const CommandState& state) {
  const pb::Descriptor& request = *state.method->input_type();
  const pb::ServiceDescriptor* service = state.method->service();
  input::WordHints hints{.mayBeSecret = redact::HoldsSecretField(request),
                         .ownTypes = schemadocs::ServiceResourceTypes(*service)};
  int names = 0;
  std::string metadataName;
  for (const auto& pf : state.protoFlags) {
    const pb::FieldDescriptor* f = pf->field;
    if (f == nullptr || f->is_repeated() || f->type() != pb::FieldDescriptor::TYPE_STRING) continue;
    // A hint never points to a flag the help does not show or advise.
    if (pf->flag->hidden || !pf->flag->deprecated.empty() || pf->deprecatedBy != nullptr) continue;
    // A flag whose alias the help shows in its place is named so.
    std::string flag = "--" + pf->flag->name;
    if (state.entry != nullptr) {
      for (const auto& a : state.entry->flagAliases) {
        if (a.flag == pf->flag->name && a.hideOriginal && !a.hidden) flag = "--" + a.alias;
      }
    }
    if (pf->flag->name == "id") continue;
    const bool top = f->containing_type() == &request && pf->path == f->name();
    // The resource's metadata names it and its parent in a create or an
    // update, as the top-level fields do in other requests.
    const bool metadata = f->containing_type()->full_name() == kMetadata && pf->path == "metadata." + f->name();
    // A key's identity is a message of its own: its members are the ID.
    const bool identity = !top && pf->path == "id." + f->name();
    if (isIDField(*f)) {
      std::vector<std::string> types = schemadocs::IDFieldTypes(*f, nullptr);
      // The parent's types are those the profile's parent is filled in by.
      if (metadata && f->name() == "parent_id") types = services::ParentFillOf(*state.method).allowedTypes;
      // A nested ID flag is what a bare word stands for only when it takes
      // the word's very type.
      if (!top && !metadata && !identity && types.empty()) continue;
      hints.idFlags.push_back({.flag = flag, .types = std::move(types), .identity = f->name() == "id"});
    } else if (metadata && f->name() == "name") {
      metadataName = flag;
    } else if (top && !isListControl(f->name())) {
      ++names;
      hints.nameFlag = flag;
    }
  }
  if (names != 1) hints.nameFlag.clear();
  if (!metadataName.empty()) hints.nameFlag = metadataName;
  hints.creates = CreatesResource(*state.method);
  hints.isKind = schemadocs::IsSchemaIDKind;
  hints.isParentKind = schemadocs::IsSchemaParentKind;
  return hints;
}

Error RefuseDroppedWord(const CommandState& state, const input::PositionalArgs& args) {
  input::WordHints hints = PositionalWordHints(state);
  for (const command::FlagPtr& f : state.flags) {
    if (f->changed) hints.givenFlags.push_back("--" + f->name);
  }
  return input::RefuseDroppedWord(args, hints);
}

bool LacksWhatItIsMadeFrom(const CommandState& state, const pb::Message& request) {
  if (state.entry == nullptr || state.entry->madeFrom.empty()) return false;
  const pb::Message* message = &request;
  std::string_view path = state.entry->madeFrom;
  while (true) {
    const size_t dot = path.find('.');
    const pb::FieldDescriptor* f = message->GetDescriptor()->FindFieldByName(std::string(path.substr(0, dot)));
    // A path the schema does not hold is a mistake of the table, which
    // refuses no word.
    if (f == nullptr || f->is_repeated()) return false;
    const pb::Reflection& r = *message->GetReflection();
    if (dot == std::string_view::npos) {
      if (f->has_presence()) return !r.HasField(*message, f);
      return f->cpp_type() == pb::FieldDescriptor::CPPTYPE_STRING ? r.GetString(*message, f).empty() : false;
    }
    if (f->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) return false;
    if (!r.HasField(*message, f)) return true;
    message = &r.GetMessage(*message, f);
    path = path.substr(dot + 1);
  }
}

}  // namespace tarvix::engine
