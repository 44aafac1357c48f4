#include "testing/fakecloud/sample_instances.h"

#include <google/protobuf/text_format.h>

#include <cstdlib>
#include <string>

namespace tarvix::fakecloud {
namespace {

using tarvix::compute::v1::Instance;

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

}  // namespace

tarvix::compute::v1::ListInstancesResponse SampleInstances(int count) {
  Instance base;
  if (!google::protobuf::TextFormat::ParseFromString(kInstanceText, &base)) std::abort();
  tarvix::compute::v1::ListInstancesResponse out;
  out.mutable_items()->Reserve(count);
  for (int i = 0; i < count; ++i) {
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
  return out;
}

}  // namespace tarvix::fakecloud
