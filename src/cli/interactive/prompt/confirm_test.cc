/*
 * Tests the question loop through Confirm with canned input and exact output, then the timed
 * variant with input that stays silent. Pipes show how many bytes a question takes from its
 * source, which string readers alone would not prove for a descriptor. The silent reader blocks on
 * a condition variable, so those tests must release it before they end.
 */
#include "cli/interactive/prompt/confirm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "base/iobuf/buffered_reader.h"
#include "base/iobuf/testing_pipe.h"
#include "cli/errors/kinds.h"
#include "cli/interactive/errors/errors.h"
#include "cli/interactive/prompt/testing_prompt.h"

namespace tarvix::interactive {
namespace {

using namespace std::chrono_literals;

// A reader without a descriptor that gives nothing until released.
class SilentReader : public io::Reader {
 public:
  // Ignores the size and, once released, returns no bytes and no error. The predicate also covers
  // a release that comes before the read.
  Error Read(std::string& out, size_t) override {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return released_; });
    out.clear();
    return Error();
  }
  // Lets a read still blocked after the question was abandoned come to its end. The flag is never
  // reset, so later reads return at once.
  void Release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
};

// Fails on each write, so a question using it already fails at its first prompt.
class FailingWriter : public io::Writer {
 public:
  Error Write(std::string_view) override { return errors::New("write: no space left on device"); }
};

TEST(ConfirmTest, JudgesAnswers) {
  const std::string qYes = "Proceed? [Y/n]: ";
  const std::string qNo = "Proceed? [y/N]: ";
  const std::string retry = "Please choose one of: y, yes, n, no.\n";
  // A default-constructed wantErr means success; want is the expected answer.
  struct Case {
    std::string name;
    std::string input;
    bool defaultYes;
    bool color;
    bool want;
    Error wantErr;
    std::string output;
  };
  // In the row that asks again, "ye" is none of the four words, so the choices and a second prompt
  // are printed, and the empty line then takes the default yes. The same "y" that is accepted with
  // a break gives ErrEOF without one.
  const Case cases[] = {
      {"upper case with blanks", "  YES \n", true, false, true, {}, qYes},
      {"y", "y\n", false, false, true, {}, qNo},
      {"No", "No\n", true, false, false, {}, qYes},
      {"empty line takes default yes", "\n", true, false, true, {}, qYes},
      {"empty line takes default no", "\r\n", false, false, false, {}, qNo},
      {"unknown answer asks again", "ye\n\n", true, false, true, {}, qYes + retry + qYes},
      {"lone y without newline is end of input", "y", true, false, false, ErrEOF(), qYes},
      {"no input at all", "", true, false, false, ErrEOF(), qYes},
      {"bold with color", "n\n", true, true, false, {}, "\x1b[1m" + qYes + "\x1b[0m"},
  };
  for (const Case& c : cases) {
    auto out = std::make_shared<io::StringWriter>();
    auto got = Confirm(FakeStreams(c.input, out, c.color), "Proceed?", c.defaultYes);
    ExpectOutcome(got, c.want, c.wantErr, c.name);
    EXPECT_EQ(out->str(), c.output) << c.name;
  }
}

// The first read may pull both lines into the buffer, so the second question must find "n" there.
// Each default is the opposite of its answer, so a default cannot pass for a line that was read.
TEST(ConfirmTest, SuccessiveQuestionsShareABufferedInput) {
  auto in = std::make_shared<io::BufferedReader>(std::make_shared<io::StringReader>("y\nn\n"));
  Streams s{in, std::make_shared<io::StringWriter>(), false};
  auto first = Confirm(s, "First?", false);
  auto second = Confirm(s, "Second?", true);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(*first);
  EXPECT_FALSE(*second);
}

// Piped answers to several questions: each question takes its own line,
// whether the input is the shared buffered one or a bare descriptor, and
// whether the question has a time limit or not.
TEST(ConfirmTest, EachQuestionReadsOnlyItsOwnLine) {
  struct Case {
    std::string name;
    bool buffered;
    // Zero sends ConfirmWithTimeout down its plain path; 1h is far longer than the test needs, so
    // the answer ends the wait.
    std::chrono::nanoseconds firstLimit;  // zero: no limit
  };
  const Case cases[] = {
      {"bare descriptor", false, 0s},
      {"bare descriptor, first with a time limit", false, 1h},
      {"buffered input", true, 0s},
      {"buffered input, first with a time limit", true, 1h},
  };
  for (const Case& c : cases) {
    io::TestPipe p;
    // One line for each question: "y", "n", and an empty one that takes the third question's
    // default no. "rest" belongs to none of them and must stay unread.
    ASSERT_TRUE(p.put("y\nn\n\nrest"));
    // With the writing end closed, a question that reads too far meets the end of input instead of
    // blocking the test.
    p.closeWrite();
    std::shared_ptr<io::Reader> in = std::make_shared<io::FdReader>(p.readFd);
    if (c.buffered) in = std::make_shared<io::BufferedReader>(in);
    Streams s{in, std::make_shared<io::StringWriter>(), false};
    auto first = ConfirmWithTimeout(Context::Background(), s, "First?", false, c.firstLimit);
    auto second = Confirm(s, "Second?", true);
    auto third = Confirm(s, "Third?", false);
    ExpectOutcome(first, true, {}, c.name + ": first");
    ExpectOutcome(second, false, {}, c.name + ": second");
    ExpectOutcome(third, false, {}, c.name + ": third");
    std::string rest;
    // Reads through the same reader as the questions, since with a buffered input the remaining
    // bytes may already sit in its buffer.
    ASSERT_FALSE(in->Read(rest, 64)) << c.name;
    EXPECT_EQ(rest, "rest") << c.name;
  }
}

// Redirected input is read as typed input is: a line that is no answer is
// told the choices and the next line answers the question again.
TEST(ConfirmTest, ARedirectedLineThatIsNoAnswerAsksAgain) {
  const std::string q = "Proceed? [y/N]: ";
  const std::string again = "Please choose one of: y, yes, n, no.\n";
  struct Case {
    std::string name;
    std::string input;
    std::string want;  // "yes", "no" or the error
    std::string out;
  };
  // A byte that is not valid UTF-8 makes the line a wrong answer, not an error. In the last row
  // "ye" is complete and gets judged; the end comes at the second prompt, and "^D" is the message
  // of ErrEOF.
  const Case cases[] = {
      {"yes", " Y \nnext\n", "yes", q},
      {"default", "\nnext\n", "no", q},
      {"no answer, then yes", "ye\ny\nnext\n", "yes", q + again + q},
      {"not UTF-8, then no", "y\xe9\nn\nnext\n", "no", q + again + q},
      {"no answer, then the end", "ye\n", "^D", q + again + q},
  };
  for (const Case& c : cases) {
    auto in = std::make_shared<io::BufferedReader>(std::make_shared<io::StringReader>(c.input));
    auto out = std::make_shared<io::StringWriter>();
    auto got = Confirm(Streams{in, out, false}, "Proceed?", false);
    // Folds answer and error into one text, so a single column states the expectation.
    EXPECT_EQ(got.ok() ? (*got ? "yes" : "no") : got.error().Message(), c.want) << c.name;
    EXPECT_EQ(out->str(), c.out) << c.name;
  }
}

// A usable "y" is waiting, yet the failed prompt has to end the question, and its error comes back
// without added words.
TEST(ConfirmTest, WriteFailureIsReturned) {
  Streams s{std::make_shared<io::StringReader>("y\n"), std::make_shared<FailingWriter>(), false};
  auto got = Confirm(s, "Proceed?", true);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "write: no space left on device");
}

TEST(ConfirmWithTimeoutTest, Outcomes) {
  struct Case {
    std::string name;
    // An empty text selects the silent reader, not an input that has ended.
    std::string input;  // empty: input that never comes
    bool defaultYes;
    std::chrono::nanoseconds limit;
    bool cancelContext;
    bool want;
    std::string wantErr;
  };
  // The first two rows take the path without a thread. The time-out row has default yes and still
  // expects an error, so the default is not used as an answer.
  const Case cases[] = {
      {"zero limit is a plain confirmation", "n\n", true, 0s, false, false, ""},
      {"negative limit is a plain confirmation", "\n", true, -1s, false, true, ""},
      {"answer before the limit", "yes\n", false, 1h, false, true, ""},
      {"time-out answers no whatever the default", "", true, 100ms, false, false,
       "confirmation timed out after 100ms"},
      {"ended context", "", true, 1h, true, false, "command context is done: context canceled"},
  };
  for (const Case& c : cases) {
    auto silent = std::make_shared<SilentReader>();
    // The explicit type gives both branches a common one; pointers to two different reader classes
    // would not convert to each other.
    std::shared_ptr<io::Reader> in = c.input.empty() ? std::shared_ptr<io::Reader>(silent)
                                                     : std::make_shared<io::StringReader>(c.input);
    Streams s{in, std::make_shared<io::StringWriter>(), false};
    auto [ctx, cancel] = Context::Background().WithCancel();
    // Cancelled before the call, so the wait must notice a context that has already ended;
    // otherwise this row would sit out its limit of 1h.
    if (c.cancelContext) cancel();
    auto got = ConfirmWithTimeout(ctx, s, "Update now?", c.defaultYes, c.limit);
    if (c.wantErr.empty()) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
      EXPECT_EQ(*got, c.want) << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.name;
    }
    cancel();
    // Frees a read that may still be blocked in the silent reader after the question returned.
    silent->Release();
  }
}

// The context's 50ms run out long before the limit of 1h, so the error must name the context and
// not the confirmation's own time-out.
TEST(ConfirmWithTimeoutTest, ContextDeadlineEndsTheWait) {
  auto silent = std::make_shared<SilentReader>();
  Streams s{silent, std::make_shared<io::StringWriter>(), false};
  auto [ctx, cancel] = Context::Background().WithTimeout(50ms);
  auto got = ConfirmWithTimeout(ctx, s, "Update now?", true, 1h);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "command context is done: context deadline exceeded");
  cancel();
  silent->Release();
}

TEST(ConfirmWithTimeoutTest, AbandonedTerminalInputIsLeftUnread) {
  // The writing end stays open and empty, as with a terminal where nobody types.
  io::TestPipe p;
  auto out = std::make_shared<io::StringWriter>();
  Streams s{std::make_shared<io::FdReader>(p.readFd), out, false};
  auto got = ConfirmWithTimeout(Context::Background(), s, "Update now?", true, 50ms);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message(), "confirmation timed out after 50ms");
  // A line typed after the time-out is still there for whoever reads next.
  ASSERT_TRUE(p.put("y\n"));
  char buf[8];
  // Reads the descriptor directly, past any reader object: both bytes, "y" and the break, must
  // still be in the pipe. A reading task left running could have taken them first.
  ASSERT_EQ(::read(p.readFd, buf, sizeof buf), 2);
  EXPECT_EQ(std::string(buf, 2), "y\n");
}

}  // namespace
}  // namespace tarvix::interactive
