// The per-service tables of billing v1alpha1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::billing::v1alpha1 {

engine::ServiceTable CalculatorService();
engine::ServiceTable OneTimeExportService();
engine::ServiceTable SpotPriceService();

}  // namespace tarvix::api::billing::v1alpha1
