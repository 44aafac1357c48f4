// What the printer tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cli/output/format/outputformat.h"

namespace tarvix::output::testing {

// The golden files of the printer tests.
inline constexpr char kPrinterGoldenDir[] = "src/cli/output/printer/testdata";

// The format a --format value sets; a value that does not parse fails the
// test.
inline cli::OutputFormat FormatOf(const std::string& text) {
  cli::OutputFormat f;
  Error err = f.Set(text);
  EXPECT_FALSE(err) << text << ": " << err.Message();
  return f;
}

}  // namespace tarvix::output::testing
