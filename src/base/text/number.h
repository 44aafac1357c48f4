// Number texts in the form the CLI's logs and messages print them.
#pragma once

#include <string>

namespace tarvix::text {

// The shortest text that reads back as v, in %g style: plain decimals when
// the decimal exponent is from -4 to 5 ("100000", "0.0001", "3.25"),
// scientific otherwise ("1e+06", "1.5e-05", "1.2345678e+08"); "NaN", "+Inf"
// and "-Inf" for the special values.
std::string FormatFloat(double v);

}  // namespace tarvix::text
