// Long lists of compute instances as the API returns them, for the
// benchmarks of listing and printing.
#pragma once

#include <cstdint>

#include "tarvix/compute/v1/instance_service.pb.h"

namespace tarvix::fakecloud {

// One instance with its names, numbers and addresses varied: items that are
// near-copies of each other, whose text compresses far better than real
// ones'.
tarvix::compute::v1::ListInstancesResponse SampleInstances(int count);

// The SSH key in each instance's cloud-init text: an ed25519 or RSA 4096
// key, or 200-420 random bytes in base64 (cloud-init texts of 400-700
// bytes, each of a length of its own).
enum class SSHKeys { kEd25519, kRSA4096, kRandom };

// Instances that differ as real ones do: random IDs, names, labels, times,
// addresses and disks, and a key of their own in the cloud-init text. The
// same seed gives the same list on every machine.
tarvix::compute::v1::ListInstancesResponse VariedInstances(int count, uint64_t seed, SSHKeys keys);

}  // namespace tarvix::fakecloud
