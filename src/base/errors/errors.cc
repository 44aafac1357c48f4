/*
 * Builds error chains from shared nodes and searches them. A wrapping node makes its quoted
 * message from its own text and its causes', shifting the quoted spans to where they land in the
 * longer text. Wrap, WithMessage and Join sort out nil causes first, so the wrapping nodes they
 * make hold real errors. Walk reaches causes through Unwrap, and Is is a Walk that stops at the
 * first match.
 */
#include "base/errors/errors.h"

namespace tarvix::errors {
namespace {

class PlainError : public ErrorImpl {
 public:
  explicit PlainError(QuotedText msg) : msg_(std::move(msg)) {}
  std::string Message() const override { return msg_.text; }
  QuotedText QuotedMessage() const override { return msg_; }

 private:
  QuotedText msg_;
};

class MessageWrapError : public ErrorImpl {
 public:
  MessageWrapError(std::string msg, Error cause) : msg_(std::move(msg)), cause_(std::move(cause)) {}
  std::string Message() const override { return msg_; }
  // A message that holds its cause's text (Go's %w in the middle of a text)
  // quotes what the cause quotes there.
  QuotedText QuotedMessage() const override {
    QuotedText out{msg_, {}};
    QuotedText cause = cause_.QuotedMessage();
    // A cause without quotes needs no search. Otherwise the first place where its whole text
    // stands is taken: in "first: boom", a cause "boom" quoted at [0, 4) is found at 7 and its
    // span becomes [7, 11).
    const size_t at = cause.quotes.empty() ? std::string::npos : msg_.find(cause.text);
    if (at == std::string::npos) return out;
    for (const auto& [begin, end] : cause.quotes) out.quotes.emplace_back(at + begin, at + end);
    return out;
  }
  std::vector<Error> Unwrap() const override { return {cause_}; }

 private:
  std::string msg_;
  Error cause_;
};

class PrefixError : public ErrorImpl {
 public:
  PrefixError(std::string prefix, Error cause) : prefix_(std::move(prefix)), cause_(std::move(cause)) {}
  std::string Message() const override { return QuotedMessage().text; }
  QuotedText QuotedMessage() const override {
    QuotedText out;
    // Added piece by piece so that the cause's spans move with its text: behind "get: " a span [0,
    // 5) becomes [5, 10).
    out.Add(prefix_).Add(": ").Add(cause_.QuotedMessage());
    return out;
  }
  std::vector<Error> Unwrap() const override { return {cause_}; }

 private:
  std::string prefix_;
  Error cause_;
};

class JoinError : public ErrorImpl {
 public:
  explicit JoinError(std::vector<Error> errs) : errs_(std::move(errs)) {}
  std::string Message() const override { return QuotedMessage().text; }
  QuotedText QuotedMessage() const override {
    QuotedText out;
    for (size_t i = 0; i < errs_.size(); ++i) {
      if (i) out.Add("\n");
      out.Add(errs_[i].QuotedMessage());
    }
    return out;
  }
  std::vector<Error> Unwrap() const override { return errs_; }

 private:
  std::vector<Error> errs_;
};

// False means that visit asked to stop, and it passes up through every level. A nil error or one
// deeper than 10000 is passed over without a visit, and the walk goes on with its siblings. A node
// reached by two paths is visited twice.
bool walk(const Error& err, const std::function<bool(const Error&)>& visit, int depth) {
  if (!err || depth > 10000) return true;
  if (!visit(err)) return false;
  for (const Error& cause : err.get()->Unwrap()) {
    if (!walk(cause, visit, depth + 1)) return false;
  }
  return true;
}

}  // namespace

QuotedText& QuotedText::Add(std::string_view words) {
  text.append(words);
  return *this;
}

QuotedText& QuotedText::Quote(std::string_view outside) {
  // Recorded before the append, while text.size() is still where the quote begins.
  if (!outside.empty()) quotes.emplace_back(text.size(), text.size() + outside.size());
  text.append(outside);
  return *this;
}

QuotedText& QuotedText::Add(const QuotedText& part) {
  // Read before the append: the part's spans count from its own start, so with 5 characters
  // already here [2, 4) becomes [7, 9).
  const size_t at = text.size();
  for (const auto& [begin, end] : part.quotes) quotes.emplace_back(at + begin, at + end);
  text.append(part.text);
  return *this;
}

QuotedText QuoteInto(std::string_view pattern, std::initializer_list<std::string_view> outside) {
  QuotedText out;
  auto next = outside.begin();
  // Ends when the placeholders or the texts run out: a spare text is dropped, a spare "{}" stays
  // as written. Texts go into out and never back into pattern, so a "{}" inside one is not
  // replaced.
  for (size_t at = pattern.find("{}"); at != std::string_view::npos && next != outside.end();
       at = pattern.find("{}")) {
    out.Add(pattern.substr(0, at)).Quote(*next++);
    pattern.remove_prefix(at + 2);
  }
  out.Add(pattern);
  return out;
}

std::vector<Error> ErrorImpl::Unwrap() const { return {}; }
QuotedText ErrorImpl::QuotedMessage() const { return {Message(), {}}; }
bool ErrorImpl::Is(const Error&) const { return false; }

std::vector<Error> Error::Unwrap() const { return impl_ ? impl_->Unwrap() : std::vector<Error>{}; }

Error New(std::string message) { return New(QuotedText{std::move(message), {}}); }
Error New(QuotedText message) { return Error(std::make_shared<PlainError>(std::move(message))); }

Error OutOfMemory(std::string_view what) {
  return New(std::string(what) + " needs more memory than the process may take");
}

Error Wrap(const Error& cause, std::string_view prefix) {
  if (!cause) return Error();
  return Error(std::make_shared<PrefixError>(std::string(prefix), cause));
}

Error WithMessage(const Error& cause, std::string message) {
  if (!cause) return New(std::move(message));
  return Error(std::make_shared<MessageWrapError>(std::move(message), cause));
}

Error Join(std::vector<Error> errs) {
  std::vector<Error> kept;
  for (auto& e : errs) {
    if (e) kept.push_back(std::move(e));
  }
  if (kept.empty()) return Error();
  // A single remaining error gets a join node too, so the result is a new node whose part is found
  // through Unwrap.
  return Error(std::make_shared<JoinError>(std::move(kept)));
}

bool Walk(const Error& err, const std::function<bool(const Error&)>& visit) { return walk(err, visit, 0); }

bool Is(const Error& err, const Error& target) {
  // Handled apart because Walk visits no nil node: a nil target matches just a nil err.
  if (!target) return !err;
  bool found = false;
  Walk(err, [&](const Error& e) {
    // The same node matches first; otherwise the node may claim target through its own Is, which
    // is false by default.
    found = (e == target) || e.get()->Is(target);
    return !found;
  });
  return found;
}

}  // namespace tarvix::errors
