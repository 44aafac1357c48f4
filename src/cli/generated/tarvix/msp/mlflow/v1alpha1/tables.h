// The per-service tables of managed MLflow v1alpha1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::msp::mlflow::v1alpha1 {

engine::ServiceTable ClusterService();

}  // namespace tarvix::generated::msp::mlflow::v1alpha1
