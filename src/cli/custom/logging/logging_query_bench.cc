// The cost of printing a large `logging query`: the real binary reads N
// entries (100,000 unless given) from the loopback log fake, its output on a
// pipe and then on a terminal. For each it prints the wall time and the CPU
// time of tarvix (medians of three runs), the size and a hash of the output
// (equal hashes: equal output of two builds) and, when strace is installed,
// the system calls of one run under `strace -c -f` (all of them, and the
// write and ioctl calls among them: a terminal check is an ioctl). Not a
// test: it prints figures.
//   tarvix_logging_query_bench [entries]
// TARVIX_BIN names another tarvix binary to measure (an older build, for a
// comparison).
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/logfake/log_server.h"
#include "testing/logfake/sample_lines.h"
#include "testing/process/process.h"

namespace {

using tarvix::logfake::LogServer;

constexpr const char* kStrace = "/usr/bin/strace";

struct Figures {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the tarvix process
  size_t outputBytes = 0;
  uint64_t outputHash = 0;  // FNV-1a: equal output of two builds shows as an equal hash
  std::map<std::string, long> calls;  // by system call; "total" for all
};

// The counts of an `strace -c` summary: "% time seconds usecs/call calls
// [errors] syscall" rows, the last one named "total".
std::map<std::string, long> parseSummary(const std::string& path) {
  std::map<std::string, long> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 5 || w[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    out[w.back()] = std::atol(w[3].c_str());
  }
  return out;
}

// User and system time of the reaped child processes so far.
double childrenCPU() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string binary() {
  const char* bin = std::getenv("TARVIX_BIN");
  return bin != nullptr && *bin != '\0' ? bin : tarvix::testing::TarvixBinary();
}

class Bench {
 public:
  Bench(size_t entries, const std::string& url) : entries_(entries) {
    home_ = tarvix::testing::MakeTempDir();
    std::filesystem::create_directories(home_ + "/.tarvix");
    std::ofstream(home_ + "/.tarvix/config.yaml")
        << "default: dev\nprofiles:\n  dev:\n    endpoint: api.tarvix.test\n    parent-id: project-e00bench\n";
    env_ = tarvix::testing::IsolatedEnv(home_);
    env_["TARVIX_LOGGING_ENDPOINT"] = url;
    env_["TARVIX_IAM_TOKEN"] = "bench-token";
    env_["TZ"] = "UTC";
    args_ = {"logging", "query",   "--bucket", "big", "--limit", std::to_string(entries), "--since",
             "2023-11-14T22:00:00Z", "--until", "2023-11-15T22:00:00Z"};
  }
  ~Bench() { tarvix::testing::RemoveAll(home_); }

  Figures measure(bool terminal) {
    Figures f;
    std::vector<double> times, cpu;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuBefore = childrenCPU();
      auto [exitCode, out] = run(binary(), args_, terminal);
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      cpu.push_back(childrenCPU() - cpuBefore);
      if (exitCode != 0) std::fprintf(stderr, "tarvix exited with %d\n", exitCode);
      f.outputBytes = out.size();
      f.outputHash = 14695981039346656037ull;
      for (unsigned char c : out) f.outputHash = (f.outputHash ^ c) * 1099511628211ull;
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    f.seconds = times[1];
    f.cpuSeconds = cpu[1];
    if (::access(kStrace, X_OK) == 0) {
      const std::string summary = home_ + "/strace.txt";
      std::vector<std::string> traced = {"-f", "-c", "-o", summary, binary()};
      traced.insert(traced.end(), args_.begin(), args_.end());
      run(kStrace, traced, terminal);
      f.calls = parseSummary(summary);
    }
    return f;
  }

 private:
  std::pair<int, std::string> run(const std::string& program, const std::vector<std::string>& args, bool terminal) {
    if (terminal) {
      auto [screen, exitCode] = tarvix::testing::RunOnTerminal(program, args, env_);
      return {exitCode, screen};
    }
    tarvix::testing::ProcessOptions opts;
    opts.args = args;
    opts.env = env_;
    opts.timeoutSeconds = 600;
    auto r = tarvix::testing::RunProcess(program, opts);
    return {r.exitCode, r.out};
  }

  size_t entries_;
  std::string home_;
  std::map<std::string, std::string> env_;
  std::vector<std::string> args_;
};

}  // namespace

int main(int argc, char** argv) {
  const size_t entries = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  LogServer server(tarvix::logfake::SampleLines(entries));
  if (auto err = server.Start()) {
    std::fprintf(stderr, "start the log fake: %s\n", err.Message().c_str());
    return 1;
  }
  Bench bench(entries, server.URL());
  std::printf("logging query of %zu entries\n", entries);
  for (bool terminal : {false, true}) {
    Figures f = bench.measure(terminal);
    std::printf("%-9s wall %6.3f s  cpu %6.3f s  output %zu bytes (hash %016llx)", terminal ? "terminal" : "pipe",
                f.seconds, f.cpuSeconds, f.outputBytes, static_cast<unsigned long long>(f.outputHash));
    if (!f.calls.empty()) {
      std::printf("  system calls %ld (write %ld, ioctl %ld)", f.calls["total"], f.calls["write"], f.calls["ioctl"]);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
