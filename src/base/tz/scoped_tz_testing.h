// Tests that read or write local times set the zone they expect for their
// own duration, so they give the same result on any machine and in any
// order.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace tarvix::tz {

class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTZ() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTZ(const ScopedTZ&) = delete;
  ScopedTZ& operator=(const ScopedTZ&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace tarvix::tz
