// The parsed form of a template, shared by the parser and the renderer.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/liquid/template.h"
#include "base/liquid/value.h"

namespace tarvix::liquid {

// A literal or a variable path ("a.b.0").
struct Expr {
  bool isLiteral = false;
  Value literal;
  std::vector<std::string> path;
};

struct FilterCall {
  std::string name;
  Filter fn;
  std::vector<Expr> args;
};

// "{{ expr | f: a | g }}"
struct Output {
  Expr expr;
  std::vector<FilterCall> filters;
};

// One side of a condition: a value alone (its truth) or a comparison.
struct Comparison {
  Expr left;
  std::string op;  // empty: the truth of left
  Expr right;
};

// Terms joined by "and"/"or"; joins[i] sits between terms[i] and terms[i+1].
struct Condition {
  std::vector<Comparison> terms;
  std::vector<bool> joinIsAnd;
};

struct Node;

struct Block {
  std::vector<Node> nodes;
};

struct Branch {
  Condition cond;
  Block body;
};

// if/elsif/else, and unless (its first condition negated).
struct IfNode {
  bool negateFirst = false;
  std::vector<Branch> branches;
  Block elseBody;
};

struct ForNode {
  std::string var;
  Expr list;
  Block body;
};

struct Node {
  std::variant<std::string, Output, IfNode, ForNode> v;
};

}  // namespace tarvix::liquid
