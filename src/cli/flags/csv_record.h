// One record of comma-separated values, as key-value flags read and print
// them: fields may be enclosed in double quotes, inside which commas and line
// breaks are kept and a doubled double quote stands for one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/errors/errors.h"

namespace tarvix::flags {

// The first record of the text (a record ends at a line break outside double
// quotes; blank lines before it are skipped). White space around fields stays
// part of them. No record at all fails with "EOF".
Result<std::vector<std::string>> ReadCSVRecord(std::string_view text);

// The fields joined by ","; a field is quoted when it holds a comma, a double
// quote, a carriage return or a line feed, or begins with white space. No
// line end is added.
std::string WriteCSVRecord(const std::vector<std::string>& fields);

}  // namespace tarvix::flags
