// A long list of compute instances as the API returns them, for the
// benchmarks of listing and printing: one instance with its names, numbers
// and addresses varied.
#pragma once

#include "tarvix/compute/v1/instance_service.pb.h"

namespace tarvix::fakecloud {

tarvix::compute::v1::ListInstancesResponse SampleInstances(int count);

}  // namespace tarvix::fakecloud
