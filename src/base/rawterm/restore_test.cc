/*
 * These tests check that terminal changes are undone both in the normal course and when a process
 * ends early. Early endings happen in a forked child that arms an undo, reports through a ready
 * pipe and then waits to be killed, while the parent examines its exit status and what the undo
 * left behind. The evidence is either text in a pipe or the local flags of a pseudo-terminal.
 */
#include "base/rawterm/restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "base/rawterm/raw_mode.h"
#include "base/term/terminal.h"

namespace tarvix::rawterm {
namespace {

// Reads until end of file, which comes once no process holds the write end open; callers must
// close their own copy first or this blocks.
std::string readPipe(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// A pseudo-terminal pair: the test holds the controlling side and gives the
// other side to the code under test as its terminal.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    // O_NOCTTY keeps the pair from becoming the controlling terminal of the test process.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
  }
  ~Pty() {
    ::close(slave);
    ::close(master);
  }
  tcflag_t lflag() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t.c_lflag;
  }
};

TEST(RestoreGuardTest, RunWritesOnceAndDisarmWritesNothing) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  {
    RestoreGuard g = RestoreGuard::Arm(p[1], "undo");
    ASSERT_TRUE(g.Armed());
    g.Run();
    // The first Run gave up the slot, so this one finds none and writes nothing.
    g.Run();
    EXPECT_FALSE(g.Armed());
    // Neither this guard nor the one it is moved into is run, so leaving the scope must add
    // nothing to the pipe.
    RestoreGuard quiet = RestoreGuard::Arm(p[1], "never");
    RestoreGuard moved = std::move(quiet);
    EXPECT_FALSE(quiet.Armed());
    EXPECT_TRUE(moved.Armed());
  }
  ::close(p[1]);
  EXPECT_EQ(readPipe(p[0]), "undo");
  ::close(p[0]);
}

TEST(RestoreGuardTest, UndoRunsWhenTheProcessEndsEarly) {
  struct Case {
    std::string name;
    int signal;        // sent to the child; 0: the child calls exit()
    bool ownHandler;   // the child handles the signal itself
    std::string want;  // written to the pipe
  };
  const Case cases[] = {
      {"terminated", SIGTERM, false, "undo"},
      {"interrupted", SIGINT, false, "undo"},
      {"hung up", SIGHUP, false, "undo"},
      {"exit without unwinding", 0, false, "undo"},
      {"signal the program handles", SIGTERM, true, ""},
  };
  for (const Case& c : cases) {
    int p[2], ready[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(p[0]);
      ::close(ready[0]);
      // The handler has to be in place before Arm, which takes over just those signals that still
      // have their default action. It leaves through _exit, which skips the exit-time undo too, so
      // the pipe stays empty.
      if (c.ownHandler) {
        struct sigaction sa {};
        sa.sa_handler = [](int) { ::_exit(7); };
        ::sigaction(c.signal, &sa, nullptr);
      }
      RestoreGuard g = RestoreGuard::Arm(p[1], "undo");
      // exit() does not destroy g, so the text can come just from the undo registered with atexit.
      if (c.signal == 0) ::exit(0);
      (void)!::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    ::close(p[1]);
    ::close(ready[1]);
    if (c.signal != 0) {
      char b;
      // Waits until the child has armed its guard; a signal sent sooner could end it with nothing
      // to undo. As the parent has closed its write end, a child that dies early makes this read
      // return 0 instead of hanging.
      ASSERT_EQ(::read(ready[0], &b, 1), 1) << c.name;
      ::kill(pid, c.signal);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid) << c.name;
    EXPECT_EQ(readPipe(p[0]), c.want) << c.name;
    if (c.signal != 0 && !c.ownHandler) {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
      EXPECT_EQ(WTERMSIG(status), c.signal) << c.name << ": the process still ends by its signal";
    }
    ::close(p[0]);
    ::close(ready[0]);
  }
}

TEST(RawModeTest, EntersAndRestores) {
  Pty pty;
  ASSERT_TRUE(term::IsTerminal(pty.slave));
  tcflag_t before = pty.lflag();
  ASSERT_TRUE(before & ECHO);
  {
    auto raw = RawMode::Enter(pty.slave);
    ASSERT_TRUE(raw.ok()) << raw.error().Message();
    EXPECT_EQ(pty.lflag() & (ECHO | ICANON | ISIG), 0u);
  }
  // The RawMode went out of scope above, and its destructor put the saved settings back.
  EXPECT_EQ(pty.lflag(), before);

  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  auto notTerminal = RawMode::Enter(p[0]);
  EXPECT_FALSE(notTerminal.ok());
  ::close(p[0]);
  ::close(p[1]);
}

TEST(RawModeTest, TerminalComesBackWhenTheProcessIsKilled) {
  Pty pty;
  tcflag_t before = pty.lflag();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto raw = RawMode::Enter(pty.slave);
    if (!raw.ok()) ::_exit(1);
    (void)!::write(ready[1], "r", 1);
    // The child never leaves this loop, so no destructor runs and the signal handler alone can
    // restore the terminal.
    for (;;) ::pause();
  }
  char b;
  ASSERT_EQ(::read(ready[0], &b, 1), 1);
  // Settings belong to the terminal, not to a process, so the parent sees the child's change
  // through its own descriptor.
  EXPECT_EQ(pty.lflag() & ECHO, 0u) << "the child switched the terminal to raw mode";
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(pty.lflag(), before);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace tarvix::rawterm
