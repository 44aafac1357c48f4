// Rendering: a walk over the parsed blocks with the bindings and the loop
// variables in scope.
#include <fmt/format.h>

#include <cmath>

#include "base/liquid/ast.h"
#include "base/liquid/template.h"

namespace tarvix::liquid {
namespace {

std::string floatText(double v) {
  std::string s = fmt::format("{}", v);
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

Error appendText(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::kNil:
      return Error();
    case Value::Kind::kBool:
      out += v.AsBool() ? "true" : "false";
      return Error();
    case Value::Kind::kInt:
      out += std::to_string(v.AsInt());
      return Error();
    case Value::Kind::kFloat:
      out += floatText(v.AsFloat());
      return Error();
    case Value::Kind::kString:
      out += v.AsString();
      return Error();
    case Value::Kind::kList:
      for (const Value& item : v.AsList()) TARVIX_RETURN_IF_ERROR(appendText(item, out));
      return Error();
    case Value::Kind::kMap:
      break;
  }
  return errors::New("cannot print a map");
}

Result<bool> compare(const Value& a, const std::string& op, const Value& b) {
  if (op == "==") return a == b;
  if (op == "!=") return !(a == b);
  if (op == "contains") {
    switch (a.kind()) {
      case Value::Kind::kString: {
        if (b.IsNil()) return false;
        std::string needle;
        TARVIX_RETURN_IF_ERROR(appendText(b, needle));
        return a.AsString().find(needle) != std::string::npos;
      }
      case Value::Kind::kList:
        for (const Value& item : a.AsList()) {
          if (item == b) return true;
        }
        return false;
      case Value::Kind::kMap:
        return b.kind() == Value::Kind::kString && a.Find(b.AsString()) != nullptr;
      default:
        return false;
    }
  }
  // Ordering: an undefined side is simply false; unlike kinds cannot be
  // ordered.
  if (a.IsNil() || b.IsNil()) return false;
  int order = 0;
  if (a.IsNumber() && b.IsNumber()) {
    if (a.kind() == Value::Kind::kInt && b.kind() == Value::Kind::kInt) {
      order = a.AsInt() < b.AsInt() ? -1 : a.AsInt() > b.AsInt() ? 1 : 0;
    } else {
      order = a.AsNumber() < b.AsNumber() ? -1 : a.AsNumber() > b.AsNumber() ? 1 : 0;
    }
  } else if (a.kind() == Value::Kind::kString && b.kind() == Value::Kind::kString) {
    int c = a.AsString().compare(b.AsString());
    order = c < 0 ? -1 : c > 0 ? 1 : 0;
  } else {
    return errors::New(fmt::format("cannot compare {} with {} using {:?}", a.KindName(), b.KindName(), op));
  }
  if (op == "<") return order < 0;
  if (op == ">") return order > 0;
  if (op == "<=") return order <= 0;
  return order >= 0;  // ">="
}

class Renderer {
 public:
  explicit Renderer(const Value& bindings) : bindings_(bindings) {}

  Error RenderBlock(const Block& block, std::string& out) {
    for (const Node& node : block.nodes) {
      Error err = std::visit([&](const auto& n) { return render(n, out); }, node.v);
      if (err) return err;
    }
    return Error();
  }

 private:
  Error render(const std::string& text, std::string& out) {
    out += text;
    return Error();
  }

  Error render(const Output& o, std::string& out) {
    Value v = eval(o.expr);
    for (const FilterCall& f : o.filters) {
      std::vector<Value> args;
      args.reserve(f.args.size());
      for (const Expr& a : f.args) args.push_back(eval(a));
      auto res = f.fn(v, args);
      if (!res.ok()) return errors::Wrap(res.error(), "filter " + f.name);
      v = std::move(*res);
    }
    return appendText(v, out);
  }

  Error render(const IfNode& n, std::string& out) {
    for (size_t i = 0; i < n.branches.size(); ++i) {
      auto truth = test(n.branches[i].cond);
      if (!truth.ok()) return truth.error();
      if (*truth != (i == 0 && n.negateFirst)) return RenderBlock(n.branches[i].body, out);
    }
    return RenderBlock(n.elseBody, out);
  }

  Error render(const ForNode& n, std::string& out) {
    Value list = eval(n.list);
    if (list.IsNil()) return Error();
    if (list.kind() != Value::Kind::kList) {
      return errors::New(fmt::format("for: cannot loop over a {}", list.KindName()));
    }
    locals_.emplace_back(n.var, Value());
    for (const Value& item : list.AsList()) {
      locals_.back().second = item;
      Error err = RenderBlock(n.body, out);
      if (err) {
        locals_.pop_back();
        return err;
      }
    }
    locals_.pop_back();
    return Error();
  }

  // Terms are grouped from the right: "a and b or c" is "a and (b or c)".
  Result<bool> test(const Condition& c) {
    for (size_t i = 0;; ++i) {
      auto truth = term(c.terms[i]);
      if (!truth.ok() || i == c.joinIsAnd.size()) return truth;
      if (*truth != c.joinIsAnd[i]) return *truth;  // "or" true, "and" false: settled
    }
  }

  Result<bool> term(const Comparison& t) {
    Value left = eval(t.left);
    if (t.op.empty()) return left.Truthy();
    return compare(left, t.op, eval(t.right));
  }

  Value eval(const Expr& e) const {
    if (e.isLiteral) return e.literal;
    const Value* cur = nullptr;
    for (auto it = locals_.rbegin(); it != locals_.rend(); ++it) {
      if (it->first == e.path[0]) {
        cur = &it->second;
        break;
      }
    }
    if (cur == nullptr) cur = bindings_.Find(e.path[0]);
    for (size_t i = 1; cur != nullptr && i < e.path.size(); ++i) cur = member(*cur, e.path[i]);
    return cur == nullptr ? Value() : *cur;
  }

  static const Value* member(const Value& v, const std::string& key) {
    if (v.kind() == Value::Kind::kMap) return v.Find(key);
    if (v.kind() != Value::Kind::kList || key.empty() || key.size() > 18) return nullptr;
    size_t index = 0;
    for (char ch : key) {
      if (ch < '0' || ch > '9') return nullptr;
      index = index * 10 + static_cast<size_t>(ch - '0');
    }
    const auto& list = v.AsList();
    return index < list.size() ? &list[index] : nullptr;
  }

  const Value& bindings_;
  std::vector<std::pair<std::string, Value>> locals_;
};

}  // namespace

Result<std::string> Template::Render(const Value& bindings) const {
  std::string out;
  Renderer r(bindings);
  TARVIX_RETURN_IF_ERROR(r.RenderBlock(*root_, out));
  return out;
}

}  // namespace tarvix::liquid
