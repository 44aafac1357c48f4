// tarvix_logfake: serves the log read API from loopback until interrupted,
// with one bucket of made-up lines, for the `logging query` benchmark of
// bench/call.sh and for trying the logging commands by hand. It prints its
// address and a shell line that sends the logging commands to it.
//
//   tarvix_logfake [--lines N]
//
// The bucket "big" holds N lines (default 100000), one a millisecond from
// 2023-11-14T22:13:20Z.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "testing/logfake/log_server.h"
#include "testing/logfake/sample_lines.h"

namespace {

constexpr const char* kUsage = "usage: tarvix_logfake [--lines N]\n";

}  // namespace

int main(int argc, char** argv) {
  long lines = 100000;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--lines" && i + 1 < argc) {
      std::string value = argv[++i];
      char* end = nullptr;
      lines = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || lines < 0 || lines > 100000000) {
        std::fprintf(stderr, "tarvix_logfake: invalid count %s\n", value.c_str());
        return 1;
      }
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }

  // Signals are taken by sigwait below; block them before the server starts
  // its threads, which inherit the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  tarvix::logfake::LogServer server(tarvix::logfake::SampleLines(static_cast<size_t>(lines)));
  if (tarvix::Error err = server.Start()) {
    std::fprintf(stderr, "tarvix_logfake: %s\n", err.Message().c_str());
    return 1;
  }
  std::printf("tarvix log fake listening on %s; it runs until Ctrl+C.\n", server.URL().c_str());
  std::printf("The bucket big holds %ld lines, one a millisecond from 2023-11-14T22:13:20Z.\n", lines);
  std::printf("In another terminal, this line sends the logging commands to it:\n");
  std::printf("export TARVIX_LOGGING_ENDPOINT=%s TARVIX_IAM_TOKEN=fake-token\n", server.URL().c_str());
  std::fflush(stdout);

  int sig = 0;
  sigwait(&signals, &sig);
  server.Stop();
  return 0;
}
