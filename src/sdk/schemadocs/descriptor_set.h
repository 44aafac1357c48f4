// The schema's descriptor set with source info (a serialized
// google.protobuf.FileDescriptorSet of every schema file and its imports),
// embedded in the program at build time.
#pragma once

#include <string_view>

namespace tarvix::schemadocs {

// The serialized set; valid for the life of the program.
std::string_view EmbeddedDescriptorSet();

}  // namespace tarvix::schemadocs
