// The object-storage area: buckets, inventories and transfers of storage v1,
// then the deprecated transfers of v1alpha1.
#pragma once

namespace tarvix::generated::storage {

void Register();

}  // namespace tarvix::generated::storage
