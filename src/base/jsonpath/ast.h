// The parsed form of a template: literal text, actions and range blocks, with
// the paths and filters inside the actions. Shared by the parser and the
// evaluator; nothing outside this module sees it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvix::jsonpath::ast {

struct Filter;

// One selector of a path, applied to every value the path has reached so far.
struct Step {
  enum class Kind {
    kField,      // .name, ['name']: the member of an object
    kWildcard,   // .*, [*]: every member of an object or element of an array
    kIndex,      // [i]: one element of an array; negative counts from the end
    kSlice,      // [start:end:step]: a range of elements, bounds clamped
    kUnion,      // [a,b,...]: the members below, each applied in turn
    kRecursive,  // ..: the value and all its descendants (always followed by a step)
    kFilter,     // [?(...)]: the elements of an array for which the filter holds
  };
  Kind kind = Kind::kField;
  std::string name;                      // kField
  int64_t index = 0;                     // kIndex
  std::optional<int64_t> start, end;     // kSlice
  int64_t step = 1;                      // kSlice, always > 0
  std::vector<Step> members;             // kUnion: kField, kWildcard, kIndex or kSlice
  std::shared_ptr<const Filter> filter;  // kFilter
};

struct Path {
  bool from_root = false;  // starts at $ rather than at the current value
  std::vector<Step> steps;
};

// What an action or a filter side evaluates: a literal (string, number or
// boolean) or a path.
struct Operand {
  std::variant<nlohmann::json, Path> value;
};

enum class CompareOp { kExists, kEq, kNe, kLt, kLe, kGt, kGe };

struct Filter {
  Operand left;
  CompareOp op = CompareOp::kExists;
  Operand right;  // unused for kExists
};

struct Node;

struct TextNode {
  std::string text;
};
struct ActionNode {
  Operand operand;
};
struct RangeNode {
  Operand operand;
  std::vector<Node> body;
};

struct Node {
  std::variant<TextNode, ActionNode, RangeNode> value;
};

struct Program {
  std::vector<Node> nodes;
};

}  // namespace tarvix::jsonpath::ast
