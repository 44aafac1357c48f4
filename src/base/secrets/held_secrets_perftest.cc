// Figures, not a test: what holding secrets costs and what searching a text
// for them costs as their number grows. Each case runs in a process of its
// own, so that its peak memory is its own.
//   request  the secrets of a secret version of 100,000 payload entries (a
//            key and a value each) held in one batch and searched once, then
//            the bearer token joining and a second search; beside it one pass
//            of the gate over the request's document (6 MB) where only the
//            bearer token is held, the reading of the same bytes
//   flags    1,000 and 3,000 sensitive KEY=VALUE flags held one at a time as
//            they are read, then one search
//   search   instructions per byte of a search over 4 MiB of log-like text
//            with 1 ... 10,000 held values
//   stderr   the same over 4 MiB of text like the CLI's own stderr with
//            --debug and the transport's trace on: log records, trace lines
//            of long identifiers and source paths, an error report; with 1
//            and 10 held values (a token-like one, then random ones), and 10
//            of which 9 are passphrases of words and blanks
//   runs     a request's log record whose one label is 0.5 ... 4 MiB of
//            base64, 2 MiB of plain words, 2 MiB of base64 with 10 values
//            held, 8 MiB of base64 in lines of 64 KiB: a long run costs as
//            much a byte however long it is
//   lines    the stderr text hidden line by line, as the CLI hides each
//            line and record, and whole: with no value held, the bearer
//            token, and the token with values of 300-700 bytes
//   escapes  8 MiB of percent escapes, of HTML references, of runs of
//            backslashes, with 1 and 3 values held
//   blanks   4 MiB of a table padded with blanks and an indented document,
//            of prose on lines and on one line, of the passphrase's first
//            letters before runs of blanks, and of lines as YAML's
//            double-quoted style folds them, with the passphrase held, alone
//            and beside a token, and with a value that begins and ends with
//            blanks
//   words    10,000 values of short words held in a batch, as a request's
//            payload holds them, of each shape: joined by single blanks, by
//            runs of blanks and tabs (a tab among them), by a no-break space, by line breaks
//            (a word list, one a line) and by "-": what holding them costs;
//            then with those of single blanks held, 4 MiB of text dense in
//            no-break spaces, of lines as YAML's double-quoted style folds
//            them, and of short words between line breaks, and how many of
//            their bytes (and of prose's) are hidden
//   readings each way the search can read a text, forced, on 2 MiB of each
//            shape above, with the bearer token held and with it values of
//            300-700 bytes: wide, compared and every byte, and wide
//            with the groups of the runs of base64 asked for and each read
//   pages    the marked values of a listing's pages held one page after
//            another, as `list --all` holds them (100 cloud-init texts of
//            300-700 bytes a page, each with a key of random base64, beside
//            the bearer token): what holding page k costs, and pages 1 ... k
//            a page, for k = 1, 10, 100, 200; then one search of 1 MiB of
//            the stderr text after page k; and the keys of pages 1-200 for
//            their pieces cut short, which the first long text makes
//   ellipses a request's log record whose one label is 1, 4 and 16 MiB of
//            words each ending in an ellipsis, with one value of 4,096
//            bytes held, then a bearer token of 1,000 bytes alone, then
//            10,000 values of 300-700 bytes beside the 4,096 one (1 MiB);
//            and the stderr text's lines, each ending in "...", hidden line
//            by line with the bearer token held
// Instructions are counted by the CPU (perf events, user space only); where
// the kernel does not allow that they are left out.
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/secrets/held/forms.h"
#include "base/secrets/search/search.h"
#include "base/secrets/secret_registry.h"

using tarvix::secrets::SecretRegistry;

namespace {

class Instructions {
 public:
  Instructions() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof(attr);
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~Instructions() {
    if (fd_ >= 0) close(fd_);
  }
  // Instructions so far; -1 when they cannot be counted.
  long long Read() const {
    long long n = 0;
    if (fd_ < 0 || read(fd_, &n, sizeof(n)) != sizeof(n)) return -1;
    return n;
  }

 private:
  int fd_ = -1;
};

long statusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return 0;
}

// A text to search before what is measured: long enough that the values
// held for their pieces cut short are keyed, as the first such text keys
// them, and of no held value.
const std::string& warm() {
  static const std::string text(8192, 'w');
  return text;
}

struct Cost {
  double instructions = 0;  // -1 when not counted
  double seconds = 0;
  double peakMiB = 0;  // above the resident size before
};

// The work measured: callgrind's --toggle-collect names it (bench/held_secrets.sh).
[[gnu::noinline]] void measuredWork(const std::function<void()>& work) { work(); }

// Runs work in a child process and returns what it cost there.
Cost measure(const std::function<void()>& prepare, const std::function<void()>& work) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipefd[0]);
    prepare();
    {
      std::ofstream clear("/proc/self/clear_refs");
      clear << "5";  // the peak resident size starts again from now
    }
    const long before = statusKiB("VmRSS:");
    Instructions counter;
    const long long i0 = counter.Read();
    const auto t0 = std::chrono::steady_clock::now();
    measuredWork(work);
    const auto t1 = std::chrono::steady_clock::now();
    const long long i1 = counter.Read();
    Cost cost;
    cost.instructions = i0 < 0 || i1 < 0 ? -1 : static_cast<double>(i1 - i0);
    cost.seconds = std::chrono::duration<double>(t1 - t0).count();
    cost.peakMiB = static_cast<double>(statusKiB("VmHWM:") - before) / 1024;
    (void)!write(pipefd[1], &cost, sizeof(cost));
    _exit(0);
  }
  close(pipefd[1]);
  Cost cost;
  (void)!read(pipefd[0], &cost, sizeof(cost));
  close(pipefd[0]);
  waitpid(pid, nullptr, 0);
  return cost;
}

std::string randomText(std::mt19937& random, size_t n, std::string_view alphabet) {
  std::string s(n, ' ');
  for (char& c : s) c = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)];
  return s;
}

constexpr std::string_view kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Each line ends with what its figures are per, so that
// bench/held_secrets.sh divides the instructions callgrind counts by it.
void printCost(const char* name, const Cost& c, double per, const char* unit) {
  if (c.instructions >= 0) {
    std::printf("  %-34s %10.1fM instr %8.3f s %8.1f MiB peak  %8.0f instr/%s %7.0f B/%s [per %.0f %s]\n", name,
                c.instructions / 1e6, c.seconds, c.peakMiB, c.instructions / per, unit, c.peakMiB * 1048576 / per, unit,
                per, unit);
  } else {
    std::printf("  %-34s %8.3f s %8.1f MiB peak %7.0f B/%s [per %.0f %s]\n", name, c.seconds, c.peakMiB,
                c.peakMiB * 1048576 / per, unit, per, unit);
  }
}

void request() {
  constexpr int kEntries = 100000;
  std::mt19937 random(1);
  std::vector<std::string> values;
  std::string document = "{\"parentId\":\"secret-e00bench\",\"payload\":[";
  for (int i = 0; i < kEntries; ++i) {
    std::string key = "entry-key-" + std::to_string(i);
    std::string value = randomText(random, 24, kAlnum);
    document += (i ? "," : "") + std::string("{\"key\":\"") + key + "\",\"stringValue\":\"" + value + "\"}";
    values.push_back(std::move(key));
    values.push_back(std::move(value));
  }
  document += "]}";
  std::printf("request: a secret version of %d payload entries, %zu held values, document %.1f MB\n", kEntries,
              values.size(), static_cast<double>(document.size()) / 1e6);
  SecretRegistry* registry = nullptr;
  const Cost hold = measure([&] { registry = new SecretRegistry; }, [&] {
    registry->AddAll(values);
    (void)registry->Hide("rpc error: code = InvalidArgument desc = bad payload");
    registry->Add("tv1.bench-bearer-token-of-the-run.SIGNATURE");
    (void)registry->Hide("rpc error: code = InvalidArgument desc = bad payload");
  });
  printCost("hold, search, token joins, search", hold, static_cast<double>(values.size()), "value");
  SecretRegistry* tokenOnly = nullptr;
  const Cost plain = measure(
      [&] {
        tokenOnly = new SecretRegistry;
        tokenOnly->Add("tv1.bench-bearer-token-of-the-run.SIGNATURE");
        (void)tokenOnly->Hide(warm());
      },
      [&] { (void)tokenOnly->Hide(document); });
  printCost("the document through the gate", plain, static_cast<double>(document.size()), "byte");
}

void flags() {
  std::printf("flags: sensitive KEY=VALUE flags held as they are read, then one search\n");
  std::mt19937 random(2);
  for (const int n : {1000, 3000}) {
    std::vector<std::string> values;
    for (int i = 0; i < n; ++i) values.push_back(randomText(random, 20, kAlnum));
    SecretRegistry* registry = nullptr;
    const Cost c = measure([&] { registry = new SecretRegistry; }, [&] {
      for (const std::string& v : values) registry->Add(v);
      (void)registry->Hide("error: the job was refused");
    });
    printCost((std::to_string(n) + " flags").c_str(), c, n, "flag");
  }
}

// Prints what one search of text costs with values held (as a batch where
// many), after label.
void printSearchCost(const std::vector<std::string>& values, const std::string& text, const std::string& label = "",
                     bool many = false) {
  SecretRegistry* registry = nullptr;
  const Cost c = measure(
      [&] {
        registry = new SecretRegistry;
        if (many) {
          registry->AddMany(values);
        } else {
          registry->AddAll(values);
        }
        (void)registry->Hide(warm());
      },
      [&] { (void)registry->Find(text); });
  printCost((label + std::to_string(values.size()) + " held").c_str(), c, static_cast<double>(text.size()), "byte");
}

// Log records of identifiers, hex, words and base64.
std::string logLike(std::mt19937& random, size_t size) {
  std::string text;
  while (text.size() < size) {
    text += "time=2026-12-30T20:00:00Z level=debug msg=\"request\" id=" + randomText(random, 20, kAlnum) +
            " hex=" + randomText(random, 32, "0123456789abcdef") + " body={\"name\":\"" +
            randomText(random, 12, "abcdefghijklmnopqrstuvwxyz") + "\",\"data\":\"" + randomText(random, 40, kAlnum) +
            "==\"}\n";
  }
  return text;
}

void search() {
  constexpr size_t kText = 4 << 20;
  std::printf("search: instructions per byte over %zu MiB of log-like text\n", kText >> 20);
  std::mt19937 random(3);
  const std::string text = logLike(random, kText);
  for (const int n : {1, 10, 100, 1000, 10000}) {
    std::vector<std::string> values;
    for (int i = 0; i < n; ++i) values.push_back(randomText(random, 32, kAlnum));
    printSearchCost(values, text);
  }
}

// One of the given words, chosen at random.
std::string_view pick(std::mt19937& random, std::initializer_list<std::string_view> words) {
  return words.begin()[std::uniform_int_distribution<size_t>(0, words.size() - 1)(random)];
}

std::string number(std::mt19937& random, int lo, int hi) {
  return std::to_string(std::uniform_int_distribution<int>(lo, hi)(random));
}

// A pointer as the transport's trace prints it.
std::string pointer(std::mt19937& random) { return "0x450d2" + randomText(random, 6, "0123456789abcdef"); }

std::string sourceFile(std::mt19937& random) {
  return std::string(pick(random, {"./src/core/lib/iomgr/call_combiner", "./src/core/lib/transport/transport",
                                   "./src/core/ext/filters/deadline/deadline_filter",
                                   "./src/core/ext/filters/client_channel/client_channel",
                                   "./src/core/ext/transport/chttp2/transport/chttp2_transport",
                                   "./src/core/lib/load_balancing/lb_policy", "./src/core/lib/iomgr/timer_generic",
                                   "./src/core/lib/security/transport/security_handshaker"})) +
         std::string(pick(random, {".cc:", ".h:"})) + number(random, 30, 3200);
}

// Text like the CLI's stderr with --debug and the transport's trace on: log
// records with keys and quoted messages, trace lines of long identifiers,
// pointers and source paths, and now and then an error report. The same
// text on every run.
std::string cliStderr(size_t size) {
  std::mt19937 random(4);
  std::string text;
  int millis = 0;
  while (text.size() < size) {
    millis = (millis + std::uniform_int_distribution<int>(0, 3)(random)) % 1000;
    std::string ms = std::to_string(millis);
    ms.insert(0, 3 - ms.size(), '0');
    const std::string head = "time=2026-12-31T04:09:44." + ms + "+00:00 level=" +
                             std::string(pick(random, {"DEBUG", "DEBUG", "INFO", "INFO", "WARN"})) + " msg=";
    const std::string source = " grpc.source=" +
                               std::string(pick(random, {"exec_ctx.cc:", "ref_counted.h:", "call_combiner.cc:",
                                                         "chttp2_transport.cc:", "timer_generic.cc:",
                                                         "completion_queue.cc:", "ev_epoll1_linux.cc:"})) +
                               number(random, 30, 3200) + "\n";
    switch (std::uniform_int_distribution<int>(0, 9)(random)) {
      case 0:
        text += head + "\"running closure " + pointer(random) + ": created [" + sourceFile(random) + "]: scheduled [" +
                sourceFile(random) + "]\"" + source;
        break;
      case 1:
        text += head + "\"" + std::string(pick(random, {"stream_refcount", "chttp2_refcount", "auth_context_refcount",
                                                        "security_connector_refcount"})) +
                ":" + pointer(random) + " " + sourceFile(random) + " " +
                std::string(pick(random, {"ref ", "unref "})) + number(random, 1, 9) + " -> " + number(random, 1, 9) +
                " " + std::string(pick(random, {"DeadlineTimerState", "LbQueuedCallCanceller", "init keepalive ping",
                                                "perform_stream_op"})) +
                "\"" + source;
        break;
      case 2:
        text += head + "\"" +
                std::string(pick(random, {"grpc_completion_queue_create_internal", "grpc_call_start_batch",
                                          "grpc_tls_certificate_verifier_release", "cq_end_op_for_next",
                                          "grpc_auth_context_add_property", "grpc_secure_channel_create"})) +
                "(cq=" + pointer(random) + ", tag=" + pointer(random) + ", error=OK, done_arg=" + pointer(random) +
                ")\"" + source;
        break;
      case 3:
        text += head + "\"C:" + pointer(random) +
                " grpc_combiner_continue_exec_ctx contended=0 exec_ctx_ready_to_finish=1 "
                "time_to_execute_final_list=1\"" +
                source;
        break;
      case 4:
        text += head + "\"chand=" + pointer(random) + " lb_call=" + pointer(random) + ": " +
                std::string(pick(random, {"adding pending batch at index 0", "LB pick queued",
                                          "grabbing data plane mutex to perform pick",
                                          "batch started from above:  SEND_INITIAL_METADATA{:path: "
                                          "/tarvix.compute.v1.InstanceService/List, grpc-timeout: 20S}"})) +
                "\"" + source;
        break;
      case 5:
        text += head + "\"closure " + pointer(random) + " finished\"" + source;
        break;
      case 6:
        text += head + "\"grpc request\" data=\"parent_id: \\\"project-e00" + randomText(random, 10, kAlnum) +
                "\\\" page_size: 100\"\n";
        break;
      case 7:
        text += head + "\"started call\" protocol=grpc grpc.component=client "
                       "grpc.service=tarvix.compute.v1.InstanceService grpc.method=List grpc.method_type=unary "
                       "grpc.request.deadline_ms=19999 traceparent=00-" +
                randomText(random, 32, "0123456789abcdef") + "-" + randomText(random, 16, "0123456789abcdef") +
                "-01\n";
        break;
      case 8:
        text += head + "\"loaded profile\" profile.name=dev profile.endpoint=\"\" profile.federation-endpoint=\"\" "
                       "profile.service-account-id=\"\" profile.private-key-file-path=\"\" "
                       "profile.parent-id=project-e00bench profile.token-file=\"\"\n";
        break;
      default: {
        const std::string id = "computeinstance-e00" + randomText(random, 14, kAlnum);
        const std::string error = "rpc error: code = NotFound desc = resource " + id +
                                  " not found\\ncaused by service error:\\n  Resource not found NotFound: service "
                                  "tarvix.compute.v1.InstanceService, resource ID: " +
                                  id;
        text += head + "\"finished call\" protocol=grpc grpc.code=NotFound grpc.time_ms=8.973 grpc.error=\"" + error +
                "\"\n";
        text += "Error: rpc error: code = NotFound desc = resource " + id +
                " not found\ncaused by service error:\n  Resource not found NotFound: service "
                "tarvix.compute.v1.InstanceService, resource ID: " +
                id +
                "\n\nThis issue may be linked to API request calls. The following information may be helpful "
                "while debugging the issue:\n  Trace ID: " +
                randomText(random, 32, "0123456789abcdef") + "\n";
      }
    }
  }
  return text;
}

void cliStderrSearch() {
  constexpr size_t kText = 4 << 20;
  std::printf("stderr: instructions per byte over %zu MiB of text like the CLI's stderr with --debug and trace\n",
              kText >> 20);
  const std::string text = cliStderr(kText);
  std::mt19937 random(3);
  for (const int n : {1, 10}) {
    std::vector<std::string> values = {"bench-token"};
    for (int i = 1; i < n; ++i) values.push_back(randomText(random, 32, kAlnum));
    printSearchCost(values, text);
  }
  // Passphrases, whose blanks the search also reads loosely.
  std::vector<std::string> phrases = {"bench-token"};
  for (int i = 1; i < 10; ++i) {
    std::string phrase;
    for (int w = 0; w < 5; ++w) phrase += std::string(w > 0 ? " " : "") + randomText(random, 4 + i % 4, "abcdefghijklmnopqrstuvwxyz");
    phrases.push_back(phrase);
  }
  printSearchCost(phrases, text, "passphrases, ");
}

// A request's log record whose one label is `size` bytes of base64 (or of
// plain words), with the bearer token held and with 10 values: the label
// is read once, whatever its length.
std::string labelRecord(std::string_view label) {
  return "time=2026-12-31T04:09:44.000+00:00 level=DEBUG msg=\"grpc request\" data=\"metadata: {parent_id: "
         "\\\"project-e00bench\\\" labels: {key: \\\"blob\\\" value: \\\"" +
         std::string(label) + "\\\"}}\"\n";
}

void runs() {
  std::printf("runs: one label of base64 or of plain words in a request's log record\n");
  std::mt19937 random(5);
  constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::string> one = {"bench-token"};
  std::vector<std::string> ten = one;
  for (int i = 1; i < 10; ++i) ten.push_back(randomText(random, 32, kAlnum));
  const auto cost = [&](const std::string& name, const std::vector<std::string>& values, const std::string& text) {
    printSearchCost(values, text, name + ", ");
  };
  for (const size_t kib : {512, 1024, 2048, 4096}) {
    const std::string text = labelRecord(randomText(random, kib << 10, kBase64));
    cost(std::to_string(kib) + " KiB base64", one, text);
  }
  std::string words;
  while (words.size() < (2u << 20)) words += std::string(pick(random, {"alpha ", "bravo ", "charlie ", "delta "}));
  cost("2048 KiB words", one, labelRecord(words));
  cost("2048 KiB base64, 10 values", ten, labelRecord(randomText(random, 2u << 20, kBase64)));
  std::string lines;
  // The record writes the line breaks of a label as escapes.
  while (lines.size() < (8u << 20)) lines += randomText(random, 64 << 10, kBase64) + "\\n";
  cost("8 MiB base64 in lines of 64 KiB", one, labelRecord(lines));
}

// Prints what searching text costs line by line, as the CLI hides each
// stderr line and log record on its own, against the same text whole.
void printLinesCost(const std::vector<std::string>& values, const std::string& text) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    lines.push_back(std::string_view(text).substr(at, end - at));
    at = end;
  }
  SecretRegistry* registry = nullptr;
  const auto prepare = [&] {
    registry = new SecretRegistry;
    registry->AddAll(values);
    (void)registry->Hide(warm());
  };
  const Cost whole = measure(prepare, [&] { (void)registry->Hide(text); });
  const Cost byLine = measure(prepare, [&] {
    for (const std::string_view line : lines) (void)registry->Hide(line);
  });
  const std::string held = std::to_string(values.size()) + " held";
  printCost((held + ", whole").c_str(), whole, static_cast<double>(text.size()), "byte");
  printCost((held + ", " + std::to_string(lines.size()) + " lines").c_str(), byLine,
            static_cast<double>(text.size()), "byte");
}

void lines() {
  constexpr size_t kText = 4 << 20;
  std::printf("lines: the stderr text (see stderr) hidden line by line and whole\n");
  // TARVIX_BENCH_STDERR names a file of a real run's stderr to read instead.
  std::string text = cliStderr(kText);
  if (const char* file = std::getenv("TARVIX_BENCH_STDERR")) {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::printf("  (%s, %zu bytes)\n", file, text.size());
  }
  std::mt19937 random(6);
  printLinesCost({}, text);
  printLinesCost({"bench-token"}, text);
  // Values of 300-700 bytes, as a marked cloud-init text holds a key.
  std::vector<std::string> large = {"bench-token"};
  constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 3; ++i) large.push_back(randomText(random, 300 + 200 * i, kBase64));
  printLinesCost(large, text);
}

// Texts of `size` bytes dense in escapes: percent escapes, HTML references
// and runs of backslashes among words, and every byte escaped.
std::vector<std::pair<std::string, std::string>> escapedTexts(std::mt19937& random, size_t size) {
  const auto text = [&](const std::function<std::string()>& piece) {
    std::string out;
    while (out.size() < size) out += piece();
    return out;
  };
  const auto hexByte = [&] {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    const auto n = std::uniform_int_distribution<int>(0, 255)(random);
    return std::string{'%', kHex[n >> 4], kHex[n & 15]};
  };
  const std::string percent = text([&] {
    std::string piece = randomText(random, std::uniform_int_distribution<size_t>(0, 4)(random), kAlnum);
    for (int k = std::uniform_int_distribution<int>(1, 6)(random); k > 0; --k) piece += hexByte();
    return piece;
  });
  const std::string html = text([&] {
    return randomText(random, std::uniform_int_distribution<size_t>(0, 6)(random), kAlnum) +
           std::string(pick(random, {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;", "&#x2F;", "&#47;"}));
  });
  const std::string backslashes = text([&] {
    return randomText(random, std::uniform_int_distribution<size_t>(0, 4)(random), kAlnum) +
           std::string(std::uniform_int_distribution<size_t>(1, 8)(random), '\\') +
           std::string(pick(random, {"n", "\"", "t", "u00e9", "x41", "/"}));
  });
  // Every byte escaped, as an encoder that escapes all writes a text.
  const std::string percentAll = text([&] {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    const auto c = static_cast<unsigned char>(kAlnum[std::uniform_int_distribution<size_t>(0, 61)(random)]);
    return std::string{'%', kHex[c >> 4], kHex[c & 15]};
  });
  const std::string htmlAll = text([&] {
    return "&#" + std::to_string(static_cast<int>(kAlnum[std::uniform_int_distribution<size_t>(0, 61)(random)])) +
           ";";
  });
  const std::string backslashesAll = text([&] {
    return std::string(std::uniform_int_distribution<size_t>(1, 3)(random), '\\') +
           std::string(1, kAlnum[std::uniform_int_distribution<size_t>(0, 61)(random)]);
  });
  return {{"percent", percent},
          {"html", html},
          {"backslashes", backslashes},
          {"percent, every byte", percentAll},
          {"html, every byte", htmlAll},
          {"backslashes before every byte", backslashesAll}};
}

// 8 MiB texts dense in escapes, with few values held.
void escapes() {
  std::printf("escapes: 8 MiB texts dense in escapes\n");
  std::mt19937 random(7);
  const auto texts = escapedTexts(random, 8 << 20);
  for (const int n : {1, 3}) {
    std::vector<std::string> values = {"bench-token"};
    for (int i = 1; i < n; ++i) values.push_back(randomText(random, 32, kAlnum));
    for (const auto& [name, body] : texts) {
      printSearchCost(values, body, name + ", ");
    }
  }
}

// Texts of `size` bytes with runs of blanks: a table whose columns are
// padded with blanks and an indented YAML document, prose (on lines, and on
// one line as a log record holds a message), the first letters of the
// passphrase the case holds before runs of blanks, and lines as YAML's
// double-quoted style folds long messages (a line ending in a backslash, the
// next beginning with its blank escaped).
std::vector<std::pair<std::string, std::string>> blankTexts(std::mt19937& random, size_t size) {
  const auto word = [&] {
    return randomText(random, std::uniform_int_distribution<size_t>(2, 9)(random), "abcdefghijklmnopqrstuvwxyz");
  };
  const auto padded = [&](std::string cell, size_t width) {
    cell.resize(std::max(width, cell.size() + 1), ' ');
    return cell;
  };
  std::string table;
  while (table.size() < size) {
    table += padded("computeinstance-e00" + randomText(random, 8, kAlnum), 36) + padded(word(), 14) +
             padded(number(random, 1, 99) + "d", 8) + padded(word() + " " + word(), 24) + word() + "\n";
    table += "    " + word() + ":" + std::string(std::uniform_int_distribution<size_t>(1, 12)(random), ' ') + word() +
             " " + word() + "\n";
  }
  std::string prose;
  while (prose.size() < size) prose += word() + (std::uniform_int_distribution<int>(0, 11)(random) == 0 ? "\n" : " ");
  std::string line;
  while (line.size() < size) line += word() + " ";
  // The first letters of the passphrase held, before runs of blanks: the
  // loose reading begins at each and reads on to the run's end.
  std::string begun;
  while (begun.size() < size) begun += "co" + std::string(std::uniform_int_distribution<size_t>(0, 79)(random), ' ');
  std::string folded;
  while (folded.size() < size) {
    folded += "  message: \"" + word();
    for (int line = std::uniform_int_distribution<int>(1, 4)(random); line > 0; --line) {
      for (int w = std::uniform_int_distribution<int>(4, 9)(random); w > 0; --w) folded += " " + word();
      folded += "\\\n    \\ " + word();
    }
    folded += "\"\n";
  }
  return {{"runs of blanks", table},
          {"words and blanks", prose},
          {"words and blanks on one line", line},
          {"its first letters before blanks", begun},
          {"YAML-fold-like lines", folded}};
}

// Texts with runs of blanks with one held value that has blanks, whose
// blanks the search reads loosely, with a token beside it, and with a value
// whose blanks at its ends begin a form at every blank of a run.
void blanks() {
  std::printf("blanks: 4 MiB texts with runs of blanks, a held passphrase\n");
  std::mt19937 random(9);
  const auto texts = blankTexts(random, 4 << 20);
  for (const std::vector<std::string>& values :
       {std::vector<std::string>{"correct horse battery staple"},
        std::vector<std::string>{"bench-token", "correct horse battery staple"}}) {
    for (const auto& [name, body] : texts) printSearchCost(values, body, name + ", ");
  }
  for (const auto& [name, body] : texts) printSearchCost({"  padded SECRETQ80x  "}, body, name + ", blanks at its ends, ");
}

// Values of short words of two to six letters, 300-700 bytes, joined by
// what join() gives.
std::vector<std::string> wordValues(std::mt19937& random, size_t count, const std::function<std::string()>& join) {
  std::vector<std::string> values;
  for (size_t i = 0; i < count; ++i) {
    const size_t size = std::uniform_int_distribution<size_t>(300, 700)(random);
    std::string value;
    while (value.size() < size) {
      if (!value.empty()) value += join();
      value += randomText(random, std::uniform_int_distribution<size_t>(2, 6)(random), "abcdefghijklmnopqrstuvwxyz");
    }
    values.push_back(std::move(value));
  }
  return values;
}

// Values of words held in a batch, of each shape of what joins their words,
// and texts of words searched with those of single blanks held.
void words() {
  std::printf("words: 10,000 values of short words held in a batch, and texts searched with them\n");
  std::mt19937 random(10);
  const auto pick = [&](std::string_view from) {
    return std::string(1, from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)]);
  };
  const std::pair<const char*, std::function<std::string()>> shapes[] = {
      {"single blanks", [] { return std::string(" "); }},
      {"runs of blanks and tabs",
       [&] {
         std::string run = "\t";
         for (int k = std::uniform_int_distribution<int>(1, 3)(random); k > 0; --k) {
           run.insert(std::uniform_int_distribution<size_t>(0, run.size())(random), pick(" \t"));
         }
         return run;
       }},
      {"no-break spaces", [] { return std::string("\xc2\xa0"); }},
      {"line breaks", [] { return std::string("\n"); }},
      {"dashes", [] { return std::string("-"); }},
  };
  std::vector<std::string> blanks;
  for (const auto& [name, join] : shapes) {
    std::vector<std::string> values = wordValues(random, 10000, join);
    SecretRegistry* registry = nullptr;
    const Cost c = measure([&] { registry = new SecretRegistry; }, [&] {
      registry->AddMany(values);
      (void)registry->Hide("rpc error: code = InvalidArgument desc = bad payload");
    });
    printCost((std::string("hold 10000, ") + name).c_str(), c, static_cast<double>(values.size()), "value");
    if (blanks.empty()) blanks = std::move(values);
  }
  // The texts are drawn alike whatever the values drew.
  random.seed(12);
  const auto word = [&] {
    return randomText(random, std::uniform_int_distribution<size_t>(2, 9)(random), "abcdefghijklmnopqrstuvwxyz");
  };
  constexpr size_t kText = 4 << 20;
  std::string nbsp;
  while (nbsp.size() < kText) nbsp += word() + (std::uniform_int_distribution<int>(0, 11)(random) == 0 ? "\n" : "\xc2\xa0");
  std::string lines;
  while (lines.size() < kText) lines += randomText(random, std::uniform_int_distribution<size_t>(2, 6)(random), "abcdefghijklmnopqrstuvwxyz") + "\n";
  const auto texts = blankTexts(random, kText);
  const std::string& folded = texts.back().second;
  SecretRegistry* registry = nullptr;
  const auto prepare = [&] {
    registry = new SecretRegistry;
    registry->AddMany(blanks);
    (void)registry->Hide(warm());
  };
  for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"dense in no-break spaces", nbsp},
                                   {"YAML-fold-like lines", folded},
                                   {"short words between line breaks", lines}}) {
    const Cost c = measure(prepare, [&] { (void)registry->Find(text); });
    printCost((std::string(name) + ", 10000 held").c_str(), c, static_cast<double>(text.size()), "byte");
  }
  // The texts hold none of the values: what the search hides of them (and
  // of prose of words and blanks) it hides by chance.
  SecretRegistry held;
  held.AddMany(blanks);
  for (const auto& [name, text] : {std::pair<const char*, const std::string&>{"dense in no-break spaces", nbsp},
                                   {"YAML-fold-like lines", folded},
                                   {"short words between line breaks", lines},
                                   {"prose of words and blanks", texts[1].second}}) {
    size_t hidden = 0;
    for (const auto& [begin, end] : held.Find(text)) hidden += end - begin;
    std::printf("  %s, 10000 held: %zu bytes of %zu hidden\n", name, hidden, text.size());
  }
}

// Each way the search reads a text, forced, on each shape of text above:
// what each way saves over the next slower one.
void readings() {
  using tarvix::secrets::HeldForms;
  using tarvix::secrets::PatternMatcher;
  using tarvix::secrets::internal::Reading;
  std::printf("readings: instructions per byte of each way of reading, on each shape of text\n");
  std::mt19937 random(8);
  constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr size_t kText = 2 << 20;
  std::vector<std::pair<std::string, std::string>> shapes;
  shapes.emplace_back("log-like", logLike(random, kText));
  shapes.emplace_back("stderr", cliStderr(kText));
  shapes.emplace_back("base64 label", labelRecord(randomText(random, kText, kBase64)));
  std::string words;
  while (words.size() < kText) words += std::string(pick(random, {"alpha ", "bravo ", "charlie ", "delta "}));
  shapes.emplace_back("words label", labelRecord(words));
  for (auto& [name, text] : escapedTexts(random, kText)) shapes.emplace_back(name, std::move(text));
  std::vector<std::string> large = {"bench-token"};
  for (int i = 0; i < 3; ++i) large.push_back(randomText(random, 300 + 200 * i, kBase64));
  using tarvix::secrets::internal::Groups;
  // Each way as the held forms take the groups of the runs of base64, and
  // the fastest way with them taken each way.
  const std::tuple<const char*, Reading, Groups> ways[] = {
      {"wide", Reading::kWide, Groups::kAsMade},
      {"compared", Reading::kCompared, Groups::kAsMade},
      {"every byte", Reading::kEveryByte, Groups::kAsMade},
      {"wide, groups asked", Reading::kWide, Groups::kAsked},
      {"wide, groups read", Reading::kWide, Groups::kRead}};
  for (const std::vector<std::string>& values : {std::vector<std::string>{"bench-token"}, large}) {
    PatternMatcher::Patterns forms;
    for (const std::string& value : values) tarvix::secrets::internal::addForms(value, forms);
    const HeldForms::Matchers matchers(std::move(forms));
    for (const auto& [shape, text] : shapes) {
      for (const auto& [way, reading, groups] : ways) {
        const HeldForms::Matchers by = tarvix::secrets::internal::ReadingBy(matchers, reading, groups);
        const Cost c = measure([] {}, [&] { (void)tarvix::secrets::internal::SearchOf(by, text); });
        printCost((std::to_string(values.size()) + " held, " + shape + ", " + way).c_str(), c,
                  static_cast<double>(text.size()), "byte");
      }
    }
  }
}

// The marked cloud-init texts of one page of varied instances, each with a
// key of 200-420 random bytes in base64.
std::vector<std::string> pageOfValues(std::mt19937& random) {
  constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::string> page;
  for (int i = 0; i < 100; ++i) {
    const size_t bytes = 200 + std::uniform_int_distribution<size_t>(0, 220)(random);
    const size_t pad = (3 - bytes % 3) % 3;
    const std::string user = std::string(pick(random, {"admin", "deploy", "ops", "ubuntu"}));
    page.push_back("#cloud-config\nusers:\n  - name: " + user +
                   "\n    sudo: ALL=(ALL) NOPASSWD:ALL\n    shell: /bin/bash\n    ssh_authorized_keys:\n      - ssh-rsa " +
                   randomText(random, (bytes + pad) / 3 * 4 - pad, kBase64) + std::string(pad, '=') + " " + user +
                   "@host-" + randomText(random, 4, "abcdefghijklmnopqrstuvwxyz") + "\n");
  }
  return page;
}

void pages() {
  std::printf("pages: the marked values of a listing held page after page (100 values of 300-700 bytes a page)\n");
  constexpr int kPages = 200;
  std::mt19937 random(7);
  std::vector<std::vector<std::string>> all(kPages);
  for (auto& page : all) page = pageOfValues(random);
  const std::string text = cliStderr(1 << 20);
  SecretRegistry* registry = nullptr;
  // Holds a page as the CLI does: the values, then the next text searched
  // builds what holds them.
  const auto hold = [&](int page) {
    registry->AddMany(all[static_cast<size_t>(page)]);
    (void)registry->Hide("rpc: the page was read");
  };
  const auto heldUpTo = [&](int pages) {
    registry = new SecretRegistry;
    registry->Add("tv1.bench-bearer-token-of-the-run.SIGNATURE");
    (void)registry->Hide(warm());
    for (int page = 0; page < pages; ++page) hold(page);
  };
  // The values wait for their keys until a text long enough for a piece of
  // one is searched: what the first such text pays for every page held.
  const Cost keyed = measure(
      [&] {
        registry = new SecretRegistry;
        for (int page = 0; page < kPages; ++page) hold(page);
      },
      [&] { (void)registry->Hide(warm()); });
  printCost(("keys of pages 1-" + std::to_string(kPages)).c_str(), keyed, 100.0 * kPages, "value");
  const auto keyedUpTo = [&](int pages) {
    heldUpTo(pages);
    (void)registry->Hide(warm());
  };
  for (const int k : {1, 10, 100, 200}) {
    const Cost one = measure([&] { keyedUpTo(k - 1); }, [&] { hold(k - 1); });
    printCost(("page " + std::to_string(k)).c_str(), one, 100, "value");
    const Cost upTo = measure([&] { heldUpTo(0); }, [&] {
      for (int page = 0; page < k; ++page) hold(page);
    });
    printCost(("pages 1-" + std::to_string(k)).c_str(), upTo, 100.0 * k, "value");
    const Cost search = measure([&] { keyedUpTo(k); }, [&] { (void)registry->Find(text); });
    printCost(("1 MiB of stderr after page " + std::to_string(k)).c_str(), search, static_cast<double>(text.size()),
              "byte");
  }
}

void ellipses() {
  std::printf("ellipses: texts dense in ellipses, searched with long values held\n");
  std::mt19937 random(13);
  constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string payload = randomText(random, 4096, kBase64);
  const std::string token = "tv1." + randomText(random, 996, kBase64);
  std::vector<std::string> many = {payload};
  for (int i = 0; i < 10000; ++i) {
    many.push_back(randomText(random, 300 + std::uniform_int_distribution<size_t>(0, 400)(random), kBase64));
  }
  const auto label = [&](size_t size) {
    std::string words;
    while (words.size() < size) {
      words += randomText(random, std::uniform_int_distribution<size_t>(2, 9)(random), "abcdefghijklmnopqrstuvwxyz");
      words += std::uniform_int_distribution<int>(0, 3)(random) == 0 ? "\u2026 " : "... ";
    }
    return labelRecord(words);
  };
  for (const size_t mib : {1, 4, 16}) printSearchCost({payload}, label(mib << 20), std::to_string(mib) + " MiB label, 4096 bytes: ", true);
  const std::string one = label(1 << 20);
  printSearchCost({token}, one, "1 MiB label, 1000 bytes: ", true);
  printSearchCost(many, one, "1 MiB label: ", true);
  std::string dotted = cliStderr(4 << 20);
  for (size_t at = dotted.find('\n'); at != std::string::npos; at = dotted.find('\n', at + 4)) dotted.insert(at, "...");
  printLinesCost({token}, dotted);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> all = {"request", "flags",  "search",   "stderr", "runs", "lines",
                                        "escapes", "blanks", "readings", "pages",  "words", "ellipses"};
  std::vector<std::string> chosen(argv + 1, argv + argc);
  if (chosen.empty()) chosen = all;
  for (const std::string& name : chosen) {
    std::fflush(stdout);
    if (name == "request") request();
    else if (name == "flags") flags();
    else if (name == "search") search();
    else if (name == "stderr") cliStderrSearch();
    else if (name == "runs") runs();
    else if (name == "lines") lines();
    else if (name == "escapes") escapes();
    else if (name == "blanks") blanks();
    else if (name == "readings") readings();
    else if (name == "pages") pages();
    else if (name == "words") words();
    else if (name == "ellipses") ellipses();
    else {
      std::fprintf(stderr, "unknown case %s (known: request flags search stderr runs lines escapes blanks readings pages words ellipses)\n", name.c_str());
      return 2;
    }
  }
  return 0;
}
