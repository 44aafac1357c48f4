/*
 * Builds lists of compute instances in two ways. SampleInstances parses one text-format instance,
 * copies it count times and changes a few fields by index, with no randomness. VariedInstances
 * passes a single seeded Draw through fillVaried for each item, which fills metadata, then spec,
 * then status; status reuses the name, region and interfaces chosen earlier, so the parts of an
 * instance agree. Each random choice advances the one shared engine, so adding or removing a draw
 * shifts the values that follow it, in later instances too.
 */
#include "testing/fakecloud/sample_instances.h"

#include <google/protobuf/text_format.h>

#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace tarvix::fakecloud {
namespace {

using tarvix::compute::v1::AttachedDiskSpec;
using tarvix::compute::v1::Instance;
using tarvix::compute::v1::InstanceStatus;
using tarvix::compute::v1::PreemptibleSpec;

// The template for SampleInstances. It has to keep at least one network interface under status,
// because the loop there writes the address of interface 0.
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
  // The text is a constant, so a parse failure means it no longer fits the Instance schema; no
  // caller could recover from that.
  if (!google::protobuf::TextFormat::ParseFromString(kInstanceText, &base)) std::abort();
  tarvix::compute::v1::ListInstancesResponse out;
  out.mutable_items()->Reserve(count);
  for (int i = 0; i < count; ++i) {
    Instance* in = out.add_items();
    *in = base;
    auto* md = in->mutable_metadata();
    // The offset keeps the number at seven digits for i below 9000000, so the IDs are equally
    // long.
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

namespace {

// A seeded source of choices, the same on every machine: the engine's
// output is fixed by the standard, and the choices are taken from it
// directly rather than through the library's distributions, which are not.
class Draw {
 public:
  explicit Draw(uint64_t seed) : engine_(seed) {}

  // A number below n (n > 0).
  size_t Below(size_t n) { return static_cast<size_t>(engine_() % n); }
  // Below(100) yields 0 to 99, so 0 percent is never true and 100 always is. A draw is used up
  // either way.
  bool Chance(size_t percent) { return Below(100) < percent; }
  template <size_t N>
  const char* Pick(const char* const (&words)[N]) {
    return words[Below(N)];
  }
  // n characters taken from alphabet.
  std::string Text(size_t n, std::string_view alphabet) {
    std::string out(n, ' ');
    for (char& c : out) c = alphabet[Below(alphabet.size())];
    return out;
  }
  // A resource ID: the kind, "e00" and 17 characters as the API makes them.
  std::string ID(std::string_view kind) { return std::string(kind) + "-e00" + Text(17, kLower); }

  static constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

 private:
  // The only state: two Draws with the same seed, asked for the same things in the same order,
  // give the same answers.
  std::mt19937_64 engine_;
};

constexpr const char* kWords[] = {"alpha",  "bravo",   "cedar",  "delta", "ember", "falcon", "garnet", "harbor",
                                  "indigo", "juniper", "kestrel", "lumen", "maple", "nimbus", "onyx",   "pine",
                                  "quartz", "raven",   "sierra", "tundra", "umber", "vortex", "willow", "zephyr"};
constexpr const char* kRoles[] = {"train", "infer", "etl", "db", "web", "cache", "build", "batch", "gateway", "jupyter"};
constexpr const char* kLabelKeys[] = {"team",    "owner",     "env",        "cost-center",          "app",
                                      "project", "component", "managed-by", "app.kubernetes.io/name", "tier"};
constexpr const char* kRegions[] = {"eu-north1", "eu-west1", "us-central1", "me-west1", "eu-north2"};
constexpr const char* kPlatforms[] = {"cpu-e2", "cpu-d3", "gpu-h100-sxm", "gpu-h200-sxm", "gpu-l40s-a", "gpu-b200-sxm"};
constexpr const char* kPresets[] = {"2vcpu-8gb",  "4vcpu-16gb",   "16vcpu-64gb",         "1gpu-16vcpu-200gb",
                                    "8gpu-128vcpu-1600gb", "1gpu-40vcpu-160gb", "80vcpu-320gb"};
constexpr const char* kUsers[] = {"ubuntu", "admin", "ml", "deploy", "ops", "research"};
// Repeats set the weights: RUNNING fills three of the eight places, so about 3/8 of the instances
// run.
constexpr InstanceStatus::InstanceState kStates[] = {
    InstanceStatus::RUNNING, InstanceStatus::RUNNING, InstanceStatus::RUNNING, InstanceStatus::STOPPED,
    InstanceStatus::STARTING, InstanceStatus::CREATING, InstanceStatus::ERROR,  InstanceStatus::STOPPING};

// An OpenSSH public key line: the key's type, its blob in base64 (the
// type's name, then random bytes) and a comment.
std::string sshKey(Draw& draw, SSHKeys keys, const std::string& comment) {
  // The 25 fixed characters and 43 drawn ones make 68, which is base64 for 51 bytes with no
  // padding.
  if (keys == SSHKeys::kEd25519) {
    // 51 bytes: the name and a 32-byte key.
    return "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI" + draw.Text(43, Draw::kBase64) + " " + comment;
  }
  if (keys == SSHKeys::kRandom) {
    const size_t bytes = 200 + draw.Below(221);
    // The padding that brings bytes up to a multiple of 3; the outer % 3 turns 3 into 0 when it
    // already is one. For 200 bytes pad is 1, and 201 / 3 * 4 - 1 = 267 characters plus one "="
    // make 268.
    const size_t pad = (3 - bytes % 3) % 3;
    return "ssh-rsa " + draw.Text((bytes + pad) / 3 * 4 - pad, Draw::kBase64) + std::string(pad, '=') + " " + comment;
  }
  // 535 bytes: the name, the exponent and a 4096-bit modulus (its first
  // byte 0); the last character before the padding holds two bits.
  return "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAACAQ" + draw.Text(683, Draw::kBase64) + draw.Text(1, "AQgw") + "== " +
         comment;
}

// The prefix holds the first two octets and a trailing dot. The last octet runs from 1 to 254,
// leaving out 0 and 255.
std::string address(Draw& draw, std::string_view prefix) {
  return std::string(prefix) + std::to_string(draw.Below(256)) + "." + std::to_string(1 + draw.Below(254));
}

std::string mac(Draw& draw) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  // A first octet of 02 marks a locally administered unicast address, so it cannot clash with a
  // vendor-assigned one.
  std::string out = "02";
  for (int k = 0; k < 5; ++k) out += ":" + draw.Text(2, kHex);
  return out;
}

// Expects an empty instance, since interfaces and disks are appended to what is there.
void fillVaried(Instance& in, Draw& draw, SSHKeys keys) {
  // Also serves as the hostname and the first label of the FQDN, so it must stay a valid DNS
  // label. The longest words give 7 + 1 + 7 + 1 + 5 = 21 characters, well under the limit of 63.
  const std::string name = std::string(draw.Pick(kRoles)) + "-" + draw.Pick(kWords) + "-" + draw.Text(5, Draw::kLower);
  auto* md = in.mutable_metadata();
  md->set_id(draw.ID("computeinstance"));
  md->set_parent_id("project-e00a1b2c3d4e5f6a7b");
  md->set_name(name);
  md->set_resource_version(static_cast<int64_t>(draw.Below(1000000)));
  const int64_t created = 1700000000 + static_cast<int64_t>(draw.Below(40000000));
  md->mutable_created_at()->set_seconds(created);
  md->mutable_created_at()->set_nanos(static_cast<int32_t>(draw.Below(1000000000)));
  if (draw.Chance(70)) {
    // Added to created, so the update never falls in an earlier second than the creation.
    md->mutable_updated_at()->set_seconds(created + static_cast<int64_t>(draw.Below(5000000)));
    md->mutable_updated_at()->set_nanos(static_cast<int32_t>(draw.Below(1000000000)));
  }
  // Makes one to five assignments, but a key drawn twice overwrites its first value, so an
  // instance may end up with fewer labels than n.
  for (size_t k = 0, n = 1 + draw.Below(5); k < n; ++k) {
    std::string key = draw.Pick(kLabelKeys);
    if (draw.Chance(30)) key += "-" + draw.Text(4, Draw::kLower);
    (*md->mutable_labels())[key] = std::string(draw.Pick(kWords)) + "-" + draw.Text(1 + draw.Below(10), Draw::kLower);
  }
  md->set_region(draw.Pick(kRegions));

  auto* spec = in.mutable_spec();
  spec->set_service_account_id(draw.ID("serviceaccount"));
  spec->mutable_resources()->set_platform(draw.Pick(kPlatforms));
  spec->mutable_resources()->set_preset(draw.Pick(kPresets));
  // Kept for the status loop below, so that spec and status list the same number of interfaces and
  // entry k of one matches entry k of the other.
  const size_t interfaces = draw.Chance(80) ? 1 : 2;
  for (size_t k = 0; k < interfaces; ++k) {
    auto* ni = spec->add_network_interfaces();
    ni->set_subnet_id(draw.ID("vpcsubnet"));
    ni->set_name("eth" + std::to_string(k));
    // The bare call makes an empty ip_address present, like "ip_address {}" in the template.
    ni->mutable_ip_address();
    if (draw.Chance(40)) ni->mutable_public_ip_address()->set_static_(draw.Chance(50));
  }
  spec->mutable_boot_disk()->set_attach_mode(AttachedDiskSpec::READ_WRITE);
  spec->mutable_boot_disk()->set_device_id("boot");
  spec->mutable_boot_disk()->mutable_existing_disk()->set_id(draw.ID("computedisk"));
  for (size_t k = 0, n = draw.Below(3); k < n; ++k) {
    auto* disk = spec->add_secondary_disks();
    disk->set_attach_mode(draw.Chance(50) ? AttachedDiskSpec::READ_ONLY : AttachedDiskSpec::READ_WRITE);
    disk->set_device_id("data-" + std::to_string(k));
    disk->mutable_existing_disk()->set_id(draw.ID("computedisk"));
  }
  const std::string user = draw.Pick(kUsers);
  // cloud-init recognizes this format by its first line, and the spaces in the literals are YAML
  // nesting: the key must stay a list item under ssh_authorized_keys.
  spec->set_cloud_init_user_data("#cloud-config\nusers:\n  - name: " + user +
                                 "\n    sudo: ALL=(ALL) NOPASSWD:ALL\n    shell: /bin/bash\n"
                                 "    ssh_authorized_keys:\n      - " +
                                 sshKey(draw, keys, user + "@" + draw.Pick(kWords) + "-" + draw.Text(4, Draw::kLower)) +
                                 "\n");
  spec->set_hostname(name);
  if (draw.Chance(20)) spec->mutable_preemptible()->set_on_preemption(PreemptibleSpec::STOP);

  auto* status = in.mutable_status();
  // Pick takes only arrays of strings, so the state is indexed by hand.
  status->set_state(kStates[draw.Below(std::size(kStates))]);
  for (size_t k = 0; k < interfaces; ++k) {
    auto* ni = status->add_network_interfaces();
    ni->set_index(static_cast<int32_t>(k));
    ni->set_name("eth" + std::to_string(k));
    ni->mutable_ip_address()->set_address(address(draw, "10.0.") + "/32");
    ni->mutable_ip_address()->set_allocation_id(draw.ID("vpcallocation"));
    // Only an interface whose spec asked for a public address reports one.
    if (spec->network_interfaces(static_cast<int>(k)).has_public_ip_address()) {
      ni->mutable_public_ip_address()->set_address(address(draw, "195.242.") + "/32");
      ni->mutable_public_ip_address()->set_allocation_id(draw.ID("vpcallocation"));
    }
    ni->set_mac_address(mac(draw));
    // The region must be set by now. The final dot marks the name as fully qualified, as in
    // "etl-onyx-a1b2c.eu-west1.internal.".
    ni->set_fqdn(name + "." + md->region() + ".internal.");
  }
  status->set_reconciling(draw.Chance(5));
}

}  // namespace

tarvix::compute::v1::ListInstancesResponse VariedInstances(int count, uint64_t seed, SSHKeys keys) {
  // One Draw serves the whole list; a new one per instance with the same seed would make all items
  // equal. Since items are filled in turn, a shorter list is the beginning of a longer one with
  // the same seed and keys.
  Draw draw(seed);
  tarvix::compute::v1::ListInstancesResponse out;
  out.mutable_items()->Reserve(count);
  for (int i = 0; i < count; ++i) fillVaried(*out.add_items(), draw, keys);
  return out;
}

}  // namespace tarvix::fakecloud
