// Every prompt takes an answer line of up to kMaxAnswerBytes from its input
// and refuses a longer one instead of reading on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "base/iobuf/buffered_reader.h"
#include "base/iobuf/testing_pipe.h"
#include "cli/interactive/prompt/confirm.h"
#include "cli/interactive/prompt/line_prompt.h"
#include "cli/interactive/prompt/select.h"

namespace tarvix::interactive {
namespace {

using namespace std::chrono_literals;

const char* const kRefusal = "read the answer: the line exceeds the size limit of 4096 bytes";

// An answer word padded with blanks to a line of n bytes with its break.
std::string padded(const std::string& word, size_t n) { return word + std::string(n - word.size() - 1, ' ') + "\n"; }

// The outcome of one prompt as text: its answer, or "error: <message>".
using Ask = std::function<std::string(const Streams&)>;

template <class T>
std::string outcome(const Result<T>& r, const std::function<std::string(const T&)>& show) {
  return r.ok() ? show(*r) : "error: " + r.error().Message();
}

std::string yesNo(const bool& b) { return b ? "yes" : "no"; }

TEST(AnswerBoundTest, EveryPromptRefusesALongerLine) {
  const std::vector<std::string> items = {"first", "second"};
  struct Prompt {
    std::string name;
    Ask ask;
    std::string fits;  // a line of exactly the bound, and its answer
    std::string answer;
    // Over a reader without a descriptor a timed question reads each byte
    // in a task of its own: only the pipe, as the process's input is.
    bool pipeOnly = false;
  };
  const std::string letters(kMaxAnswerBytes - 1, 'a');
  const Prompt prompts[] = {
      {"confirm", [](const Streams& s) { return outcome<bool>(Confirm(s, "Go?", false), yesNo); },
       padded("y", kMaxAnswerBytes), "yes"},
      {"confirm with a time limit",
       [](const Streams& s) {
         return outcome<bool>(ConfirmWithTimeout(Context::Background(), s, "Go?", false, 1h), yesNo);
       },
       padded("y", kMaxAnswerBytes), "yes", true},
      {"line prompt",
       [](const Streams& s) {
         return outcome<std::string>(InputString(s, "Name", ""), [](const std::string& a) { return a; });
       },
       letters + "\n", letters},
      // Backspace on an empty search does nothing; Enter takes the first.
      {"select",
       [&items](const Streams& s) {
         return outcome<int>(SelectItem(s, "Pick", items), [&items](const int& i) { return items[i]; });
       },
       std::string(kMaxAnswerBytes - 1, '\x7f') + "\n", "first"},
  };
  const std::string refused = std::string("error: ") + kRefusal;
  // The input as a plain stream, as the shared read-ahead and as a pipe.
  enum class Source { kPlain, kBuffered, kPipe };
  for (const Prompt& p : prompts) {
    struct Input {
      std::string name;
      std::string line;
      std::string want;
    };
    const Input inputs[] = {
        {"exactly the bound", p.fits, p.answer},
        {"a byte over the bound", std::string(kMaxAnswerBytes, ' ') + "\n", refused},
        {"no line break at all", std::string(3 * kMaxAnswerBytes, ' '), refused},
    };
    for (const Input& in : inputs) {
      for (Source source : {Source::kPlain, Source::kBuffered, Source::kPipe}) {
        if (p.pipeOnly && source != Source::kPipe) continue;
        const std::string name = p.name + ", " + in.name + ", source " + std::to_string(static_cast<int>(source));
        io::TestPipe pipe;
        std::shared_ptr<io::Reader> reader = std::make_shared<io::StringReader>(in.line);
        if (source == Source::kBuffered) reader = std::make_shared<io::BufferedReader>(reader);
        if (source == Source::kPipe) {
          ASSERT_TRUE(pipe.put(in.line)) << name;
          pipe.closeWrite();
          reader = std::make_shared<io::FdReader>(pipe.readFd);
        }
        EXPECT_EQ(p.ask(Streams{reader, std::make_shared<io::StringWriter>(), false}), in.want) << name;
      }
    }
  }
}

}  // namespace
}  // namespace tarvix::interactive
