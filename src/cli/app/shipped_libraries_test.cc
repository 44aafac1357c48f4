#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process/process.h"

namespace tarvix::cli {
namespace {

// The shared libraries the built executable loads, in the loader's lookup
// order, as the loader lists them without running the program.
std::vector<std::string> LoadedLibraries() {
  testing::ProcessOptions opts;
  opts.env = {{"LD_TRACE_LOADED_OBJECTS", "1"}};
  testing::ProcessResult r = testing::RunProcess(testing::TarvixBinary(), opts);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> names;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    if (words >> name) names.push_back(name.substr(name.rfind('/') + 1));
  }
  return names;
}

size_t IndexOf(const std::vector<std::string>& names, const std::string& prefix) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].rfind(prefix, 0) == 0) return i;
  }
  return names.size();
}

// One file for self-update to replace: everything but the C library, md4c
// and the allocator is linked in. With mimalloc, its malloc must come before
// the C library's in the lookup order, or the C library's would serve the
// whole process.
TEST(ShippedExecutableTest, LoadsOnlyItsListedLibraries) {
  const std::vector<std::string> names = LoadedLibraries();
  ASSERT_LT(IndexOf(names, "libc.so"), names.size()) << "no C library listed";
  const char* allocator = std::getenv("TARVIX_TEST_ALLOCATOR");
  const bool mimalloc = IndexOf(names, "libmimalloc.so") < names.size();
  if (allocator != nullptr) EXPECT_EQ(mimalloc, std::string(allocator) == "mimalloc");
  if (mimalloc) EXPECT_LT(IndexOf(names, "libmimalloc.so"), IndexOf(names, "libc.so"));
#if !defined(__SANITIZE_ADDRESS__)
  for (const std::string& name : names) {
    bool listed = false;
    for (const char* allowed : {"linux-vdso.so", "libmimalloc.so", "libmd4c.so", "libm.so", "libc.so", "ld-linux"}) {
      listed = listed || name.rfind(allowed, 0) == 0;
    }
    EXPECT_TRUE(listed) << name << " is not one of the executable's listed libraries";
  }
#endif
}

}  // namespace
}  // namespace tarvix::cli
