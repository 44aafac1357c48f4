// A pipe for tests, with both ends closed when it goes.
#pragma once

#include <unistd.h>

#include <string_view>

namespace tarvix::io {

struct TestPipe {
  int readFd = -1;
  int writeFd = -1;

  TestPipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      readFd = fds[0];
      writeFd = fds[1];
    }
  }
  ~TestPipe() {
    closeWrite();
    if (readFd >= 0) ::close(readFd);
  }
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;

  bool ok() const { return readFd >= 0; }
  // Writes all of s; true when it went in whole.
  bool put(std::string_view s) const {
    return ::write(writeFd, s.data(), s.size()) == static_cast<ssize_t>(s.size());
  }
  void closeWrite() {
    if (writeFd >= 0) ::close(writeFd);
    writeFd = -1;
  }
};

}  // namespace tarvix::io
