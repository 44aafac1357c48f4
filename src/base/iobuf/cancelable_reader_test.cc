#include "base/iobuf/cancelable_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/iobuf/buffered_reader.h"

namespace tarvix::io {
namespace {

// A reader without a file descriptor whose reads block until released.
class GateReader : public Reader {
 public:
  Error Read(std::string& out, size_t max) override {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return open_; });
    out = data_.substr(0, max);
    data_.erase(0, out.size());
    return Error();
  }
  void Release(std::string data) {
    std::lock_guard<std::mutex> lock(mu_);
    data_ = std::move(data);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
  std::string data_;
};

struct Pipe {
  int fds[2];
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
};

TEST(CancelableReaderTest, PassesDataUntilClosed) {
  Pipe p;
  ASSERT_EQ(::write(p.fds[1], "y\n", 2), 2);
  CancelableReader r(std::make_shared<FdReader>(p.fds[0]));
  EXPECT_EQ(r.Fd(), p.fds[0]);
  std::string out;
  ASSERT_FALSE(r.Read(out, 64));
  EXPECT_EQ(out, "y\n");
  r.Close();
  r.Close();
  ASSERT_EQ(::write(p.fds[1], "n\n", 2), 2);
  ASSERT_FALSE(r.Read(out, 64));
  EXPECT_EQ(out, "") << "a closed reader reports end of input";
}

TEST(CancelableReaderTest, CloseEndsAPendingRead) {
  struct Case {
    std::string name;
    bool overFd;
  };
  for (const Case& c : {Case{"file descriptor", true}, Case{"reader without descriptor", false}}) {
    Pipe p;
    auto gate = std::make_shared<GateReader>();
    std::shared_ptr<Reader> under = c.overFd ? std::shared_ptr<Reader>(std::make_shared<FdReader>(p.fds[0]))
                                             : std::shared_ptr<Reader>(gate);
    CancelableReader r(under);
    std::string out = "unset";
    Error err;
    std::thread reader([&] { err = r.Read(out, 64); });
    r.Close();
    reader.join();
    EXPECT_FALSE(err) << c.name;
    EXPECT_EQ(out, "") << c.name;
    gate->Release("late");  // lets an abandoned task finish
  }
}

TEST(CancelableReaderTest, ReaderWithoutDescriptorKeepsWhatExceedsMax) {
  auto gate = std::make_shared<GateReader>();
  gate->Release("abcdef");
  CancelableReader r(gate);
  std::string out;
  ASSERT_FALSE(r.Read(out, 4));
  EXPECT_EQ(out, "abcd");
  ASSERT_FALSE(r.Read(out, 4));
  EXPECT_EQ(out, "ef");
}

TEST(CancelableReaderTest, ServesReadAheadWithoutWaitingOnTheDescriptor) {
  Pipe p;
  ASSERT_EQ(::write(p.fds[1], "one\ntwo\n", 8), 8);
  auto buffered = std::make_shared<BufferedReader>(std::make_shared<FdReader>(p.fds[0]));
  std::string line;
  bool eof = false;
  ASSERT_FALSE(buffered->ReadLine(line, eof));
  // "two\n" now sits in the buffer and the pipe is empty: a read that
  // waited on the descriptor would never return.
  CancelableReader r(buffered);
  std::string out;
  ASSERT_FALSE(r.Read(out, 64));
  EXPECT_EQ(out, "two\n");
}

}  // namespace
}  // namespace tarvix::io
