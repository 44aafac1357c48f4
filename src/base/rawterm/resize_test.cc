#include "base/rawterm/resize.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

namespace tarvix::rawterm {
namespace {

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

TEST(ResizeWatchTest, ReportsChangesOneWatchAtATime) {
  auto watch = ResizeWatch::Start();
  ASSERT_TRUE(watch.ok()) << watch.error().Message();
  EXPECT_FALSE(ResizeWatch::Start().ok());
  EXPECT_FALSE(readable((*watch)->Fd()));
  ::raise(SIGWINCH);
  EXPECT_TRUE(readable((*watch)->Fd()));
  (*watch)->Drain();
  EXPECT_FALSE(readable((*watch)->Fd()));
}

TEST(ResizeWatchTest, ANewWatchStartsWithoutWhatTheLastLeft) {
  // The notifications outlive a watch (a late handler may still write), so
  // the next one must not take them for its own.
  {
    auto first = ResizeWatch::Start();
    ASSERT_TRUE(first.ok());
    ::raise(SIGWINCH);
  }
  auto second = ResizeWatch::Start();
  ASSERT_TRUE(second.ok()) << second.error().Message();
  EXPECT_FALSE(readable((*second)->Fd()));
  ::raise(SIGWINCH);
  EXPECT_TRUE(readable((*second)->Fd()));
}

}  // namespace
}  // namespace tarvix::rawterm
