// The per-service tables of billing v1alpha1.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::billing::v1alpha1 {

engine::ServiceTable CalculatorService();
engine::ServiceTable OneTimeExportService();
engine::ServiceTable SpotPriceService();

}  // namespace tarvix::generated::billing::v1alpha1
