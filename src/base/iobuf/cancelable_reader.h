// A reader that can be abandoned: after Close, a pending read and every later
// one end as end of input. A prompt with a time limit reads through it so
// that its reading task can finish when the caller stops waiting.
#pragma once

#include <memory>
#include <string>

#include "base/errors/errors.h"
#include "base/io/io.h"

namespace tarvix::io {

class CancelableReader : public Reader {
 public:
  explicit CancelableReader(std::shared_ptr<Reader> under);
  ~CancelableReader() override;
  CancelableReader(const CancelableReader&) = delete;
  CancelableReader& operator=(const CancelableReader&) = delete;

  // One reader at a time. Over a file descriptor the read waits for input
  // or Close, so nothing is left reading after Close; over any other reader
  // the underlying read runs in a task of its own, which may stay blocked
  // after Close until input arrives (its bytes are then dropped).
  Error Read(std::string& out, size_t max) override;
  int Fd() const override { return under_->Fd(); }

  // Harmless to call more than once and from any thread.
  void Close();

 private:
  struct State;
  Error readFd(std::string& out, size_t max);
  Error readInTask(std::string& out, size_t max);

  std::shared_ptr<Reader> under_;
  std::shared_ptr<State> state_;
  int wake_[2] = {-1, -1};
};

}  // namespace tarvix::io
