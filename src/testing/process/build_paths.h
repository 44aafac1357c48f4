// Where the checkout and the build folder are, for tests that read the
// checkout's test data or start the build's programs.
#pragma once

// Every test file sees this header (the test program's precompiled header
// holds it): its namespace must not hide one that tests name, as
// tarvix::testing would hide GoogleTest's.
namespace tarvix::buildpaths {

// Both live in one file generated into the build folder, the only compile
// that depends on where the checkout is: every other compile is the same in
// a clone elsewhere, and the compiler cache serves it.
const char* SourceDir();
const char* BinaryDir();

}  // namespace tarvix::buildpaths

// The names the tests use.
#define TARVIX_SOURCE_DIR (::tarvix::buildpaths::SourceDir())
#define TARVIX_BINARY_DIR (::tarvix::buildpaths::BinaryDir())
