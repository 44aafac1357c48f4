// The reset mask of an update document, read once as the request reader
// reads it; prints figures.
#include <benchmark/benchmark.h>

#include <string>

#include "cli/input/decode/doc_mask.h"
#include "cli/input/decode/doc_node.h"

namespace {

// A JSON update document carrying that many labels, read and masked.
void BM_DocumentMaskOfLabels(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  std::string doc = R"({"metadata":{"name":"d","labels":{)";
  for (int i = 0; i < keys; ++i) {
    if (i) doc += ",";
    doc += "\"key-" + std::to_string(i) + "\":\"v\"";
  }
  doc += "}}}";
  for (auto _ : state) {
    auto read = tarvix::inputdecode::ParseJSONDocument(doc);
    auto m = tarvix::inputdecode::DocumentMask(*read);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * keys);
}
BENCHMARK(BM_DocumentMaskOfLabels)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same labels in YAML.
void BM_YAMLDocumentMaskOfLabels(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  std::string doc = "metadata:\n  name: d\n  labels:\n";
  for (int i = 0; i < keys; ++i) doc += "    key-" + std::to_string(i) + ": v\n";
  for (auto _ : state) {
    auto read = tarvix::inputdecode::ParseYAMLDocument(doc);
    auto m = tarvix::inputdecode::DocumentMask(*read);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * keys);
}
BENCHMARK(BM_YAMLDocumentMaskOfLabels)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
