/*
 * Lets Close end a read that is waiting for input; the read then returns no bytes and no error,
 * just as at end of input. Read serves bytes already read ahead, then waits in one of two ways:
 * with poll on the descriptor and a wake pipe, or, without that pipe, on a condition variable
 * while a thread reads.
 */
#include "base/iobuf/cancelable_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "base/iobuf/buffered_reader.h"

namespace tarvix::io {

// Shared by the reader and its thread, so it lasts until both are done; mu guards every field.
struct CancelableReader::State {
  std::mutex mu;
  std::condition_variable cv;
  bool closed = false;
  bool pending = false;  // a read of the underlying reader is under way
  bool ready = false;    // its result is waiting to be taken
  std::string data;
  Error err;
};

CancelableReader::CancelableReader(std::shared_ptr<Reader> under)
    : under_(std::move(under)), state_(std::make_shared<State>()) {
  if (under_->Fd() >= 0 && ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Without the pipe, Read falls back to the thread.
    wake_[0] = wake_[1] = -1;
  }
}

CancelableReader::~CancelableReader() {
  Close();
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void CancelableReader::Close() {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->closed) return;
    state_->closed = true;
  }
  state_->cv.notify_all();
  if (wake_[1] >= 0) {
    char b = 1;
    // The byte is never read back, so the pipe stays readable for any later poll.
    while (::write(wake_[1], &b, 1) < 0 && errno == EINTR) {
    }
  }
}

Error CancelableReader::Read(std::string& out, size_t max) {
  out.clear();
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->closed) return Error();
  }
  // Bytes already read ahead are served without waiting.
  if (auto* b = dynamic_cast<BufferedReader*>(under_.get()); b && !b->Buffered().empty()) {
    return under_->Read(out, max);
  }
  if (wake_[0] >= 0) return readFd(out, max);
  return readInTask(out, max);
}

Error CancelableReader::readFd(std::string& out, size_t max) {
  for (;;) {
    pollfd fds[2] = {{under_->Fd(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int n = ::poll(fds, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoError("poll", errno);
    }
    // Looked at first: when input and Close come together, Close wins and the input stays unread.
    if (fds[1].revents != 0) return Error();
    if (fds[0].revents != 0) return under_->Read(out, max);
  }
}

Error CancelableReader::readInTask(std::string& out, size_t max) {
  std::unique_lock<std::mutex> lock(state_->mu);
  if (!state_->pending && !state_->ready) {
    state_->pending = true;
    // Captures no this, as the thread may outlast the reader. It reads without holding mu, so
    // Close need not wait for it.
    std::thread([state = state_, under = under_, max] {
      std::string data;
      Error err = under->Read(data, max);
      std::lock_guard<std::mutex> lock(state->mu);
      state->pending = false;
      state->ready = true;
      state->data = std::move(data);
      state->err = std::move(err);
      state->cv.notify_all();
    }).detach();
  }
  state_->cv.wait(lock, [&] { return state_->closed || state_->ready; });
  if (state_->closed) return Error();
  size_t n = std::min(max, state_->data.size());
  out.assign(state_->data, 0, n);
  state_->data.erase(0, n);
  // The error goes out with the last bytes: 10 bytes taken 4 at a time give 4, 4, then 2 with the
  // error.
  if (!state_->data.empty()) return Error();
  state_->ready = false;
  return std::exchange(state_->err, Error());
}

}  // namespace tarvix::io
