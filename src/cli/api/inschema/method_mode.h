// Which family a generated command's method belongs to, as far as its input
// is concerned: it decides which request fields get flags and which are
// read-only in the command's input schema.
#pragma once

namespace google::protobuf {
class MethodDescriptor;
}  // namespace google::protobuf

namespace tarvix::inschema {

enum class MethodMode {
  Plain,
  Create,  // identifier fields are the server's to choose
  Update,  // immutable fields can no longer change
};

// Update for the methods named "Update" and "UpdateBulk", Create for
// "Create", Plain for every other method.
MethodMode MethodModeOf(const google::protobuf::MethodDescriptor& method);

}  // namespace tarvix::inschema
