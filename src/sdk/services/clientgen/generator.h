// The protoc plugin that writes the SDK's typed service clients.
//
// Run per schema file, it writes the file's clients: for each service an
// interface, its implementation over the generic service client, and a
// constructor. Run with the parameter "index" over every schema file (the
// common ones aside), it writes the accessor tree (Services per level), the
// registration of every service's address name and the table of every
// client's methods.
#pragma once

#include <google/protobuf/compiler/code_generator.h>

#include <string>
#include <vector>

namespace tarvix::clientgen {

class ClientGenerator : public google::protobuf::compiler::CodeGenerator {
 public:
  bool Generate(const google::protobuf::FileDescriptor* file, const std::string& parameter,
                google::protobuf::compiler::GeneratorContext* context, std::string* error) const override;
  bool GenerateAll(const std::vector<const google::protobuf::FileDescriptor*>& files, const std::string& parameter,
                   google::protobuf::compiler::GeneratorContext* context, std::string* error) const override;
  uint64_t GetSupportedFeatures() const override { return FEATURE_PROTO3_OPTIONAL; }
};

}  // namespace tarvix::clientgen
