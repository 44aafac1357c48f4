// Formats a list of 10,000 compute-instance-like resources as json and yaml
// and prints the time per list, the output size, the list's wire size and the
// process's peak resident memory.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <string>

#include "cli/output/marshal/marshal.h"
#include "marshaltest/marshal_test.pb.h"

namespace {

using tarvix::marshaltest::AttachedDiskSpec;
using tarvix::marshaltest::Instance;
using tarvix::marshaltest::InstanceStatus;
using tarvix::marshaltest::ListInstancesResponse;

// Indices run from 0 to 9999, so the int arithmetic in Instances() stays small: the largest
// product, 9999 * 7919, is 79,182,081 and fits in 32 bits.
constexpr int kInstances = 10000;

// The list is built by the first call and shared by the benchmarks after that. Values depend only
// on the index, so runs format the same data and their sizes can be compared.
const ListInstancesResponse& Instances() {
  static const ListInstancesResponse list = [] {
    ListInstancesResponse list;
    for (int i = 0; i < kInstances; ++i) {
      Instance* in = list.add_items();
      auto* md = in->mutable_metadata();
      // The multiplier spreads the IDs while keeping them distinct: i = 1 gives 7919, printed as
      // 000000001eef after the e00 prefix.
      md->set_id(fmt::format("computeinstance-e00{:012x}", i * 7919));
      md->set_parent_id("project-e00a1b2c3d4e5f6a7b");
      md->set_name(fmt::format("training-node-{}", i));
      md->set_resource_version(1714557600000000 + i);
      md->mutable_created_at()->set_seconds(1714557600 + i);
      md->mutable_updated_at()->set_seconds(1714557600 + 2 * i);
      // Gives updated_at a fraction of a second, while created_at stays on whole seconds, so both
      // timestamp shapes are formatted.
      md->mutable_updated_at()->set_nanos(123000000);
      (*md->mutable_labels())["team"] = "ml-platform";
      (*md->mutable_labels())["env"] = i % 3 == 0 ? "prod" : "dev";
      (*md->mutable_labels())["owner"] = "someone@example.com";
      auto* spec = in->mutable_spec();
      spec->mutable_resources()->set_platform("gpu-h100-sxm");
      spec->mutable_resources()->set_preset("8gpu-128vcpu-1600gb");
      spec->mutable_boot_disk()->set_attach_mode(AttachedDiskSpec::READ_WRITE);
      spec->mutable_boot_disk()->set_existing_disk_id(fmt::format("computedisk-e00{:012x}", i));
      spec->mutable_boot_disk()->set_device_id("boot");
      for (int d = 0; d < 2; ++d) {
        auto* disk = spec->add_secondary_disks();
        disk->set_attach_mode(AttachedDiskSpec::READ_ONLY);
        // Gives an instance its own pair of disk numbers: i = 3 gets 6 and 7, and i = 4 goes on
        // with 8.
        disk->set_existing_disk_id(fmt::format("computedisk-e01{:012x}", i * 2 + d));
        disk->set_device_id(fmt::format("data-{}", d));
      }
      auto* nic = spec->add_network_interfaces();
      nic->set_subnet_id("vpcsubnet-e00a1b2c3d4e5f6a7b");
      nic->set_name("eth0");
      nic->set_public_ip_address(i % 2 == 0);
      spec->set_cloud_init_user_data(
          "#cloud-config\nusers:\n  - name: ubuntu\n    sudo: ALL=(ALL) NOPASSWD:ALL\n");
      spec->set_service_account_id("serviceaccount-e00a1b2c3d4e5f6a7b");
      auto* status = in->mutable_status();
      status->set_state(i % 10 == 0 ? InstanceStatus::STARTING : InstanceStatus::RUNNING);
      auto* nicStatus = status->add_network_interfaces();
      nicStatus->set_index(0);
      nicStatus->set_name("eth0");
      nicStatus->set_ip_address(fmt::format("10.0.{}.{}/32", i / 256 % 256, i % 256));
      nicStatus->set_public_ip_address(i % 2 == 0 ? fmt::format("203.0.113.{}/32", i % 256) : "");
      nicStatus->set_mac_address(
          fmt::format("02:00:00:{:02x}:{:02x}:{:02x}", i >> 16 & 255, i >> 8 & 255, i & 255));
      status->mutable_uptime()->set_seconds(86400 + i);
    }
    return list;
  }();
  return list;
}

// Runs after the timed loop, so computing the wire size adds nothing to the measured time. The
// peak memory belongs to the whole process: it includes the list itself and whatever ran earlier,
// and it cannot fall from one benchmark to the next.
void Report(benchmark::State& state, size_t outputBytes) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["output_MiB"] = static_cast<double>(outputBytes) / (1 << 20);
  state.counters["wire_MiB"] = static_cast<double>(Instances().ByteSizeLong()) / (1 << 20);
  // Linux reports ru_maxrss in kilobytes, hence a single division by 1024.
  state.counters["peak_RSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

template <class F>
void Format(benchmark::State& state, F format) {
  // Must stay ahead of the loop: the first call builds the list, and inside the loop that work
  // would be timed.
  const ListInstancesResponse& list = Instances();
  size_t bytes = 0;
  for (auto _ : state) {
    // The result is local to the iteration, so freeing the output string is timed along with
    // producing it.
    auto out = format(list);
    if (!out.ok()) {
      // Returning here also skips Report, so a failed run shows the error and no size or memory
      // counters.
      state.SkipWithError(out.error().Message().c_str());
      return;
    }
    bytes = out->size();
    // Keeps the compiler from dropping the formatting as unused work.
    benchmark::DoNotOptimize(out->data());
  }
  Report(state, bytes);
}

void BM_JSON(benchmark::State& state) {
  Format(state,
         [](const ListInstancesResponse& m) { return tarvix::marshal::marshalJSON(m, false); });
}
void BM_YAML(benchmark::State& state) {
  Format(state,
         [](const ListInstancesResponse& m) { return tarvix::marshal::marshalYAML(m, false); });
}
// Differs from BM_YAML only in passing true, which also prints unset fields.
void BM_YAMLUnpopulated(benchmark::State& state) {
  Format(state,
         [](const ListInstancesResponse& m) { return tarvix::marshal::marshalYAML(m, true); });
}
void BM_Text(benchmark::State& state) {
  Format(state, [](const ListInstancesResponse& m) { return tarvix::marshal::marshalText(m); });
}

BENCHMARK(BM_JSON)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YAML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YAMLUnpopulated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
