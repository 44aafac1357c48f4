/*
 * Asks a yes/no question until a usable line arrives, with or without a time limit.
 * ConfirmWithTimeout runs the same question loop on a thread of its own and waits on a shared slot
 * for an answer, the end of the context or the deadline. Whatever ends the wait, it then closes
 * the input and joins the thread, so no reading task is left behind.
 */
#include "cli/interactive/prompt/confirm.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/iobuf/buffered_reader.h"
#include "base/iobuf/cancelable_reader.h"
#include "base/term/color.h"
#include "base/text/duration.h"
#include "base/text/strings.h"
#include "cli/interactive/errors/errors.h"

namespace tarvix::interactive {

namespace {

std::string normalize(std::string_view line) { return text::ToLower(text::TrimSpace(line)); }

// One answer handed from the reading task to the waiting caller.
struct confirmResult {
  // True just for a successful yes; with an error it stays false.
  bool yes = false;
  Error err;
};

// A queue of one: the reading task can always deliver and end, also when
// nobody waits any more.
struct ResultSlot {
  // Guards result and contextDone, which two different threads may set while the caller waits.
  std::mutex mu;
  std::condition_variable cv;
  std::optional<confirmResult> result;
  bool contextDone = false;
};

}  // namespace

Result<bool> readConfirmation(const std::shared_ptr<io::Reader>& in, io::Writer& out, std::string_view question,
                              bool defaultYes, bool color) {
  std::string prompt = std::string(question) + " " + (defaultYes ? "[Y/n]" : "[y/N]") + ": ";
  prompt = term::Colorize(prompt, term::Color::kBold, color);
  std::string line;
  for (;;) {
    TARVIX_RETURN_IF_ERROR(out.Write(prompt));
    bool eof = false;
    TARVIX_RETURN_IF_ERROR(AnswerReadError(io::ReadLineOf(*in, line, eof, kMaxAnswerBytes)));
    // Text before the end does not count: "y" without a line break is an error, not a yes.
    if (eof) return ErrEOF();
    std::string answer = normalize(line);
    if (answer.empty()) return defaultYes;
    if (answer == "y" || answer == "yes") return true;
    if (answer == "n" || answer == "no") return false;
    TARVIX_RETURN_IF_ERROR(out.Write("Please choose one of: y, yes, n, no.\n"));
  }
}

Result<bool> Confirm(const Streams& s, std::string_view question, bool defaultYes) {
  return readConfirmation(s.in, *s.out, question, defaultYes, s.color);
}

Result<bool> ConfirmWithTimeout(const Context& ctx, const Streams& s, std::string_view question, bool defaultYes,
                                std::chrono::nanoseconds limit) {
  // On this path no thread is started and the context is not consulted.
  if (limit <= std::chrono::nanoseconds::zero()) return Confirm(s, question, defaultYes);

  auto input = std::make_shared<io::CancelableReader>(s.in);
  auto slot = std::make_shared<ResultSlot>();
  // The thread gets its own copy of the question, as the view's text belongs to the caller.
  std::thread reader([input, out = s.out, q = std::string(question), defaultYes, color = s.color, slot] {
    auto r = readConfirmation(input, *out, q, defaultYes, color);
    std::lock_guard<std::mutex> lock(slot->mu);
    slot->result = confirmResult{r.ok() && *r, r.error()};
    slot->cv.notify_all();
  });

  auto unregister = ctx.AfterCancel([slot] {
    std::lock_guard<std::mutex> lock(slot->mu);
    slot->contextDone = true;
    slot->cv.notify_all();
  });
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
  bool contextDeadline = false;
  // The earlier deadline wins, and the flag remembers whose it was: a context ending in 50ms beats
  // a limit of 1h and is reported as the context's end.
  if (auto d = ctx.Deadline(); d && *d < deadline) {
    deadline = *d;
    contextDeadline = true;
  }

  Result<bool> outcome = false;
  {
    // The lock ends with this block; held during the join, it would keep the reading task from
    // delivering its result.
    std::unique_lock<std::mutex> lock(slot->mu);
    slot->cv.wait_until(lock, deadline, [&] { return slot->result.has_value() || slot->contextDone; });
    // Looked at first, so an answer that is already there wins over a cancellation or time-out.
    if (slot->result) {
      outcome = slot->result->err ? Result<bool>(slot->result->err) : Result<bool>(slot->result->yes);
    } else if (slot->contextDone || contextDeadline) {
      // The deadline may pass here before the context itself reports an error, so the cause is
      // filled in below.
      Error cause = ctx.Err();
      if (!cause) cause = ContextDeadlineExceededError();
      outcome = errors::Wrap(cause, "command context is done");
    } else {
      outcome = errors::New("confirmation timed out after " + text::FormatDuration(limit));
    }
  }
  unregister();
  // A closed reader returns at once, so the task ends here rather than
  // running on past this call (and possibly past the end of the program).
  input->Close();
  reader.join();
  return outcome;
}

}  // namespace tarvix::interactive
