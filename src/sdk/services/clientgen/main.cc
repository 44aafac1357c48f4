// protoc-gen-tarvix-clients: see generator.h.
#include <google/protobuf/compiler/plugin.h>

#include "sdk/services/clientgen/generator.h"

// PluginMain reads protoc's request from standard input and writes the response to standard
// output.
int main(int argc, char* argv[]) {
  tarvix::clientgen::ClientGenerator generator;
  return google::protobuf::compiler::PluginMain(argc, argv, &generator);
}
