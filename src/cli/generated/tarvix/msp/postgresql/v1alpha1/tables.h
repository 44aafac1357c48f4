// The per-service tables of managed PostgreSQL v1alpha1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::msp::postgresql::v1alpha1 {

engine::ServiceTable BackupService();
engine::ServiceTable ClusterService();

}  // namespace tarvix::generated::msp::postgresql::v1alpha1
