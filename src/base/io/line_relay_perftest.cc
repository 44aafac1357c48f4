// Figures, not a test: what relaying a child's output costs by the length of
// its lines. 48 MiB pass the relay in reads of 4 KiB, as a pipe hands them
// over, and after each read the relay is asked whether it holds lines and
// ticked, as the loop that waits for the child does; what it passes goes
// through the gate of standard error, with one value held, to nothing.
// Prints the CPU time of each line length (the arguments, in bytes; by
// default 80 B to 1 MiB); bench/line_relay.sh adds the instructions.
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/io/filtered_writer.h"
#include "base/io/line_relay.h"
#include "base/secrets/secret_registry.h"

namespace {

using tarvix::Error;
using tarvix::io::Writer;

class Discard : public Writer {
 public:
  Error Write(std::string_view data) override {
    bytes += data.size();
    return Error();
  }
  size_t bytes = 0;
};

constexpr size_t kTotal = size_t{48} << 20;
constexpr size_t kRead = 4096;
// What the loop decides on from HoldsLines, kept so that it is asked.
volatile bool holding = false;

[[gnu::noinline]] size_t measuredWork(const std::string& text) {
  auto sink = std::make_shared<Discard>();
  tarvix::io::FilteredWriter gate(sink, tarvix::io::StderrGate);
  tarvix::io::LineRelay relay(gate);
  for (size_t off = 0; off < text.size(); off += kRead) {
    (void)relay.Write(std::string_view(text).substr(off, kRead));
    holding = relay.HoldsLines();
    (void)relay.Tick();
  }
  (void)relay.Flush();
  return sink->bytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> lines;
  for (int i = 1; i < argc; ++i) lines.push_back(std::strtoull(argv[i], nullptr, 10));
  if (lines.empty()) lines = {80, size_t{1} << 10, size_t{16} << 10, size_t{64} << 10, size_t{1} << 20};
  tarvix::secrets::HeldSecrets().Add("relay-perftest-held-value-7f3a");
  std::printf("%-12s %10s\n", "line", "cpu");
  for (size_t line : lines) {
    if (line < 2) continue;
    std::string text;
    text.reserve(kTotal);
    std::string one(line - 1, 'x');
    for (size_t i = 0; i < line - 1; i += 61) one[i] = ' ';
    one += '\n';
    while (text.size() + one.size() <= kTotal) text += one;
    const std::clock_t c0 = std::clock();
    const size_t passed = measuredWork(text);
    const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    if (passed != text.size()) {
      std::fprintf(stderr, "relayed %zu of %zu bytes\n", passed, text.size());
      return 1;
    }
    std::printf("%-12zu %9.3fs\n", line, cpu);
  }
  return 0;
}
