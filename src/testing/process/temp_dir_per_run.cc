// Every run of the test program gets a temporary folder of its own, removed
// when the run ends: whatever a test, the code under test or a program it
// starts leaves in the temporary folder goes there, not into the system's.
// ctest runs each test in a run of its own, so each test has its folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tarvix::testing {
namespace {

class TempDirPerRun : public ::testing::EmptyTestEventListener {
 public:
  // Before any test starts a thread that might read the environment.
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    if (const char* old = ::getenv("TMPDIR"); old != nullptr) old_ = old;
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarvix-unit-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return;  // the system's folder, as before
    dir_ = tmpl;
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }

  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> old_;
  std::string dir_;
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TempDirPerRun);
  return true;
}();

}  // namespace
}  // namespace tarvix::testing
