// Messages shared by the output tests.
#pragma once

#include "filterstest/filters_test.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"

namespace tarvix::output::testing {

// A finished operation whose request is a packed resource and whose status
// carries text that JSON escapes.
inline common::v1::Operation SampleOperation(const std::string& id = "operation-e0a1") {
  // The values are fixed, so expected outputs can be written out in full; only the id varies with
  // the argument.
  common::v1::Operation op;
  op.set_id(id);
  op.set_description("Create instance");
  op.mutable_created_at()->set_seconds(1714557600);
  op.set_created_by("user-1");
  op.mutable_finished_at()->set_seconds(1714557690);
  // The half second makes the finish time 90.5 seconds after creation and gives it a fraction,
  // which created_at lacks.
  op.mutable_finished_at()->set_nanos(500000000);
  filterstest::Resource resource;
  resource.mutable_metadata()->set_id("instance-1");
  resource.mutable_metadata()->set_parent_id("project-1");
  resource.mutable_metadata()->set_name("web");
  resource.mutable_metadata()->set_resource_version(7);
  (*resource.mutable_metadata()->mutable_labels())["tier"] = "front";
  (*resource.mutable_metadata()->mutable_labels())["env"] = "prod";
  resource.mutable_spec()->set_name("small");
  // Packing serializes the resource as it stands, so its fields must be filled before this; later
  // changes to it would not reach the request.
  op.mutable_request()->PackFrom(resource);
  (*op.mutable_request_headers())["x-request-id"].add_values("r1");
  op.set_resource_id("instance-1");
  // The table shows this number as "NotFound", the entry at index 5 of its code names.
  op.mutable_status()->set_code(5);
  op.mutable_status()->set_message("not found: <web> & co");
  return op;
}

}  // namespace tarvix::output::testing
