// The validator on the compute schema's own messages and rules.
#include <gtest/gtest.h>

#include <functional>

#include "cli/validation/validator.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "tarvix/compute/v1/nvlinstancegroup.pb.h"

namespace tarvix::validation {
namespace {

namespace compute = tarvix::compute::v1;

// The baseline that the cases below edit. It has to pass as built, because failing cases compare
// the whole error text and a second violation could change it.
compute::InstanceSpec ValidSpec() {
  compute::InstanceSpec s;
  s.mutable_resources()->set_platform("gpu-h100");
  s.mutable_resources()->set_preset("1gpu");
  auto* nic = s.add_network_interfaces();
  nic->set_subnet_id("vpcsubnet-1");
  nic->set_name("eth0");
  // The call alone marks the message as present, even though it stays empty.
  nic->mutable_ip_address();
  s.mutable_boot_disk()->set_attach_mode(compute::AttachedDiskSpec::READ_WRITE);
  // Selects the member of the type oneof that the "boot disk without source" case clears again.
  s.mutable_boot_disk()->mutable_existing_disk()->set_id("computedisk-1");
  return s;
}

TEST(ValidateCompute, InstanceSpec) {
  struct Case {
    std::string name;
    std::function<void(compute::InstanceSpec&)> edit;
    std::string want;
  };
  // Each edit breaks one thing. The hostname cases fix the shortest accepted length at two
  // characters, and an empty text in the last column stands for a valid spec.
  const std::vector<Case> cases = {
      {"valid", [](auto&) {}, ""},
      {"two-character hostname", [](auto& s) { s.set_hostname("ab"); }, ""},
      {"one-character hostname", [](auto& s) { s.set_hostname("a"); },
       "hostname: value must be a valid hostname [hostname.valid]"},
      {"hostname with upper case", [](auto& s) { s.set_hostname("Web-1"); },
       "hostname: value must be a valid hostname [hostname.valid]"},
      {"no network interface", [](auto& s) { s.clear_network_interfaces(); },
       "network_interfaces: value is required [required]"},
      {"interface name pattern", [](auto& s) { s.mutable_network_interfaces(0)->set_name("-x"); },
       "network_interfaces[0].name: value does not match regex pattern `^[0-9a-z][0-9a-z-]*$` [string.pattern]"},
      {"boot disk without source", [](auto& s) { s.mutable_boot_disk()->clear_existing_disk(); },
       "boot_disk.type: exactly one field is required in oneof [required]"},
      {"attach mode unspecified", [](auto& s) { s.mutable_boot_disk()->set_attach_mode({}); },
       "boot_disk.attach_mode: value is required [required]"},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case so that edits do not add up.
    compute::InstanceSpec s = ValidSpec();
    c.edit(s);
    Error err = Validate(s);
    if (c.want.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
    } else {
      EXPECT_EQ(err.Message(), c.want) << c.name;
    }
  }
}

TEST(ValidateCompute, NvlInstanceGroupSize) {
  compute::NVLInstanceGroupSpec spec;
  // An unset size reads as 0, which is not greater than 0 either, yet the expected text names the
  // required rule alone. A size of -1 counts as given and so reaches the bound.
  EXPECT_EQ(Validate(spec).Message(), "size: value is required [required]");
  spec.set_size(-1);
  EXPECT_EQ(Validate(spec).Message(), "size: value must be greater than 0 [int64.gt]");
  spec.set_size(2);
  EXPECT_FALSE(Validate(spec));
}

}  // namespace
}  // namespace tarvix::validation
