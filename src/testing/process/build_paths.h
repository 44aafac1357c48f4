// Where the checkout and the build folder are, for tests that read the
// checkout's test data or start the build's programs.
#pragma once

namespace tarvix::testing {

// Both live in one file generated into the build folder, the only compile
// that depends on where the checkout is: every other compile is the same in
// a clone elsewhere, and the compiler cache serves it.
const char* SourceDir();
const char* BinaryDir();

}  // namespace tarvix::testing

// The names the tests use; the test program's precompiled header brings them
// to every test file.
#define TARVIX_SOURCE_DIR (::tarvix::testing::SourceDir())
#define TARVIX_BINARY_DIR (::tarvix::testing::BinaryDir())
