// Evaluation of a parsed rule expression against one value bound to `this`.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/errors/errors.h"
#include "cli/validation/cel/ast.h"
#include "cli/validation/cel/value.h"

namespace tarvix::validation::cel {

// A parsed expression, ready to be evaluated many times.
class Program {
 public:
  // Parses source; a syntax error is returned as the error.
  static Result<std::shared_ptr<const Program>> Compile(std::string_view source);

  // Evaluates with `this` bound to self. A type mismatch, a missing field, a
  // bad regular expression or an overflow is an error, never a result.
  Result<Value> Eval(const Value& self) const;

  const std::string& source() const { return source_; }

 private:
  Program(std::string source, ExprPtr root) : source_(std::move(source)), root_(std::move(root)) {}
  std::string source_;
  ExprPtr root_;
};

}  // namespace tarvix::validation::cel
