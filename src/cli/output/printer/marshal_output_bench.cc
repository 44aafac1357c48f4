// Prints a list of 10,000 compute instances in each output kind
// (json, yaml, table, jsonpath), from the message to the bytes written, and
// reports the time per list, the output size, the list's wire size and the
// process's peak resident memory. The Print benchmarks print one response
// holding the list; the ListAll ones print it as list --all does, from 100
// pages as they arrive (parsed from the wire) to the last byte.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/io/io.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/printer/list_output.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "tarvix/compute/v1/instance_service.pb.h"
#include "testing/fakecloud/sample_instances.h"

namespace {

using tarvix::compute::v1::ListInstancesResponse;

constexpr int kInstances = 10000;
constexpr int kPageSize = 100;

const ListInstancesResponse& instances() {
  static const ListInstancesResponse list = [] {
    ListInstancesResponse out = tarvix::fakecloud::SampleInstances(kInstances);
    out.set_next_page_token("page-2");
    return out;
  }();
  return list;
}

// Writes to a descriptor and counts the bytes.
class CountingWriter : public tarvix::io::FdWriter {
 public:
  explicit CountingWriter(int fd) : FdWriter(fd) {}
  tarvix::Error Write(std::string_view data) override {
    bytes += data.size();
    return FdWriter::Write(data);
  }
  size_t bytes = 0;
};

void report(benchmark::State& state, size_t bytes) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["output_MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["wire_MiB"] = static_cast<double>(instances().ByteSizeLong()) / (1 << 20);
  state.counters["peak_RSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

bool setFormat(benchmark::State& state, tarvix::cli::OutputFormat& format, const char* text) {
  if (auto err = format.Set(text)) {
    state.SkipWithError(err.Message().c_str());
    return false;
  }
  return true;
}

void printAs(benchmark::State& state, const char* formatText) {
  tarvix::cli::OutputFormat format;
  if (!setFormat(state, format, formatText)) return;
  const ListInstancesResponse& list = instances();
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  CountingWriter out(devNull);
  for (auto _ : state) {
    out.bytes = 0;
    auto text = tarvix::output::MarshalOutput(list, false, format);
    if (!text.ok()) {
      state.SkipWithError(text.error().Message().c_str());
      break;
    }
    if (auto err = tarvix::output::WriterPrintln(out, *text)) {
      state.SkipWithError(err.Message().c_str());
      break;
    }
  }
  close(devNull);
  report(state, out.bytes);
}

void printAllAs(benchmark::State& state, const char* formatText) {
  tarvix::cli::OutputFormat format;
  if (!setFormat(state, format, formatText)) return;
  // The pages as the wire brings them.
  std::vector<std::string> wire;
  for (int first = 0; first < kInstances; first += kPageSize) {
    ListInstancesResponse page;
    for (int i = first; i < first + kPageSize; ++i) *page.add_items() = instances().items(i);
    if (first + kPageSize < kInstances) page.set_next_page_token(std::to_string(first + kPageSize));
    wire.push_back(page.SerializeAsString());
  }
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  CountingWriter out(devNull);
  const auto* items = ListInstancesResponse::descriptor()->FindFieldByName("items");
  for (auto _ : state) {
    out.bytes = 0;
    tarvix::output::ListOutput all(ListInstancesResponse::default_instance(), items, format);
    ListInstancesResponse page;
    for (const std::string& bytes : wire) {
      page.ParseFromString(bytes);
      all.Add(page);
    }
    if (auto err = all.Print(out)) {
      state.SkipWithError(err.Message().c_str());
      break;
    }
  }
  close(devNull);
  report(state, out.bytes);
}

constexpr char kTemplate[] = R"(jsonpath={range .items[*]}{.metadata.id}{"\t"}{.status.state}{"\n"}{end})";

void BM_PrintJSON(benchmark::State& state) { printAs(state, "json"); }
void BM_PrintYAML(benchmark::State& state) { printAs(state, "yaml"); }
void BM_PrintTable(benchmark::State& state) { printAs(state, "table"); }
void BM_PrintJSONPath(benchmark::State& state) { printAs(state, kTemplate); }
void BM_ListAllJSON(benchmark::State& state) { printAllAs(state, "json"); }
void BM_ListAllYAML(benchmark::State& state) { printAllAs(state, "yaml"); }
void BM_ListAllTable(benchmark::State& state) { printAllAs(state, "table"); }
void BM_ListAllJSONPath(benchmark::State& state) { printAllAs(state, kTemplate); }

BENCHMARK(BM_PrintJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintYAML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintJSONPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAllJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAllYAML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAllTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAllJSONPath)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
