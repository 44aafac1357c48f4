// The time of the last update check, kept so that the network is asked at
// most once a day.
#pragma once

#include <cstddef>
#include <string>

#include "base/errors/errors.h"
#include "base/log/logger.h"
#include "base/text/rfc3339.h"

namespace tarvix::update {

// The most of the file a read takes, and so the most a save writes.
inline constexpr size_t kCacheSizeLimit = size_t{1} << 20;

struct Cache {
  std::string path;              // empty when the configuration directory is unknown
  text::TimePoint LastCheck{};   // zero: never

  // True when the last check is more than a day old (or never happened).
  bool ShouldCheckVersion(text::TimePoint now) const;
  // Writes the file with mode 0600, its directory with 0755.
  Error Save() const;
};

// ~/.tarvix/.last_check_update.yaml
Result<std::string> CachePath();

// The cache as stored; a file that cannot be read or parsed is logged and
// counts as no last check.
Cache ReadCache(const log::Logger& logger);
Cache ReadCacheAt(const std::string& path, const log::Logger& logger);

}  // namespace tarvix::update
