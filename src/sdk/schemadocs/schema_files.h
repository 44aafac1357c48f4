// The generated descriptor table of every schema file, as the schema indexer
// lists them (see indexer.cc): what registers a file with protobuf's
// generated pool on first use.
#pragma once

#include <google/protobuf/generated_message_reflection.h>

#include <cstddef>

namespace tarvix::schemadocs {

struct SchemaFile {
  const char* name;  // "tarvix/compute/v1/instance.proto"
  const google::protobuf::internal::DescriptorTable* table;
};

// In file name order (byte order).
extern const SchemaFile kSchemaFiles[];
extern const std::size_t kSchemaFileCount;

}  // namespace tarvix::schemadocs
