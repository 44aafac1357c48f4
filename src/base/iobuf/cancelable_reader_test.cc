/*
 * Runs the cancelable reader over both kinds of source: a pipe's descriptor, and an in-memory
 * reader whose reads block until a test releases its data. Pipe tests put their input in before
 * reading, so a read that should succeed has bytes waiting. The pending-read test closes from the
 * main thread while a second thread reads, then joins it before looking at the results.
 */
#include "base/iobuf/cancelable_reader.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/iobuf/buffered_reader.h"
#include "base/iobuf/testing_pipe.h"

namespace tarvix::io {
namespace {

// A reader without a file descriptor whose reads block until released.
class GateReader : public Reader {
 public:
  // Once released the gate stays open, so a read after the data has run out returns at once with
  // an empty string and no error.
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
    // Set under the mutex that the wait's predicate is checked under, so a reader about to sleep
    // cannot miss it.
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
  std::string data_;
};

TEST(CancelableReaderTest, PassesDataUntilClosed) {
  TestPipe p;
  ASSERT_TRUE(p.put("y\n"));
  CancelableReader r(std::make_shared<FdReader>(p.readFd));
  EXPECT_EQ(r.Fd(), p.readFd);
  std::string out;
  ASSERT_FALSE(r.Read(out, 64));
  EXPECT_EQ(out, "y\n");
  r.Close();
  r.Close();
  // With bytes ready in the pipe, an empty result can only come from the close.
  ASSERT_TRUE(p.put("n\n"));
  ASSERT_FALSE(r.Read(out, 64));
  EXPECT_EQ(out, "") << "a closed reader reports end of input";
}

TEST(CancelableReaderTest, CloseEndsAPendingRead) {
  struct Case {
    std::string name;
    bool overFd;
  };
  for (const Case& c : {Case{"file descriptor", true}, Case{"reader without descriptor", false}}) {
    TestPipe p;
    auto gate = std::make_shared<GateReader>();
    std::shared_ptr<Reader> under = c.overFd ? std::shared_ptr<Reader>(std::make_shared<FdReader>(p.readFd))
                                             : std::shared_ptr<Reader>(gate);
    CancelableReader r(under);
    // Preset so that an empty string afterwards shows that the read cleared it.
    std::string out = "unset";
    Error err;
    std::thread reader([&] { err = r.Read(out, 64); });
    // May run before or after the thread enters Read; the expected result is the same in either
    // order.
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
  TestPipe p;
  ASSERT_TRUE(p.put("one\ntwo\n"));
  auto buffered = std::make_shared<BufferedReader>(std::make_shared<FdReader>(p.readFd));
  std::string line;
  bool eof = false;
  ASSERT_FALSE(buffered->ReadLine(line, eof, 4096));
  // "two\n" now sits in the buffer and the pipe is empty: a read that
  // waited on the descriptor would never return.
  CancelableReader r(buffered);
  std::string out;
  ASSERT_FALSE(r.Read(out, 64));
  EXPECT_EQ(out, "two\n");
}

}  // namespace
}  // namespace tarvix::io
