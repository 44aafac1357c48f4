// Every run of the test program gets a temporary folder and a home of its
// own, removed when the run ends: whatever a test, the code under test or a
// program it starts leaves in the temporary folder or the home goes there,
// not into the system's or the caller's. ctest runs each test in a run of
// its own, so each test has its folders. A test after which the home the
// program was started with holds something else fails, with what changed
// there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "testing/process/home_of_its_own.h"

namespace tarvix::testing {
namespace {

class FoldersPerRun : public ::testing::EmptyTestEventListener {
 public:
  // Before any test starts a thread that might read the environment.
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    if (const char* old = ::getenv("TMPDIR"); old != nullptr) old_ = old;
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarvix-unit-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::fprintf(stderr, "cannot make a temporary folder for the tests in %s: %s\n", tmpl.c_str(),
                   std::strerror(errno));
      std::exit(1);
    }
    dir_ = tmpl;
    ::setenv("TMPDIR", dir_.c_str(), 1);
    home_ = std::make_unique<HomeOfItsOwn>();
  }

  void OnTestEnd(const ::testing::TestInfo&) override { check("the test ran"); }
  // What a test suite's tear-down wrote after its last test.
  void OnTestIterationEnd(const ::testing::UnitTest&, int) override { check("the tests were torn down"); }

  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    home_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // Under ctest -j another run's write can show here too while this one
  // runs: the run that made it fails as well.
  void check(const char* when) {
    if (const std::string changes = home_->Changes(); !changes.empty()) {
      ADD_FAILURE() << "the home this program was started with, " << home_->startingHome() << ", changed while " << when
                    << ":\n"
                    << changes;
    }
  }

  std::optional<std::string> old_;
  std::string dir_;
  std::unique_ptr<HomeOfItsOwn> home_;
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FoldersPerRun);
  return true;
}();

}  // namespace
}  // namespace tarvix::testing
