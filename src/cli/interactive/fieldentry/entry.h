// Field-by-field entry of a create request: the request's schema decides
// which fields are asked and how (enums and bools as select lists, messages
// as nested sections, oneofs as a choice, lists and maps as "a,b" and
// "k=v" texts, maps of messages through an action list); a preview of the
// whole request then offers to apply, correct or abort.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"
#include "cli/interactive/fieldentry/prompts.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

namespace tarvix::interactive {

inline constexpr std::string_view kFileNote =
    "Note: You can use the contents of a file for a string field by prefixing the value with 'file:'. "
    "Example:\ncloud-init-user-data (string): file: ~/tmp/user_data.txt\n";

struct EntryOptions {
  // The command's short description, shown first when set.
  std::string shortDescription;
  // --color: headings in bold and the preview in green.
  bool color = false;
  // The usage text of the command's flag with this (normalised) name; empty
  // when there is no such flag.
  std::function<std::string(std::string_view flagName)> flagUsage;
  // The request as the preview shows it (the --format output, unpopulated
  // fields left out), given a copy whose secrets that are set are hidden.
  std::function<Result<std::string>(const google::protobuf::Message&)> render;
};

// Fills request in place. Abort gives a CancelledByUserError; a prompt's
// interrupt and end of input stay recognisable through its wrapping.
Error InteractiveInput(EntryPrompts& prompts, google::protobuf::Message& request, const EntryOptions& options);

// --- schema rules of the walk (exposed for tests) ---

// The path as a flag name: "metadata" and "spec" left out, joined with "-",
// in kebab case.
std::string flagName(const std::vector<std::string>& path);
// Identifiers in kebab case: cloud_init_user_data and CloudInitUserData give
// cloud-init-user-data.
std::string toKebab(std::string_view s);
// The flag name and the field's tags: "start-at (required) (timestamp)
// 2006-01-02T15:04:05Z07:00".
std::string labelFromField(const std::vector<std::string>& path, const google::protobuf::FieldDescriptor* field);
// Never asked: deprecated (unless effectively required), output-only,
// identifiers, repeated enums and resource_version.
bool mustBeSkipped(const google::protobuf::FieldDescriptor* field);
// A list or map with elements; any other field that is present.
bool isFieldPopulated(const google::protobuf::Message& msg, const google::protobuf::FieldDescriptor* field);

}  // namespace tarvix::interactive
