// A real terminal for end-to-end tests: a tmux server of the test's own
// runs a shell, the test types into it and reads the screen. Every wait polls
// the screen until the expected text appears, with a generous bound, and
// asserts nothing about time.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/fs/lookpath.h"
#include "testing/process/process.h"

namespace tarvix::testing {

inline constexpr auto kTerminalBound = std::chrono::seconds(20);

// Runs tmux with the arguments; its standard output, and its status in rc.
inline std::string tmux(const std::vector<std::string>& args, int* rc = nullptr) {
  static const std::string program = [] {
    auto path = fs::LookPath("tmux");
    return path.ok() ? *path : std::string();
  }();
  if (program.empty()) {
    if (rc) *rc = -1;
    return "";
  }
  ProcessOptions o;
  o.args = args;
  // The server and the shell it starts see only this environment; the
  // server's socket goes to the test's temporary folder. The home is the
  // test's: without HOME the shell would take the account's, and keep what
  // the test typed in the history there.
  o.env = {{"PATH", ::getenv("PATH") ? ::getenv("PATH") : "/usr/bin:/bin"}};
  if (const char* home = ::getenv("HOME"); home != nullptr) o.env["HOME"] = home;
  if (const char* tmp = ::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') o.env["TMUX_TMPDIR"] = tmp;
  auto r = RunProcess(program, o);
  if (rc) *rc = r.exitCode;
  return r.out;
}

inline bool haveTmux() {
  int rc = -1;
  tmux({"-V"}, &rc);
  return rc == 0;
}

// One tmux server and session, 80 by 24, running a plain shell with "$ " as
// its prompt, and a scratch folder for files the shell writes.
class Terminal {
 public:
  Terminal() {
    static int counter = 0;
    socket_ = "tarvix-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    dir_ = MakeTempDir();
    int rc = -1;
    tmux({"-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "24", "-s", "t",
          "env PS1='$ ' TERM=xterm bash --norc --noprofile"},
         &rc);
    started_ = rc == 0;
  }
  ~Terminal() {
    tmux({"-L", socket_, "kill-server"});
    RemoveAll(dir_);
  }
  bool started() const { return started_; }
  const std::string& dir() const { return dir_; }

  void type(const std::string& text) { tmux({"-L", socket_, "send-keys", "-t", "t", "-l", text}); }
  // Named keys: Enter, C-c, C-d, Up, Down, Left, Right, Escape, BSpace.
  void press(const std::string& key) { tmux({"-L", socket_, "send-keys", "-t", "t", key}); }
  // Bytes as they stand, each given by two hex digits ("e9 ff"), whether or
  // not they are UTF-8.
  void bytes(const std::string& hex) {
    std::vector<std::string> args = {"-L", socket_, "send-keys", "-t", "t", "-H"};
    std::istringstream words(hex);
    for (std::string b; words >> b;) args.push_back(b);
    tmux(args);
  }
  // Each entry is a key name, "text:" and text to type, or "hex:" and bytes.
  void keys(const std::vector<std::string>& entries) {
    for (const auto& k : entries) {
      if (k.rfind("text:", 0) == 0) {
        type(k.substr(5));
      } else if (k.rfind("hex:", 0) == 0) {
        bytes(k.substr(4));
      } else {
        press(k);
      }
    }
  }
  void line(const std::string& text) {
    type(text);
    press("Enter");
  }
  std::string screen() { return tmux({"-L", socket_, "capture-pane", "-p", "-t", "t"}); }
  // The screen with its colours and attributes as escape sequences.
  std::string styledScreen() { return tmux({"-L", socket_, "capture-pane", "-p", "-e", "-t", "t"}); }
  void resize(int cols, int rows) {
    tmux({"-L", socket_, "resize-window", "-t", "t", "-x", std::to_string(cols), "-y", std::to_string(rows)});
  }

  // Polls the screen until pred holds; false (with the screen shown) when
  // the bound passes.
  bool waitFor(const std::function<bool(const std::string&)>& pred, const std::string& what) {
    auto end = std::chrono::steady_clock::now() + kTerminalBound;
    std::string s;
    while (std::chrono::steady_clock::now() < end) {
      s = screen();
      if (pred(s)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "waited in vain for " << what << "; the screen:\n" << s;
    return false;
  }
  bool waitForText(const std::string& text) {
    return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, "\"" + text + "\"");
  }

  // Runs a command line in the shell between two snapshots of the terminal
  // settings; the line "<tag>-end rc=<status>" ends it (a text the command
  // line itself does not contain).
  void start(const std::string& tag, const std::string& command) {
    line("stty -g > " + dir_ + "/" + tag + ".before; " + command + "; printf '%s-end rc=%s\\n' " + tag +
         " $?; stty -g > " + dir_ + "/" + tag + ".after");
  }
  // Waits for the end of a command started with `start`; its status.
  int finish(const std::string& tag) {
    std::string marker = tag + "-end rc=";
    if (!waitForText(marker)) return -1;
    std::string s = screen();
    size_t p = s.rfind(marker) + marker.size();
    waitFor(
        [&](const std::string&) {
          return std::filesystem::exists(dir_ + "/" + tag + ".after") && !read(tag + ".after").empty();
        },
        "the settings after " + tag);
    return std::stoi(s.substr(p));
  }
  // The terminal settings are those from before the command.
  void expectRestored(const std::string& tag) {
    EXPECT_EQ(read(tag + ".before"), read(tag + ".after")) << tag << ": terminal settings differ";
    // And the shell echoes typed input again.
    std::string probe = "echo " + tag + "-echo-$((6*7))";
    line(probe);
    waitForText(tag + "-echo-42");
    EXPECT_NE(screen().find(probe), std::string::npos) << tag << ": typed input is not echoed";
  }
  std::string read(const std::string& name) const {
    std::ifstream f(dir_ + "/" + name);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  void clear() {
    line("clear");
    waitFor([](const std::string& s) { return s.rfind("$\n", 0) == 0; }, "a cleared screen");
  }

 private:
  std::string socket_;
  std::string dir_;
  bool started_ = false;
};

}  // namespace tarvix::testing
