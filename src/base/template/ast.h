// The parsed form of a template; shared by the parser and the executor only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/template/value.h"

namespace tarvix::tmpl::internal {

struct Pipeline;

// One operand of a command.
struct Operand {
  enum class Kind {
    kDot,       // .
    kField,     // .A.B (fields of dot)
    kVariable,  // $x or $x.A.B
    kFunction,  // a function name
    kLiteral,   // "text", 12, true, nil
    kPipeline,  // (pipeline), possibly followed by .A.B
  };
  Kind kind = Kind::kDot;
  std::string name;                 // variable or function name
  std::vector<std::string> fields;  // the field chain after the term
  Value literal;
  std::shared_ptr<Pipeline> pipeline;
  std::string text;  // as written, for messages
};

// Operands separated by blanks: a function call, or a single value.
struct Command {
  std::vector<Operand> operands;
};

// "$a := cmd | cmd", "$i, $x := ...", "$a = ...".
struct Pipeline {
  std::vector<std::string> decls;  // variable names, with "$"
  bool isAssign = false;
  std::vector<Command> commands;
  size_t pos = 0;  // of its action in the source, for messages
};

struct Node;
struct ListNode {
  std::vector<std::shared_ptr<Node>> nodes;
};

struct Node {
  enum class Kind { kText, kAction, kIf, kRange, kWith };
  Kind kind = Kind::kText;
  std::string_view text;  // kText: a view into the template's source
  std::shared_ptr<Pipeline> pipeline;
  std::shared_ptr<ListNode> list;      // the body of if/range/with
  std::shared_ptr<ListNode> elseList;  // may be null
  size_t pos = 0;                      // in the source, for messages
};

// The line of pos in source, counting from 1. Only messages need lines: a
// long text between actions is not scanned for them otherwise.
int LineAt(std::string_view source, size_t pos);

}  // namespace tarvix::tmpl::internal
