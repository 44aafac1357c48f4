#include "base/fs/create_exclusive.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/io/io.h"
#include "base/random/random.h"

namespace tarvix::fs {

Result<CreatedFile> CreateExclusive(std::string_view dir, std::string_view prefix, std::string_view suffix,
                                    mode_t mode) {
  std::string pattern(dir);
  if (!pattern.empty() && pattern.back() != '/') pattern.push_back('/');
  const size_t nameStart = pattern.size();
  pattern.append(prefix);
  pattern.push_back('*');
  pattern.append(suffix);
  if (prefix.find('/') != std::string_view::npos || suffix.find('/') != std::string_view::npos) {
    return errors::New("createtemp " + pattern.substr(nameStart) + ": pattern contains path separator");
  }

  // With 2^32 names a clash is rare; the bound only stops a pathological loop.
  constexpr int kAttempts = 10000;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string path = pattern.substr(0, nameStart);
    path.append(prefix);
    path.append(std::to_string(random::RandomUint32()));
    path.append(suffix);
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return CreatedFile{fd, std::move(path)};
    if (errno != EEXIST) return io::PathError("open", path, errno);
  }
  return io::PathError("createtemp", pattern, EEXIST);
}

Result<RegisteredFile> CreateExclusiveRemovedOnSignal(std::string_view dir, std::string_view prefix,
                                                      std::string_view suffix, mode_t mode) {
  // A signal between the create and the registration would leave the file:
  // it waits until the file is registered.
  signals::Held held;
  auto created = CreateExclusive(dir, prefix, suffix, mode);
  if (!created.ok()) return created.error();
  auto onSignal = signals::RemoveOnSignal(created->path);
  if (!onSignal.ok()) {
    // A file that no signal would remove is not kept.
    ::close(created->fd);
    ::unlink(created->path.c_str());
    return onSignal.error();
  }
  return RegisteredFile{std::move(*created), std::move(onSignal).value()};
}

}  // namespace tarvix::fs
