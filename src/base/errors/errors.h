// Errors as values.
//
// An Error is either nil (no error) or a shared, immutable node with a message
// and the causes it wraps. Code adds context by wrapping with a short
// lower-case prefix ("load config: <cause>"); classification looks through the
// whole chain with As<T>() and Is(), so a kind survives any further wrapping.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvix::errors {

class Error;

// A text made of the code's words and of texts from elsewhere that it
// quotes (a server's message, each violation and warning it sends): quotes
// are where those stand, spans [begin, end) of text, in order, that do not
// overlap. The gate of secrets takes each as a text of its own, whose end
// cuts a held value short there, whatever is written after it.
struct QuotedText {
  std::string text;
  std::vector<std::pair<size_t, size_t>> quotes;

  // Appends words of the code's making.
  QuotedText& Add(std::string_view words);
  // Appends a text from elsewhere (none is quoted for an empty one).
  QuotedText& Quote(std::string_view outside);
  // Appends a text that quotes others, where it quotes them.
  QuotedText& Add(const QuotedText& part);
};

// pattern, the code's words, with each "{}" in it replaced by the next of
// outside, quoted: "service {}: {}" of a server's name and message.
QuotedText QuoteInto(std::string_view pattern, std::initializer_list<std::string_view> outside);

// The behaviour of one node of an error chain. Subclass it for an error kind
// that callers need to recognise (found again with As<Kind>()).
class ErrorImpl {
 public:
  virtual ~ErrorImpl() = default;
  virtual std::string Message() const = 0;
  // Message(), with where it quotes texts from elsewhere (a node that
  // quotes a server's text says so): none by default.
  virtual QuotedText QuotedMessage() const;
  // The errors this one wraps: one for a wrapper, several for a join.
  virtual std::vector<Error> Unwrap() const;
  // Extra identity: true when this node should match `target` in Is() even
  // though it is a different node (e.g. an error that equals a sentinel).
  virtual bool Is(const Error& target) const;
};

class Error {
 public:
  Error() = default;
  Error(std::nullptr_t) {}
  explicit Error(std::shared_ptr<const ErrorImpl> impl) : impl_(std::move(impl)) {}

  // True when this holds an error.
  explicit operator bool() const { return impl_ != nullptr; }
  bool IsNil() const { return impl_ == nullptr; }
  // The full text; empty for nil.
  std::string Message() const { return impl_ ? impl_->Message() : std::string(); }
  // The same, with where it quotes texts from elsewhere.
  QuotedText QuotedMessage() const { return impl_ ? impl_->QuotedMessage() : QuotedText{}; }
  const ErrorImpl* get() const { return impl_.get(); }
  std::vector<Error> Unwrap() const;

  // Identity: the same node.
  friend bool operator==(const Error& a, const Error& b) { return a.impl_ == b.impl_; }

 private:
  std::shared_ptr<const ErrorImpl> impl_;
};

// A plain error with a message.
Error New(std::string message);
// The same for a message that quotes texts from elsewhere (an HTTP error
// body).
Error New(QuotedText message);

// What a reader of outside text returns when the memory runs out under it
// (it catches std::bad_alloc at its edge): "<what> needs more memory than
// the process may take". The memory the reader held is free again by then.
Error OutOfMemory(std::string_view what);

// "prefix: <cause text>", wrapping cause. A nil cause gives nil.
Error Wrap(const Error& cause, std::string_view prefix);

// An error with the given whole message that still wraps cause (Go's
// fmt.Errorf with %w in the middle of a text). A nil cause gives a plain error.
Error WithMessage(const Error& cause, std::string message);

// Joins the non-nil errors; nil when none is left. The message is the
// messages of the parts, one per line.
Error Join(std::vector<Error> errs);

// Visits err and everything it wraps, depth first, parents before causes.
// Returning false from visit stops the walk. Returns false when stopped.
bool Walk(const Error& err, const std::function<bool(const Error&)>& visit);

// The first node of the chain that is a T, or nullptr.
template <class T>
const T* As(const Error& err) {
  const T* found = nullptr;
  Walk(err, [&](const Error& e) {
    found = dynamic_cast<const T*>(e.get());
    return found == nullptr;
  });
  return found;
}

// The first node of the chain that is a T, as an Error (nil when none).
template <class T>
Error FindError(const Error& err) {
  Error found;
  Walk(err, [&](const Error& e) {
    if (dynamic_cast<const T*>(e.get()) != nullptr) {
      found = e;
      return false;
    }
    return true;
  });
  return found;
}

// True when err or anything it wraps is target (same node) or says it is.
bool Is(const Error& err, const Error& target);

// A wrapper kind: its text is the text of its cause; it exists so that a
// classification survives further wrapping. Tag is an empty struct naming the
// kind: using BadInputError = KindError<struct BadInputTag>.
class WrapperError : public ErrorImpl {
 public:
  explicit WrapperError(Error cause) : cause_(std::move(cause)) {}
  std::string Message() const override { return cause_.Message(); }
  QuotedText QuotedMessage() const override { return cause_.QuotedMessage(); }
  std::vector<Error> Unwrap() const override { return {cause_}; }
  const Error& Cause() const { return cause_; }

 private:
  Error cause_;
};

template <class Tag>
class KindError : public WrapperError {
 public:
  using WrapperError::WrapperError;
  // Nil for a nil cause, else a new wrapper.
  static Error Make(const Error& cause) {
    if (!cause) return Error();
    return Error(std::make_shared<KindError>(cause));
  }
};

}  // namespace tarvix::errors

namespace tarvix {
using errors::Error;

// A value or an error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error err) : v_(std::in_place_index<1>, std::move(err)) {}
  template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, Error> &&
                                              !std::is_same_v<std::decay_t<U>, Result>>>
  Result(U&& value) : v_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  // Nil when ok.
  Error error() const { return ok() ? Error() : std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace tarvix

// Returns the error of an expression that yields an Error, when there is one.
#define TARVIX_RETURN_IF_ERROR(expr)          \
  do {                                        \
    ::tarvix::Error tarvix_err_ = (expr);     \
    if (tarvix_err_) return tarvix_err_;      \
  } while (0)

template <>
struct fmt::formatter<tarvix::errors::Error> : fmt::formatter<std::string> {
  auto format(const tarvix::errors::Error& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string>::format(e.Message(), ctx);
  }
};
