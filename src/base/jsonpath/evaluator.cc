#include "base/jsonpath/evaluator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/jsonpath/value_text.h"

namespace tarvix::jsonpath {
namespace {

using ast::Step;
using json = nlohmann::json;
// Selected values point into the document (or at literals of the template),
// both of which outlive the evaluation.

std::string_view OpText(ast::CompareOp op) {
  switch (op) {
    case ast::CompareOp::kEq: return "==";
    case ast::CompareOp::kNe: return "!=";
    case ast::CompareOp::kLt: return "<";
    case ast::CompareOp::kLe: return "<=";
    case ast::CompareOp::kGt: return ">";
    case ast::CompareOp::kGe: return ">=";
    case ast::CompareOp::kExists: break;
  }
  return "";
}

// A 64-bit integer is a string in the JSON form of a message ("size": "10"):
// beside a number, such a string is that number. nullopt for other text.
std::optional<json> integerText(const json& v) {
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  const size_t digits = s.starts_with('-') ? 1 : 0;
  if (s.size() == digits || s.size() > 21) return std::nullopt;
  if (!std::all_of(s.begin() + digits, s.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return json::parse(s, nullptr, /*allow_exceptions=*/false);
}

// Numbers of any kind compared exactly: a long double holds every 64-bit
// integer and every double, where the JSON library would cast an unsigned
// beyond the signed range.
long double asLongDouble(const json& v) {
  if (v.is_number_unsigned()) return static_cast<long double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<long double>(v.get<std::int64_t>());
  return static_cast<long double>(v.get<double>());
}

bool compareNumbers(const json& left, ast::CompareOp op, const json& right) {
  const long double l = asLongDouble(left), r = asLongDouble(right);
  switch (op) {
    case ast::CompareOp::kEq: return l == r;
    case ast::CompareOp::kNe: return l != r;
    case ast::CompareOp::kLt: return l < r;
    case ast::CompareOp::kLe: return l <= r;
    case ast::CompareOp::kGt: return l > r;
    default: return l >= r;
  }
}

// Missing and null operands never match; values of different types, and
// ordering of anything but numbers and strings, are errors. An integer's
// text that the document holds (leftRead, rightRead: the operand is read
// from it) counts as the number beside a number; a literal is as written.
Result<bool> Compare(const json& left, ast::CompareOp op, const json& right, bool leftRead, bool rightRead) {
  if (left.is_null() || right.is_null()) return false;
  if (left.is_number() != right.is_number()) {
    auto l = left.is_number() ? std::optional<json>(left) : leftRead ? integerText(left) : std::nullopt;
    auto r = right.is_number() ? std::optional<json>(right) : rightRead ? integerText(right) : std::nullopt;
    if (l && r && l->is_number() && r->is_number()) return compareNumbers(*l, op, *r);
  }
  if (!(left.is_number() && right.is_number()) && left.type() != right.type()) {
    return errors::New(
        fmt::format("cannot compare {} with {}", left.type_name(), right.type_name()));
  }
  switch (op) {
    case ast::CompareOp::kEq: return left == right;
    case ast::CompareOp::kNe: return left != right;
    default: break;
  }
  if (!left.is_number() && !left.is_string()) {
    return errors::New(
        fmt::format("cannot compare {} values with {}", left.type_name(), OpText(op)));
  }
  switch (op) {
    case ast::CompareOp::kLt: return left < right;
    case ast::CompareOp::kLe: return left <= right;
    case ast::CompareOp::kGt: return left > right;
    default: return left >= right;
  }
}

// The evaluation's view of a value: JSON values directly, the document's
// own values through the document.
class Reader {
 public:
  explicit Reader(const Document* document) : document_(document) {}

  json::value_t Type(const Ref& v) const { return v.json ? v.json->type() : document_->Type(v); }
  bool IsObject(const Ref& v) const { return Type(v) == json::value_t::object; }
  bool IsArray(const Ref& v) const { return Type(v) == json::value_t::array; }
  bool IsStructured(const Ref& v) const { return IsObject(v) || IsArray(v); }

  std::string_view TypeName(const Ref& v) const {
    if (v.json) return v.json->type_name();
    return json(Type(v)).type_name();
  }

  bool Member(const Ref& object, const std::string& name, Ref& out) const {
    if (!object.json) return document_->Member(object, name, out);
    auto it = object.json->find(name);
    if (it == object.json->end()) return false;
    out = Ref{&*it};
    return true;
  }

  void Children(const Ref& v, std::vector<Ref>& out) const {
    if (!v.json) {
      document_->Children(v, out);
      return;
    }
    for (const json& child : *v.json) out.push_back(Ref{&child});
  }

  size_t Size(const Ref& array) const { return array.json ? array.json->size() : document_->Size(array); }

  Ref Element(const Ref& array, size_t i) const {
    return array.json ? Ref{&(*array.json)[i]} : document_->Element(array, i);
  }

  // The value as JSON: itself, or its JSON form made into scratch.
  const json& AsJSON(const Ref& v, json& scratch) const {
    if (v.json) return *v.json;
    scratch = document_->ToJSON(v);
    return scratch;
  }

  // The value and everything below it, parents before children, in
  // document order. Iterative, so depth costs no stack.
  void AppendDescendants(const Ref& top, std::vector<Ref>& out) const {
    std::vector<Ref> pending{top};
    std::vector<Ref> children;
    while (!pending.empty()) {
      const Ref v = pending.back();
      pending.pop_back();
      out.push_back(v);
      if (!IsStructured(v)) continue;
      children.clear();
      Children(v, children);
      pending.insert(pending.end(), children.rbegin(), children.rend());
    }
  }

 private:
  const Document* document_;
};

using Values = std::vector<Ref>;

class Evaluator {
 public:
  Evaluator(const Ref& root, const Document* document, bool allowMissingKeys)
      : root_(root), read_(document), allowMissingKeys_(allowMissingKeys) {}

  Error Run(const std::vector<ast::Node>& nodes, const Ref& current, std::string& out) const {
    for (const ast::Node& node : nodes) TARVIX_RETURN_IF_ERROR(RunNode(node, current, out));
    return Error();
  }

  Error RunNode(const ast::Node& node, const Ref& current, std::string& out) const {
    if (const auto* text = std::get_if<ast::TextNode>(&node.value)) {
      out += text->text;
    } else if (const auto* action = std::get_if<ast::ActionNode>(&node.value)) {
      Result<Values> values = Evaluate(action->operand, current, allowMissingKeys_);
      if (!values) return values.error();
      json scratch;
      for (size_t i = 0; i < values->size(); ++i) {
        if (i > 0) out += ' ';
        AppendText(out, read_.AsJSON((*values)[i], scratch));
      }
    } else {
      const auto& range = std::get<ast::RangeNode>(node.value);
      Result<Values> values = Evaluate(range.operand, current, allowMissingKeys_);
      if (!values) return values.error();
      for (const Ref& v : *values) TARVIX_RETURN_IF_ERROR(Run(range.body, v, out));
    }
    return Error();
  }

 private:
  // lenient: a step that selects nothing is not an error (filters use it,
  // and allowMissingKeys turns it on for the whole template).
  Result<Values> Evaluate(const ast::Operand& operand, const Ref& current, bool lenient) const {
    if (const auto* literal = std::get_if<json>(&operand.value)) return Values{Ref{literal}};
    const auto& path = std::get<ast::Path>(operand.value);
    Values values{path.from_root ? root_ : current};
    for (const Step& step : path.steps) {
      Result<Values> next = Apply(step, values, lenient);
      if (!next) return next.error();
      values = std::move(*next);
    }
    return values;
  }

  Error NotAnArray(const Ref& value) const {
    return errors::New(fmt::format("{} is not an array", read_.TypeName(value)));
  }

  // A step over several values keeps what it finds in each; it fails only
  // when it finds nothing in any of them.
  Result<Values> Apply(const Step& step, const Values& in, bool lenient) const {
    Values out;
    const bool strict = !lenient && !in.empty();
    switch (step.kind) {
      case Step::Kind::kField:
        for (const Ref& v : in) {
          if (!read_.IsObject(v)) continue;
          Ref member;
          if (read_.Member(v, step.name, member)) out.push_back(member);
        }
        if (strict && out.empty()) return errors::New(fmt::format("{} is not found", step.name));
        return out;
      case Step::Kind::kWildcard:
        for (const Ref& v : in) {
          if (read_.IsStructured(v)) read_.Children(v, out);
        }
        return out;
      case Step::Kind::kIndex: {
        const Ref* outOfBounds = nullptr;
        const Ref* notArray = nullptr;
        for (const Ref& v : in) {
          if (!read_.IsArray(v)) {
            if (!notArray) notArray = &v;
            continue;
          }
          const auto size = static_cast<int64_t>(read_.Size(v));
          const int64_t i = step.index < 0 ? step.index + size : step.index;
          if (i >= 0 && i < size) {
            out.push_back(read_.Element(v, static_cast<size_t>(i)));
          } else if (!outOfBounds) {
            outOfBounds = &v;
          }
        }
        if (strict && out.empty()) {
          if (!outOfBounds) return NotAnArray(*notArray);
          return errors::New(fmt::format("array index out of bounds: index {}, length {}",
                                         step.index, read_.Size(*outOfBounds)));
        }
        return out;
      }
      case Step::Kind::kSlice: {
        bool sawArray = false;
        for (const Ref& v : in) {
          if (!read_.IsArray(v)) continue;
          sawArray = true;
          const auto size = static_cast<int64_t>(read_.Size(v));
          auto clamp = [size](int64_t bound) {
            if (bound < 0) bound += size;
            return std::clamp<int64_t>(bound, 0, size);
          };
          const int64_t begin = clamp(step.start.value_or(0));
          const int64_t end = clamp(step.end.value_or(size));
          for (int64_t i = begin; i < end; i += step.step) {
            out.push_back(read_.Element(v, static_cast<size_t>(i)));
            // A step past the end stops here: adding it could overflow.
            if (step.step >= end - i) break;
          }
        }
        if (strict && !sawArray) return NotAnArray(in.front());
        return out;
      }
      case Step::Kind::kUnion: {
        // Value by value, each member in turn, so that the members picked
        // from one value stay together.
        std::vector<size_t> found(step.members.size(), 0);
        for (const Ref& v : in) {
          const Values one{v};
          for (size_t m = 0; m < step.members.size(); ++m) {
            Result<Values> part = Apply(step.members[m], one, true);
            if (!part) return part.error();
            found[m] += part->size();
            out.insert(out.end(), part->begin(), part->end());
          }
        }
        if (strict) {
          for (size_t m = 0; m < step.members.size(); ++m) {
            if (found[m] > 0) continue;
            // Run again strictly for the member's own error, if it has one.
            Result<Values> again = Apply(step.members[m], in, false);
            if (!again) return again.error();
          }
        }
        return out;
      }
      case Step::Kind::kRecursive:
        for (const Ref& v : in) read_.AppendDescendants(v, out);
        return out;
      case Step::Kind::kFilter: {
        bool sawArray = false;
        Values elements;
        for (const Ref& v : in) {
          if (!read_.IsArray(v)) continue;
          sawArray = true;
          elements.clear();
          read_.Children(v, elements);
          for (const Ref& element : elements) {
            Result<bool> match = Matches(*step.filter, element);
            if (!match) return match.error();
            if (*match) out.push_back(element);
          }
        }
        if (strict && !sawArray) return NotAnArray(in.front());
        return out;
      }
    }
    return out;
  }

  Result<bool> Matches(const ast::Filter& filter, const Ref& element) const {
    Result<Values> left = Evaluate(filter.left, element, true);
    if (!left) return left.error();
    if (filter.op == ast::CompareOp::kExists) return !left->empty();
    Result<Values> right = Evaluate(filter.right, element, true);
    if (!right) return right.error();
    if (left->size() > 1 || right->size() > 1) {
      return errors::New("can only compare one element at a time");
    }
    if (left->empty() || right->empty()) return false;
    json leftScratch, rightScratch;
    return Compare(read_.AsJSON(left->front(), leftScratch), filter.op, read_.AsJSON(right->front(), rightScratch),
                   std::holds_alternative<ast::Path>(filter.left.value),
                   std::holds_alternative<ast::Path>(filter.right.value));
  }

  Ref root_;
  Reader read_;
  bool allowMissingKeys_;
};

// Whether what the operand selects lies within the current value: no path
// from the root, in the path or in its filters.
bool readsWithin(const ast::Operand& operand);

bool stepReadsWithin(const Step& step) {
  if (step.filter && !(readsWithin(step.filter->left) && readsWithin(step.filter->right))) return false;
  return std::all_of(step.members.begin(), step.members.end(), stepReadsWithin);
}

bool readsWithin(const ast::Operand& operand) {
  const auto* path = std::get_if<ast::Path>(&operand.value);
  if (path == nullptr) return true;
  return !path->from_root && std::all_of(path->steps.begin(), path->steps.end(), stepReadsWithin);
}

bool nodesReadWithin(const std::vector<ast::Node>& nodes) {
  return std::all_of(nodes.begin(), nodes.end(), [](const ast::Node& node) {
    if (const auto* action = std::get_if<ast::ActionNode>(&node.value)) return readsWithin(action->operand);
    if (const auto* range = std::get_if<ast::RangeNode>(&node.value)) {
      return readsWithin(range->operand) && nodesReadWithin(range->body);
    }
    return true;
  });
}

// {range .list[*]} or {range $.list[*]}.
bool rangesOverElements(const ast::RangeNode& range, std::string_view list) {
  const auto* path = std::get_if<ast::Path>(&range.operand.value);
  return path != nullptr && path->steps.size() == 2 && path->steps[0].kind == Step::Kind::kField &&
         path->steps[0].name == list && path->steps[1].kind == Step::Kind::kWildcard;
}

}  // namespace

bool RangesOnlyOver(const ast::Program& program, std::string_view list) {
  return std::all_of(program.nodes.begin(), program.nodes.end(), [list](const ast::Node& node) {
    if (const auto* action = std::get_if<ast::ActionNode>(&node.value)) {
      return std::holds_alternative<json>(action->operand.value);
    }
    if (const auto* range = std::get_if<ast::RangeNode>(&node.value)) {
      return rangesOverElements(*range, list) && nodesReadWithin(range->body);
    }
    return true;
  });
}

Error RenderNode(const ast::Program& program, size_t node, const Document* part, bool allowMissingKeys,
                 std::string& out) {
  const ast::Node& n = program.nodes[node];
  if (!std::holds_alternative<ast::RangeNode>(n.value)) {
    // Text or a literal: nothing of the document is read.
    return Evaluator(Ref{}, nullptr, allowMissingKeys).RunNode(n, Ref{}, out);
  }
  if (part == nullptr) return errors::New("a range runs on a part of the list");
  // The range over each part's elements in turn is the range over the
  // whole list's, as the body reads nothing outside its element.
  const Ref root = part->Root();
  return Evaluator(root, part, allowMissingKeys).RunNode(n, root, out);
}

Result<std::string> Render(const ast::Program& program, const json& data, bool allowMissingKeys) {
  std::string out;
  const Ref root{&data};
  TARVIX_RETURN_IF_ERROR(Evaluator(root, nullptr, allowMissingKeys).Run(program.nodes, root, out));
  return out;
}

Result<std::string> Render(const ast::Program& program, const Document& document, bool allowMissingKeys) {
  std::string out;
  const Ref root = document.Root();
  TARVIX_RETURN_IF_ERROR(Evaluator(root, &document, allowMissingKeys).Run(program.nodes, root, out));
  return out;
}

}  // namespace tarvix::jsonpath
