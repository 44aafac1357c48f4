// Shortest round-trip texts of floating-point numbers in the notations the
// encoders use. A float field is formatted from its 32-bit value, so 0.1f
// prints as 0.1, not as the digits of its 64-bit widening.
#pragma once

#include <string>

namespace tarvix::marshal {

// The JSON number of a finite value: positional notation for magnitudes in
// [1e-6, 1e21) and zero, exponent notation ("1e+21", "1e-7") outside.
std::string JSONFloat(double value);
std::string JSONFloat(float value);

// The general notation: positional when the decimal exponent is in [-4, 6),
// exponent notation with at least two exponent digits otherwise ("1e+06",
// "1.5e-05"); "inf", "-inf" and "nan" for the non-finite values.
std::string GeneralFloat(double value);
std::string GeneralFloat(float value);

}  // namespace tarvix::marshal
