#include "cli/update/cache.h"

#include <yaml-cpp/yaml.h>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/text/strings.h"
#include "sdk/config/paths/paths.h"

namespace tarvix::update {

namespace {

Error load(Cache& cache, const log::Logger& logger) {
  auto data = fs::ReadRegularFile(cache.path, io::kSmallFileSizeLimit);
  if (!data.ok()) {
    if (io::IsNotExist(data.error())) return Error();
    return data.error();
  }
  if (!text::TrimSpace(*data).empty()) {
    try {
      YAML::Node root = YAML::Load(*data);
      if (!root.IsMap()) return errors::New("update-check cache: not a mapping");
      if (auto node = root["last_check"]) {
        auto t = text::ParseRFC3339(node.as<std::string>());
        if (!t.ok()) return t.error();
        cache.LastCheck = *t;
      }
    } catch (const YAML::Exception& e) {
      return errors::New(std::string("update-check cache: ") + e.what());
    }
  }
  logger.Debug("loaded cache from file", log::String("file_name", cache.path));
  return Error();
}

}  // namespace

bool Cache::ShouldCheckVersion(text::TimePoint now) const {
  return LastCheck + std::chrono::hours(24) < now;
}

Error Cache::Save() const {
  if (path.empty()) return errors::New("update-check cache has no path");
  TARVIX_RETURN_IF_ERROR(fs::MkdirAll(fs::Dir(path), 0755));
  YAML::Emitter out;
  out << YAML::BeginMap << YAML::Key << "last_check" << YAML::Value << text::FormatRFC3339NanoLocal(LastCheck)
      << YAML::EndMap;
  return fs::WriteFileAtomic(path, std::string(out.c_str()) + "\n", 0600);
}

Result<std::string> CachePath() {
  auto dir = config::GetAbsoluteDefaultConfigDir();
  if (!dir.ok()) return dir.error();
  return fs::Join(*dir, ".last_check_update.yaml");
}

Cache ReadCache(const log::Logger& logger) {
  auto path = CachePath();
  if (!path.ok()) {
    logger.Warn("failed to read update-check cache file", log::Err(path.error()));
    return Cache{};
  }
  return ReadCacheAt(*path, logger);
}

Cache ReadCacheAt(const std::string& path, const log::Logger& logger) {
  Cache cache;
  cache.path = path;
  if (Error err = load(cache, logger)) {
    cache.LastCheck = text::TimePoint{};
    logger.Warn("failed to read update-check cache file", log::Err(err));
  }
  return cache;
}

}  // namespace tarvix::update
