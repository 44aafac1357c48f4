/*
 * Describes the instance commands: example texts for the schema's methods, plus one child command
 * that comes from hand-written code. The table brings both together, so the custom command stands
 * in the same group as the commands made from the schema. This is why the file includes a header
 * from cli/custom beside the tables header.
 */
#include "cli/custom/instancelogs/instance_logs.h"
#include "cli/api/tarvix/compute/v1/tables.h"

namespace tarvix::api::compute::v1 {

engine::ServiceTable InstanceService() {
  engine::ServiceTable t;
  // Must match the service's full name in the schema, package and version included.
  t.service = "tarvix.compute.v1.InstanceService";
  t.use = "instance";
  // The delimiter ex is needed: the Update text holds "$(cat secondary-disks.json)", whose closing
  // parenthesis and quote would end a raw string without a delimiter. Escapes stay as typed, so
  // the List example prints {"\t"} and {"\n"} as a backslash and a letter, for the jsonpath
  // template to interpret and not the C++ compiler. Inside the shell's single quotes the JSON and
  // jq filters keep their double quotes unescaped. In a new entry .method must come before
  // .example, since C++ wants designators in the order of declaration; members left out keep their
  // defaults.
  t.methods = {
      {.method = "Get",
       .example = R"ex(**Get a VM**
```
tarvix compute instance get --id computeinstance-***
```

**Get a VM state**
```
tarvix compute instance get --id computeinstance-*** \
  --format jsonpath='{.status.state}'
```

**Save the public IP allocation ID**
```
export PUBLIC_IP_ALLOCATION_ID=$(tarvix compute instance get \
  --id computeinstance-*** --format json \
  | jq -r '.status.network_interfaces[] | select(.name == "eth0") | .public_ip_address.allocation_id')
```)ex"},
      {.method = "GetByName",
       .example = R"ex(**Get a VM public IP address by name**
```
tarvix compute instance get-by-name --name my-vm \
  --format jsonpath='{.status.network_interfaces[0].public_ip_address.address}'
```

**Get a VM FQDN by name**
```
tarvix compute instance get-by-name --name my-vm --format json \
  | jq -r '.status.network_interfaces[0].fqdn'
```

**Get a VM private IP address by name**
```
tarvix compute instance get-by-name --name my-vm \
  --format jsonpath='{.status.network_interfaces[0].ip_address.address}'
```)ex"},
      {.method = "List",
       .example = R"ex(**List VMs**
```
tarvix compute instance list
```

**List VM names and states**
```
tarvix compute instance list \
  --format jsonpath='{range .items[*]}{.metadata.name}{"\t"}{.status.state}{"\n"}{end}'
```

**List VM names matching a prefix**
```
tarvix compute instance list --format json \
  | jq -r '.items[] | select(.metadata.name | test("^training-")) | .metadata.name'
```)ex"},
      {.method = "Create",
       .example = R"ex(**Create a VM without an additional disk**
```
tarvix compute instance create \
  --name my-vm \
  --resources-platform cpu-d3 \
  --resources-preset 4vcpu-16gb \
  --boot-disk-managed-disk-name my-vm-boot-disk \
  --boot-disk-managed-disk-type network_ssd \
  --boot-disk-managed-disk-size-gibibytes 10 \
  --boot-disk-managed-disk-source-image-family-image-family ubuntu22.04-driverless \
  --boot-disk-attach-mode READ_WRITE \
  --network-interfaces '[{"name": "eth0", "subnet_id": "vpcsubnet-***", "ip_address": {}}]'
```

**Create a VM from a file via stdin**
```
tarvix compute instance create \
  --service-account-id serviceaccount-*** \
  - < instance-spec.yaml
```

**Create a VM in a GPU cluster**
```
tarvix compute instance create \
  --name my-gpu-vm \
  --resources-platform gpu-h100-sxm \
  --resources-preset 8gpu-128vcpu-1600gb \
  --boot-disk-managed-disk-name my-gpu-vm-boot-disk \
  --boot-disk-managed-disk-type network_ssd \
  --boot-disk-managed-disk-size-gibibytes 10 \
  --boot-disk-managed-disk-source-image-family-image-family ubuntu22.04-cuda12 \
  --boot-disk-attach-mode READ_WRITE \
  --network-interfaces '[{"name": "eth0", "subnet_id": "vpcsubnet-***", "ip_address": {}}]' \
  --gpu-cluster-id computegpucluster-***
```)ex"},
      {.method = "Update",
       .example = R"ex(**Attach a secondary disk**
```
tarvix compute instance update --id computeinstance-*** --patch \
  --secondary-disks "$(cat secondary-disks.json)"
```

**Assign a dynamic public IP address**
```
tarvix compute instance update --id computeinstance-*** \
  --network-interfaces '[{"name": "eth0", "subnet_id": "vpcsubnet-***", "ip_address": {}, "public_ip_address": {}}]'
```

**Set a VM reservation policy**
```
tarvix compute instance update --id computeinstance-*** \
  --reservation-policy-policy strict \
  --reservation-policy-reservation-ids capacityblockgroup-***
```)ex"},
      {.method = "Delete",
       .example = R"ex(**Delete a VM by ID**
```
tarvix compute instance delete computeinstance-***
```

**Delete a VM by name**
```
tarvix compute instance delete --id $(tarvix compute instance get-by-name \
  --name my-vm --format json | jq -r '.metadata.id')
```)ex"},
      {.method = "Start",
       .example = R"ex(**Start a VM**
```
tarvix compute instance start --id computeinstance-***
```)ex"},
      {.method = "Stop",
       .example = R"ex(**Stop a VM**
```
tarvix compute instance stop --id computeinstance-***
```)ex"},
  };
  // The builder is stored here and not called, so building this table does not itself build the
  // logs command. It goes into extraChildren and not into t.methods because it is given as a
  // builder of its own instead of a method name with settings for that method's command.
  t.extraChildren = {{.build = instancelogs::instanceServiceLogs}};
  return t;
}

}  // namespace tarvix::api::compute::v1
