// Prints a list of 10,000 compute instances in each output kind
// (json, yaml, table, jsonpath), from the message to the bytes written, and
// reports the time per list, the output size, the list's wire size and the
// process's peak resident memory. Each kind is printed from three lists:
// near-copies of one instance (sample), whose output compresses far better
// than a real list's, and instances that vary as real ones do (varied, with
// an ed25519 key in each cloud-init text; varied_rsa, with an RSA 4096 key).
//   Print     one response holding the list, from the parsed message
//   Response  the same from the wire: the response parsed, then printed, as
//             a call that returns the whole list in one response does
//   ListAll   as list --all does, from 100 pages as they arrive (each parsed
//             from the wire) to the last byte; x_response is its CPU time
//             over Response's for the same list and kind (when that ran
//             first in the process), the figure list --all is held to
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <map>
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

struct List {
  ListInstancesResponse response;
  // The response, and its pages, as the wire brings them.
  std::string wire;
  std::vector<std::string> pages;
};

List listOf(ListInstancesResponse response) {
  List list;
  list.response = std::move(response);
  list.response.set_next_page_token("page-2");
  list.wire = list.response.SerializeAsString();
  for (int first = 0; first < kInstances; first += kPageSize) {
    ListInstancesResponse page;
    for (int i = first; i < first + kPageSize; ++i) *page.add_items() = list.response.items(i);
    if (first + kPageSize < kInstances) page.set_next_page_token(std::to_string(first + kPageSize));
    list.pages.push_back(page.SerializeAsString());
  }
  return list;
}

const List& listNamed(const std::string& name) {
  static const std::map<std::string, List> lists = [] {
    using tarvix::fakecloud::SSHKeys;
    std::map<std::string, List> out;
    out.emplace("sample", listOf(tarvix::fakecloud::SampleInstances(kInstances)));
    out.emplace("varied", listOf(tarvix::fakecloud::VariedInstances(kInstances, 1, SSHKeys::kEd25519)));
    out.emplace("varied_rsa", listOf(tarvix::fakecloud::VariedInstances(kInstances, 1, SSHKeys::kRSA4096)));
    return out;
  }();
  return lists.at(name);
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

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The CPU time per list of the Response benchmarks run so far, by list and
// format.
std::map<std::string, double>& responseSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

void report(benchmark::State& state, const List& list, size_t bytes) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["output_MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["wire_MiB"] = static_cast<double>(list.wire.size()) / (1 << 20);
  state.counters["peak_RSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

enum class Way { kPrint, kResponse, kListAll };

// Prints the list in the format the way named, each iteration a whole list
// to /dev/null.
void printList(benchmark::State& state, Way way, const std::string& listName, const std::string& formatText) {
  tarvix::cli::OutputFormat format;
  if (auto err = format.Set(formatText)) {
    state.SkipWithError(err.Message().c_str());
    return;
  }
  const List& list = listNamed(listName);
  const auto* items = ListInstancesResponse::descriptor()->FindFieldByName("items");
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  CountingWriter out(devNull);
  const double start = cpuSeconds();
  for (auto _ : state) {
    out.bytes = 0;
    tarvix::Error err;
    if (way == Way::kListAll) {
      tarvix::output::ListOutput all(ListInstancesResponse::default_instance(), items, format);
      ListInstancesResponse page;
      for (const std::string& bytes : list.pages) {
        page.ParseFromString(bytes);
        all.Add(page);
      }
      err = all.Print(out);
    } else {
      ListInstancesResponse parsed;
      if (way == Way::kResponse) parsed.ParseFromString(list.wire);
      auto text = tarvix::output::MarshalOutput(way == Way::kResponse ? parsed : list.response, false, format);
      err = text.ok() ? tarvix::output::WriterPrintln(out, *text) : text.error();
    }
    if (err) {
      state.SkipWithError(err.Message().c_str());
      break;
    }
  }
  const double perList = (cpuSeconds() - start) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  close(devNull);
  report(state, list, out.bytes);
  const std::string key = listName + " " + formatText;
  if (way == Way::kResponse) responseSeconds()[key] = perList;
  if (way == Way::kListAll && responseSeconds().count(key) > 0) {
    state.counters["x_response"] = perList / responseSeconds()[key];
  }
}

constexpr char kTemplate[] = R"(jsonpath={range .items[*]}{.metadata.id}{"\t"}{.status.state}{"\n"}{end})";

}  // namespace

int main(int argc, char** argv) {
  const std::pair<const char*, const char*> formats[] = {
      {"JSON", "json"}, {"YAML", "yaml"}, {"Table", "table"}, {"JSONPath", kTemplate}};
  const std::pair<const char*, Way> ways[] = {
      {"Print", Way::kPrint}, {"Response", Way::kResponse}, {"ListAll", Way::kListAll}};
  for (const char* listName : {"sample", "varied", "varied_rsa"}) {
    for (const auto& [formatName, formatText] : formats) {
      for (const auto& [wayName, way] : ways) {
        benchmark::RegisterBenchmark((std::string(wayName) + formatName + "/" + listName).c_str(),
                                     [way = way, listName, formatText = formatText](benchmark::State& state) {
                                       printList(state, way, listName, formatText);
                                     })
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
