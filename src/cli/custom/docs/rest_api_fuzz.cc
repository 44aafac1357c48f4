// The OpenAPI document `docs rest-api` reads: whatever file reads, the
// navigation made of its endpoints must be JSON.
#include <nlohmann/json.hpp>

#include <string>

#include "cli/custom/docs/rest_api.h"
#include "cli/output/marshal/json_writer.h"
#include "testing/fuzz/check.h"
#include "testing/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvix;
  static fuzz::MemoryFile file;
  file.Set(data, size);
  auto endpoints = cli::docs::LoadOpenAPIEndpoints(file.Path());
  if (!endpoints.ok()) return 0;
  marshal::Node top = marshal::Node::Object();
  top.Add("pages", cli::docs::RestAPIPages(std::move(*endpoints)));
  const std::string written = marshal::WriteJSON(top, marshal::JSONStyle{2, true});
  fuzz::Check(nlohmann::json::accept(written), "the navigation is not JSON: " + written);
  return 0;
}
