// The per-service tables of billing v1alpha1. The calculator has no table:
// its commands are not offered.
#pragma once

#include "cli/generated/engine/service_table.h"

namespace tarvix::generated::billing::v1alpha1 {

engine::ServiceTable OneTimeExportService();
engine::ServiceTable SpotPriceService();

}  // namespace tarvix::generated::billing::v1alpha1
