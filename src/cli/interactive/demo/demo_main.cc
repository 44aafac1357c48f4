// A small program that runs one terminal interaction on the real standard
// streams, for the terminal tests: they drive it in a terminal multiplexer
// and read the screen.
//
//   confirm [--default-yes] [--timeout-ms N]
//   input [--default TEXT] [--sensitive]
//   select
//   pager [--pages N] [--pid-file PATH]
//   spinner --until-file PATH [--no-progress]   spins until the file exists
//
// It prints the outcome and exits with the CLI's exit code for the error.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "base/context/context.h"
#include "base/io/io.h"
#include "cli/errors/exit_code.h"
#include "cli/interactive/pager/paged_list.h"
#include "cli/interactive/prompt/confirm.h"
#include "cli/interactive/prompt/line_prompt.h"
#include "cli/interactive/prompt/select.h"
#include "cli/interactive/spinner/spinner.h"

namespace tarvix::interactive {
namespace {

// Holds the arguments after the program name, with the mode as the first word. Lookups scan the
// whole list, so flags may come in any order.
struct Args {
  std::vector<std::string> words;
  bool has(const std::string& flag) const {
    for (const auto& w : words) {
      if (w == flag) return true;
    }
    return false;
  }
  // The first match wins and the next word is taken as it is, even if it looks like a flag. A flag
  // that is the last word has no value and yields the default; writing the bound as i + 1 also
  // keeps an empty list from wrapping around.
  std::string value(const std::string& flag, const std::string& def) const {
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == flag) return words[i + 1];
    }
    return def;
  }
};

Streams stdStreams() { return Streams{io::Stdin(), io::Stdout(), false}; }

// The message goes to standard output, like the answers, so one screen or redirected file holds
// every outcome.
int finish(const Error& err) {
  if (err) std::cout << "error: " << err.Message() << std::endl;
  return clierrors::ExitCode(err);
}

int runConfirm(const Args& a) {
  bool def = a.has("--default-yes");
  auto limit = std::chrono::milliseconds(std::stoll(a.value("--timeout-ms", "0")));
  auto r = ConfirmWithTimeout(Context::Background(), stdStreams(), "Do you want to continue?", def, limit);
  if (!r.ok()) return finish(r.error());
  std::cout << "answer: " << (*r ? "yes" : "no") << std::endl;
  return 0;
}

int runInput(const Args& a) {
  Result<std::string> r = a.has("--sensitive") ? InputSensitiveString(stdStreams(), "Secret")
                                               : InputString(stdStreams(), "Name", a.value("--default", ""));
  if (!r.ok()) return finish(r.error());
  // Only the length of a secret is printed, so that the screen can be searched for a leak:
  // "hunter2" gives 7.
  if (a.has("--sensitive")) {
    std::cout << "answer length: " << r->size() << std::endl;
  } else {
    std::cout << "answer: " << *r << std::endl;
  }
  return 0;
}

// The terminal tests expect fixed positions, so the order matters. "Gamma Ray" at index 26 has
// capitals for the search in any case, and "ra" matches bravo first and sierra (18) second.
const std::vector<std::string> kLetters = {
    "alpha", "bravo",  "charlie", "delta",  "echo",    "foxtrot", "golf",   "hotel",   "india",
    "juliett", "kilo", "lima",    "mike",   "november", "oscar",  "papa",   "quebec",  "romeo",
    "sierra", "tango", "uniform", "victor", "whiskey", "x-ray",   "yankee", "zulu",    "Gamma Ray"};

int runSelect() {
  auto r = SelectItem(stdStreams(), "Pick a word", kLetters);
  if (!r.ok()) return finish(r.error());
  std::cout << "chosen: " << *r << " " << kLetters[static_cast<size_t>(*r)] << std::endl;
  return 0;
}

// Pages of 40 numbered lines; the first line of each is 120 characters wide.
std::string pageText(int page) {
  // For page 0 the label takes 12 characters, the dashes fill the line up to 114, and "[END]" with
  // its newline brings it to 120.
  std::string text = "page " + std::to_string(page + 1) + " wide ";
  while (text.size() < 114) text += "-";
  text += "[END]\n";
  for (int i = 1; i < 40; ++i) text += "page " + std::to_string(page + 1) + " line " + std::to_string(i) + "\n";
  return text;
}

int runPager(const Args& a) {
  int pages = std::stoi(a.value("--pages", "3"));
  // Written before the view starts, so a test that sees the first page can already read the
  // process ID and send a signal.
  if (std::string pidFile = a.value("--pid-file", ""); !pidFile.empty()) {
    std::ofstream(pidFile) << ::getpid() << "\n";
  }
  // The token is the zero-based page number as text, and an empty one means the first page. With 3
  // pages the calls hand out "1", then "2", and page 2 leaves the token empty, which marks the
  // end.
  auto fetch = [pages](const Context&, const std::string& token) -> Result<Page> {
    int page = token.empty() ? 0 : std::stoi(token);
    Page p;
    p.text = pageText(page);
    if (page + 1 < pages) p.nextPageToken = std::to_string(page + 1);
    return p;
  };
  Error err = RunPagedList(Context::Background(), fetch, "", stdStreams());
  if (err) return finish(err);
  std::cout << "pager done" << std::endl;
  return 0;
}

int runSpinner(const Args& a) {
  SpinnerOptions o;
  o.suffix = " waiting for the demo";
  o.progressEnabled = !a.has("--no-progress");
  StopSpinner stop = StartSpinner(o);
  const std::string until = a.value("--until-file", "");
  while (::access(until.c_str(), F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Stops the spinner before anything is printed, so its line is gone when the result appears. If
  // the file existed from the start, the wait above is skipped.
  stop();
  std::cout << "spinner stopped" << std::endl;
  return 0;
}

}  // namespace
}  // namespace tarvix::interactive

int main(int argc, char** argv) {
  using namespace tarvix::interactive;
  Args a;
  for (int i = 1; i < argc; ++i) a.words.emplace_back(argv[i]);
  // Without arguments the mode is empty, matches nothing below and ends at the usage text with
  // status 2.
  std::string mode = a.words.empty() ? "" : a.words[0];
  if (mode == "confirm") return runConfirm(a);
  if (mode == "input") return runInput(a);
  if (mode == "select") return runSelect();
  if (mode == "pager") return runPager(a);
  if (mode == "spinner") return runSpinner(a);
  std::cerr << "usage: tarvix_interactive_demo confirm|input|select|pager|spinner [flags]\n";
  return 2;
}
