// Prints a list of 10,000 compute instances in each output kind
// (json, yaml, table, jsonpath), from the message to the bytes written, and
// reports the time per list, the output size, the list's wire size and the
// process's peak resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <google/protobuf/text_format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/io/io.h"
#include "cli/output/format/outputformat.h"
#include "cli/output/printer/marshal_output.h"
#include "cli/output/printer/printer.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "tarvix/compute/v1/instance_service.pb.h"

namespace {

using tarvix::compute::v1::Instance;
using tarvix::compute::v1::ListInstancesResponse;

constexpr int kInstances = 10000;

// One instance as the API returns it; the list varies its names and numbers.
constexpr char kInstanceText[] = R"pb(
  metadata {
    parent_id: "project-e00a1b2c3d4e5f6a7b"
    labels { key: "team" value: "ml-platform" }
    labels { key: "owner" value: "someone@example.com" }
    region: "eu-north1"
  }
  spec {
    resources { platform: "gpu-h100-sxm" preset: "8gpu-128vcpu-1600gb" }
    boot_disk { attach_mode: READ_WRITE device_id: "boot" }
    secondary_disks { attach_mode: READ_ONLY device_id: "data-0" existing_disk { id: "computedisk-e00data" } }
    network_interfaces { subnet_id: "vpcsubnet-e00a1b2c3d4e5f6a7b" name: "eth0" ip_address {} }
    cloud_init_user_data: "#cloud-config\nusers:\n  - name: ubuntu\n"
    service_account_id: "serviceaccount-e00a1b2c3d4e5f6a7b"
    hostname: "node"
  }
  status {
    state: RUNNING
    network_interfaces { name: "eth0" mac_address: "02:00:00:00:00:01" ip_address { address: "10.0.0.1/32" } }
  }
)pb";

const ListInstancesResponse& instances() {
  static const ListInstancesResponse list = [] {
    Instance base;
    if (!google::protobuf::TextFormat::ParseFromString(kInstanceText, &base)) std::abort();
    ListInstancesResponse out;
    out.mutable_items()->Reserve(kInstances);
    for (int i = 0; i < kInstances; ++i) {
      Instance* in = out.add_items();
      *in = base;
      auto* md = in->mutable_metadata();
      md->set_id("computeinstance-" + std::to_string(1000000 + i));
      md->set_name("node-" + std::to_string(i));
      md->set_resource_version(i);
      md->mutable_created_at()->set_seconds(1714557600 + i);
      (*md->mutable_labels())["env"] = i % 3 == 0 ? "prod" : "dev";
      in->mutable_spec()->mutable_boot_disk()->mutable_existing_disk()->set_id("computedisk-" + std::to_string(i));
      in->mutable_status()->mutable_network_interfaces(0)->mutable_ip_address()->set_address(
          "10.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + "/32");
    }
    out.set_next_page_token("page-2");
    return out;
  }();
  return list;
}

void printAs(benchmark::State& state, const char* formatText) {
  tarvix::cli::OutputFormat format;
  if (auto err = format.Set(formatText)) {
    state.SkipWithError(err.Message().c_str());
    return;
  }
  const ListInstancesResponse& list = instances();
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  tarvix::io::FdWriter out(devNull);
  size_t bytes = 0;
  for (auto _ : state) {
    auto text = tarvix::output::MarshalOutput(list, false, format);
    if (!text.ok()) {
      state.SkipWithError(text.error().Message().c_str());
      break;
    }
    if (auto err = tarvix::output::WriterPrintln(out, *text)) {
      state.SkipWithError(err.Message().c_str());
      break;
    }
    bytes = text->size() + 1;
  }
  close(devNull);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["output_MiB"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["wire_MiB"] = static_cast<double>(list.ByteSizeLong()) / (1 << 20);
  state.counters["peak_RSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_PrintJSON(benchmark::State& state) { printAs(state, "json"); }
void BM_PrintYAML(benchmark::State& state) { printAs(state, "yaml"); }
void BM_PrintTable(benchmark::State& state) { printAs(state, "table"); }
void BM_PrintJSONPath(benchmark::State& state) {
  printAs(state, R"(jsonpath={range .items[*]}{.metadata.id}{"\t"}{.status.state}{"\n"}{end})");
}

BENCHMARK(BM_PrintJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintYAML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintJSONPath)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
