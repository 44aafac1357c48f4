// Evaluation of a parsed rule expression against one value bound to `this`.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

  // The fields below `this` that the expression reads, each as the chain of
  // field names selected from `this` ({"name"} for this.name.size() > 0); an
  // empty chain when it takes `this` as a whole (size(this), this == x).
  const std::vector<std::vector<std::string>>& Reads() const { return reads_; }

 private:
  Program(std::string source, ExprPtr root);
  std::string source_;
  ExprPtr root_;
  std::vector<std::vector<std::string>> reads_;
};

}  // namespace tarvix::validation::cel
