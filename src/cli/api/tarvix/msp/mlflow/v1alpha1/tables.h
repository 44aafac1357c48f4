// The per-service tables of managed MLflow v1alpha1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::msp::mlflow::v1alpha1 {

engine::ServiceTable ClusterService();

}  // namespace tarvix::api::msp::mlflow::v1alpha1
