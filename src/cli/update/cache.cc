/*
 * Keeps a single timestamp in a small YAML file under the default configuration directory.
 * ReadCache finds the path and hands it to ReadCacheAt, which turns a failed load into a logged
 * warning and a zero time, so reading never stops the caller. Save goes the other way and returns
 * its error. The path travels inside the Cache, so a time that was read is saved back to the same
 * file.
 */
#include "cli/update/cache.h"

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/text/strings.h"
#include "base/yaml/document.h"
#include "base/yaml/emit.h"
#include "sdk/config/paths/paths.h"

namespace tarvix::update {

namespace {

// The last check of the file's text, which is not empty.
Error parse(const std::string& data, Cache& cache) {
  auto root = yamldoc::LoadDocument(data, yamldoc::kStateFileLimits);
  if (!root.ok()) return root.error();
  if (!root->IsMapping()) return errors::New("not a mapping");
  TARVIX_RETURN_IF_ERROR(yamldoc::CheckUniqueKeys(*root));
  const yamldoc::Node* node = root->Find("last_check");
  // A mapping without the key is no error: LastCheck stays zero and a check is due.
  if (node == nullptr) return Error();
  if (!node->IsScalar()) return errors::New("last_check: not a timestamp");
  auto t = text::ParseRFC3339(node->Text());
  if (!t.ok()) return errors::Wrap(t.error(), "last_check");
  cache.LastCheck = *t;
  return Error();
}

Error load(Cache& cache, const log::Logger& logger) {
  auto data = fs::ReadRegularFile(cache.path, kCacheSizeLimit);
  if (!data.ok()) {
    // The normal state before the first save, so nothing is warned about.
    if (io::IsNotExist(data.error())) return Error();
    return data.error();
  }
  if (!text::TrimSpace(*data).empty()) {
    if (Error err = parse(*data, cache)) return errors::Wrap(err, "parse " + cache.path);
  }
  logger.Debug("loaded cache from file", log::String("file_name", cache.path));
  return Error();
}

}  // namespace

bool Cache::ShouldCheckVersion(text::TimePoint now) const {
  // Exactly 24 hours is not yet due. A stored time in the future gives false as well, until now
  // has passed it by a day.
  return LastCheck + std::chrono::hours(24) < now;
}

Error Cache::Save() const {
  // ReadCache returns such a Cache when the directory cannot be found.
  if (path.empty()) return errors::New("update-check cache has no path");
  TARVIX_RETURN_IF_ERROR(fs::MkdirAll(fs::Dir(path), 0755));
  yamldoc::Writer out;
  out.BeginMapping();
  out.String("last_check");
  out.String(text::FormatRFC3339NanoLocal(LastCheck));
  out.EndMapping();
  auto text = out.Finish();
  if (!text.ok()) return text.error();
  return fs::WriteFileAtomic(path, *text, fs::WriteOptions{.mode = 0600, .sizeLimit = kCacheSizeLimit});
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
    // The path stays set, so a later Save still aims at the same file.
    cache.LastCheck = text::TimePoint{};
    logger.Warn("failed to read update-check cache file", log::Err(err));
  }
  return cache;
}

}  // namespace tarvix::update
