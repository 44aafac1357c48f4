// Resource quantities as the AI service's sizes are written: a decimal
// number with an optional binary (Ki ... Ei), decimal (n, u, m, k, M ... E)
// or exponent (e3, E-2) suffix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors/errors.h"

namespace tarvix::ai {

// The quantity in whole units, fractions rounded up ("1.5Gi" is
// 1610612736, "1m" is 1). Malformed text and values beyond 64 bits are
// plain errors.
Result<int64_t> ParseQuantity(std::string_view text);

// The count with the largest binary suffix that divides it exactly
// (17179869184 gives "16Gi"); the plain number when none does.
std::string FormatBinaryQuantity(int64_t n);

}  // namespace tarvix::ai
