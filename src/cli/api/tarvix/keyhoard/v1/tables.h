// The per-service tables of keyhoard v1.
#pragma once

#include "cli/api/engine/service_table.h"

namespace tarvix::api::keyhoard::v1 {

engine::ServiceTable PayloadService();
engine::ServiceTable SecretService();
engine::ServiceTable SecretVersionService();

}  // namespace tarvix::api::keyhoard::v1
