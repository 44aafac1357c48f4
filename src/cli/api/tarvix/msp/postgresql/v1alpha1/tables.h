// The per-service tables of managed PostgreSQL v1alpha1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::msp::postgresql::v1alpha1 {

engine::ServiceTable BackupService();
engine::ServiceTable ClusterService();

}  // namespace tarvix::api::msp::postgresql::v1alpha1
