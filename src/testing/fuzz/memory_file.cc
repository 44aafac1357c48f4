#include "testing/fuzz/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tarvix::fuzz {
namespace {

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

MemoryFile::MemoryFile() {
  fd_ = ::memfd_create("tarvix-fuzz-input", MFD_CLOEXEC);
  if (fd_ < 0) fail("memfd_create");
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { ::close(fd_); }

void MemoryFile::Set(const uint8_t* data, size_t size) {
  if (::ftruncate(fd_, 0) != 0) fail("ftruncate");
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n < 0) fail("pwrite");
    done += static_cast<size_t>(n);
  }
}

}  // namespace tarvix::fuzz
