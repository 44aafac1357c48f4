#include "base/errors/errors.h"

namespace tarvix::errors {
namespace {

class PlainError : public ErrorImpl {
 public:
  explicit PlainError(std::string msg) : msg_(std::move(msg)) {}
  std::string Message() const override { return msg_; }

 private:
  std::string msg_;
};

class MessageWrapError : public ErrorImpl {
 public:
  MessageWrapError(std::string msg, Error cause) : msg_(std::move(msg)), cause_(std::move(cause)) {}
  std::string Message() const override { return msg_; }
  std::vector<Error> Unwrap() const override { return {cause_}; }

 private:
  std::string msg_;
  Error cause_;
};

class PrefixError : public ErrorImpl {
 public:
  PrefixError(std::string prefix, Error cause) : prefix_(std::move(prefix)), cause_(std::move(cause)) {}
  std::string Message() const override { return prefix_ + ": " + cause_.Message(); }
  std::vector<Error> Unwrap() const override { return {cause_}; }

 private:
  std::string prefix_;
  Error cause_;
};

class JoinError : public ErrorImpl {
 public:
  explicit JoinError(std::vector<Error> errs) : errs_(std::move(errs)) {}
  std::string Message() const override {
    std::string out;
    for (size_t i = 0; i < errs_.size(); ++i) {
      if (i) out += '\n';
      out += errs_[i].Message();
    }
    return out;
  }
  std::vector<Error> Unwrap() const override { return errs_; }

 private:
  std::vector<Error> errs_;
};

bool walk(const Error& err, const std::function<bool(const Error&)>& visit, int depth) {
  if (!err || depth > 10000) return true;
  if (!visit(err)) return false;
  for (const Error& cause : err.get()->Unwrap()) {
    if (!walk(cause, visit, depth + 1)) return false;
  }
  return true;
}

}  // namespace

std::vector<Error> ErrorImpl::Unwrap() const { return {}; }
bool ErrorImpl::Is(const Error&) const { return false; }

std::vector<Error> Error::Unwrap() const { return impl_ ? impl_->Unwrap() : std::vector<Error>{}; }

Error New(std::string message) { return Error(std::make_shared<PlainError>(std::move(message))); }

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
  return Error(std::make_shared<JoinError>(std::move(kept)));
}

bool Walk(const Error& err, const std::function<bool(const Error&)>& visit) { return walk(err, visit, 0); }

bool Is(const Error& err, const Error& target) {
  if (!target) return !err;
  bool found = false;
  Walk(err, [&](const Error& e) {
    found = (e == target) || e.get()->Is(target);
    return !found;
  });
  return found;
}

}  // namespace tarvix::errors
