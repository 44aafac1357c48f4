// The syntax tree of a rule expression.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvix::validation::cel {

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
  kNull,
  kBool,
  kInt,
  kUint,
  kDouble,
  kString,
  kBytes,
  kIdent,     // name
  kSelect,    // operand.name
  kHas,       // has(operand.name)
  kIndex,     // args[0][args[1]]
  kCall,      // name(args...) or operand.name(args...)
  kList,      // [args...]
  kUnary,     // op args[0]: "!" or "-"
  kBinary,    // args[0] op args[1]
  kAnd,
  kOr,
  kTernary,   // args[0] ? args[1] : args[2]
  kComprehension,  // operand.name(var, args[0]): all, exists, exists_one
};

struct Expr {
  ExprKind kind = ExprKind::kNull;
  bool bool_value = false;
  int64_t int_value = 0;
  uint64_t uint_value = 0;
  double double_value = 0;
  std::string text;  // string/bytes literal, identifier, field, function or operator name
  std::string var;   // iteration variable of a comprehension
  ExprPtr operand;   // receiver of a member call, select or comprehension
  std::vector<ExprPtr> args;
};

}  // namespace tarvix::validation::cel
