// The template executor: walks the parsed tree with a data value as dot.
#include <fmt/format.h>

#include <optional>
#include <variant>

#include "base/template/ast.h"
#include "base/template/template.h"

namespace tarvix::tmpl {

namespace {

using internal::Command;
using internal::ListNode;
using internal::Node;
using internal::Operand;
using internal::Pipeline;

// An execution failure; carried as a value up to Execute.
struct ExecError {
  // Complete as fail builds it, with template name and line; Execute passes it on unchanged.
  std::string message;
};

// Callers test for ExecError with get_if before they take the value, since std::get throws when
// the variant holds the other type.
template <class T>
using Outcome = std::variant<T, ExecError>;

bool basicKind(const Value& v) {
  return v.kind() == Value::Kind::kBool || v.kind() == Value::Kind::kInt || v.kind() == Value::Kind::kString;
}

// -1, 0 or 1; an error text when the values cannot be ordered.
std::string compare(const Value& a, const Value& b, bool orderOnly, int& result) {
  if (!basicKind(a) || !basicKind(b)) {
    // Two nils are equal for eq and ne but have no order. A nil against anything else is an error,
    // not merely unequal.
    if (!orderOnly && a.IsNil() && b.IsNil()) {
      result = 0;
      return "";
    }
    return "invalid type for comparison";
  }
  // Nothing is converted: comparing 1 with "1" fails instead of giving false.
  if (a.kind() != b.kind()) return "incompatible types for comparison";
  if (a.kind() == Value::Kind::kBool) {
    if (orderOnly) return "invalid type for comparison";
    // Here 1 means only "different". Ordering of booleans was refused above, so no caller reads it
    // as "greater".
    result = a.AsBool() == b.AsBool() ? 0 : 1;
    return "";
  }
  if (a.kind() == Value::Kind::kInt) {
    result = a.AsInt() < b.AsInt() ? -1 : a.AsInt() > b.AsInt() ? 1 : 0;
    return "";
  }
  // Strings are ordered by their bytes, so "10" comes before "9" and "Z" before "a".
  int c = a.AsString().compare(b.AsString());
  result = c < 0 ? -1 : c > 0 ? 1 : 0;
  return "";
}

// The text of the values printed one after another, with a blank between
// two neighbours when neither is a text.
std::string sprint(const std::vector<Value>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    // So 1 and 2 print as "1 2", but 1, "a" and 2 print as "1a2". A nil is no text: nil and 1 give
    // "<nil> 1".
    if (i > 0 && args[i].kind() != Value::Kind::kString && args[i - 1].kind() != Value::Kind::kString) out += ' ';
    out += args[i].IsNil() ? "<nil>" : args[i].Print();
  }
  return out;
}

// Does one run over a parsed tree. The walk methods append to out_, the eval methods return
// values, and both stop at the first ExecError. vars_ is a stack of bindings: a scope notes its
// size on entry and cuts back to it on leaving, and lookups go from the top, so inner names hide
// outer ones. Name, source and functions are not copied and must outlive the executor.
class Executor {
 public:
  Executor(const std::string& name, std::string_view source, const FuncMap& funcs)
      : name_(name), source_(source), funcs_(funcs) {}

  std::optional<ExecError> Run(const ListNode& root, const Value& data) {
    // The root data sits at the bottom of the stack, below each later mark, so $ still reaches it
    // where range or with has changed dot.
    vars_.push_back({"$", data});
    return walkList(data, root);
  }

  std::string& out() { return out_; }

 private:
  ExecError fail(size_t pos, const std::string& why) const {
    return {fmt::format("template: {}:{}: executing \"{}\": {}", name_, internal::LineAt(source_, pos), name_, why)};
  }

  std::optional<ExecError> walkList(const Value& dot, const ListNode& list) {
    size_t mark = vars_.size();
    for (const auto& node : list.nodes) {
      // Returning early leaves vars_ uncut, which does no harm because an error ends the whole
      // run.
      if (auto err = walk(dot, *node)) return err;
    }
    vars_.resize(mark);
    return std::nullopt;
  }

  std::optional<ExecError> walk(const Value& dot, const Node& node) {
    switch (node.kind) {
      case Node::Kind::kText:
        out_ += node.text;
        return std::nullopt;
      case Node::Kind::kAction: {
        auto v = evalPipeline(dot, *node.pipeline, true);
        if (auto* e = std::get_if<ExecError>(&v)) return *e;
        // An action that declares or assigns a variable prints nothing.
        if (node.pipeline->decls.empty()) out_ += std::get<Value>(v).Print();
        return std::nullopt;
      }
      case Node::Kind::kIf:
      case Node::Kind::kWith: {
        // The mark is taken before the pipeline runs, so a variable declared in the condition is
        // visible in both branches and gone afterwards.
        size_t mark = vars_.size();
        auto v = evalPipeline(dot, *node.pipeline, true);
        if (auto* e = std::get_if<ExecError>(&v)) return *e;
        const Value& value = std::get<Value>(v);
        std::optional<ExecError> err;
        if (value.Truth()) {
          // Only with changes dot, and only for its main body; the else branch keeps the outer
          // dot. The value is a reference into v, which lives until the branch is done.
          err = walkList(node.kind == Node::Kind::kWith ? value : dot, *node.list);
        } else if (node.elseList) {
          err = walkList(dot, *node.elseList);
        }
        vars_.resize(mark);
        return err;
      }
      case Node::Kind::kRange:
        return walkRange(dot, node);
    }
    return std::nullopt;
  }

  std::optional<ExecError> walkRange(const Value& dot, const Node& node) {
    size_t mark = vars_.size();
    // Binding is turned off because the loop variables take the elements one by one, not the
    // collection as a whole.
    auto v = evalPipeline(dot, *node.pipeline, false);
    if (auto* e = std::get_if<ExecError>(&v)) return *e;
    const Value& value = std::get<Value>(v);
    const auto& decls = node.pipeline->decls;
    // A single variable gets the element, not the key; with two, the first gets the key or the
    // index counted from 0. They are pushed anew for each round and dropped after it.
    auto iteration = [&](const Value& key, const Value& elem) -> std::optional<ExecError> {
      size_t inner = vars_.size();
      if (decls.size() == 1) vars_.push_back({decls[0], elem});
      if (decls.size() == 2) {
        vars_.push_back({decls[0], key});
        vars_.push_back({decls[1], elem});
      }
      auto err = walkList(elem, *node.list);
      vars_.resize(inner);
      return err;
    };
    // Tells an empty collection, which runs the else branch, from one whose body ran but printed
    // nothing.
    bool any = false;
    std::optional<ExecError> err;
    switch (value.kind()) {
      case Value::Kind::kList: {
        int64_t i = 0;
        for (const Value& elem : value.AsList()) {
          any = true;
          if ((err = iteration(Value(i++), elem))) break;
        }
        break;
      }
      case Value::Kind::kMap:
        for (const auto& [key, elem] : value.AsMap()) {
          any = true;
          if ((err = iteration(Value(key), elem))) break;
        }
        break;
      // Ranging over nil is no error: it counts as empty and leads to the else branch.
      case Value::Kind::kNil:
        break;
      default:
        vars_.resize(mark);
        return fail(node.pos, "range can't iterate over " + value.Print());
    }
    if (!err && !any && node.elseList) err = walkList(dot, *node.elseList);
    vars_.resize(mark);
    return err;
  }

  // Each command's result becomes the last argument of the next: "a" | print "b" calls print with
  // "b" and "a" and gives "ba".
  Outcome<Value> evalPipeline(const Value& dot, const Pipeline& pipe, bool bindDecls) {
    Value final;
    bool hasFinal = false;
    for (const Command& cmd : pipe.commands) {
      // A null pointer, not a nil value, says that nothing was piped in, because nil itself can be
      // a piped argument.
      auto v = evalCommand(dot, cmd, hasFinal ? &final : nullptr, pipe.pos);
      if (auto* e = std::get_if<ExecError>(&v)) return *e;
      final = std::get<Value>(v);
      hasFinal = true;
    }
    if (bindDecls) {
      for (const std::string& name : pipe.decls) {
        if (pipe.isAssign) {
          bool found = false;
          // Assignment changes the innermost variable of that name in place. When it was declared
          // outside a range body, the new value therefore survives the round, as its slot lies
          // below the mark that the round cuts back to.
          for (auto it = vars_.rbegin(); it != vars_.rend(); ++it) {
            if (it->first == name) {
              it->second = final;
              found = true;
              break;
            }
          }
          if (!found) return fail(pipe.pos, "undefined variable: " + name);
        } else {
          // Declaring a name again adds a binding on top; the earlier one shows again once the
          // scope is cut back.
          vars_.push_back({name, final});
        }
      }
    }
    return final;
  }

  Outcome<Value> lookupVariable(const std::string& name, size_t pos) {
    for (auto it = vars_.rbegin(); it != vars_.rend(); ++it) {
      if (it->first == name) return it->second;
    }
    return fail(pos, "undefined variable: " + name);
  }

  // Follows a chain such as .A.B one field at a time, the result of each step being the receiver
  // of the next. An empty chain returns the receiver itself, so callers need not check for one.
  Outcome<Value> evalFields(Value receiver, const std::vector<std::string>& fields, size_t pos) {
    for (const std::string& field : fields) {
      switch (receiver.kind()) {
        case Value::Kind::kObject: {
          auto v = receiver.AsObject()->Field(field);
          if (!v.ok()) return fail(pos, v.error().Message());
          receiver = *v;
          break;
        }
        case Value::Kind::kMap: {
          const auto& m = receiver.AsMap();
          auto it = m.find(field);
          // A missing key gives the map's MapZero() instead of failing. If that is nil, a further
          // field in the chain does fail.
          receiver = it == m.end() ? receiver.MapZero() : it->second;
          break;
        }
        case Value::Kind::kNil:
          return fail(pos, "nil pointer evaluating " + field);
        default:
          return fail(pos, "can't evaluate field " + field + " in type " + receiver.TypeName());
      }
    }
    return receiver;
  }

  // The value of an operand that is an argument (not the head of a command).
  Outcome<Value> evalArg(const Value& dot, const Operand& op, size_t pos) {
    switch (op.kind) {
      case Operand::Kind::kDot:
        return dot;
      case Operand::Kind::kField:
        return evalFields(dot, op.fields, pos);
      case Operand::Kind::kVariable: {
        auto v = lookupVariable(op.name, pos);
        if (auto* e = std::get_if<ExecError>(&v)) return *e;
        return evalFields(std::get<Value>(v), op.fields, pos);
      }
      case Operand::Kind::kLiteral:
        return op.literal;
      case Operand::Kind::kFunction:
        // A function name used as an argument is called with no arguments, so print len fails
        // because len wants one.
        return call(dot, op.name, {}, nullptr, pos);
      case Operand::Kind::kPipeline: {
        auto v = evalPipeline(dot, *op.pipeline, false);
        if (auto* e = std::get_if<ExecError>(&v)) return *e;
        return evalFields(std::get<Value>(v), op.fields, pos);
      }
    }
    return Value();
  }

  Outcome<Value> evalCommand(const Value& dot, const Command& cmd, const Value* final, size_t pos) {
    // Relies on a command having at least one operand; front() on an empty vector is undefined.
    const Operand& head = cmd.operands.front();
    if (head.kind == Operand::Kind::kFunction) {
      // Arguments are handed on unevaluated, so that and/or can leave the later ones alone.
      std::vector<const Operand*> args;
      for (size_t i = 1; i < cmd.operands.size(); ++i) args.push_back(&cmd.operands[i]);
      return call(dot, head.name, args, final, pos);
    }
    // Only functions take arguments, written or piped: both .A "x" and "x" | .A end here.
    if (cmd.operands.size() > 1 || final != nullptr) {
      return fail(pos, "can't give argument to non-function " + head.text);
    }
    return evalArg(dot, head, pos);
  }

  Outcome<Value> call(const Value& dot, const std::string& name, const std::vector<const Operand*>& argOps,
                      const Value* final, size_t pos) {
    // and/or stop at the first argument that decides the result.
    if (name == "and" || name == "or") {
      // A piped value counts as the last argument, so it is looked at only if no written one has
      // decided the result.
      size_t n = argOps.size() + (final ? 1 : 0);
      if (n < 1) return fail(pos, "wrong number of args for " + name + ": want at least 1 got 0");
      Value v;
      for (size_t i = 0; i < n; ++i) {
        if (i < argOps.size()) {
          auto a = evalArg(dot, *argOps[i], pos);
          if (auto* e = std::get_if<ExecError>(&a)) return *e;
          v = std::get<Value>(a);
        } else {
          v = *final;
        }
        // and stops at the first false value, or at the first true one. The result is the argument
        // itself, not a boolean, and the last one if none decides: and false (len .X) never calls
        // len.
        if ((name == "and") != v.Truth()) return v;
      }
      return v;
    }
    // Unlike and/or, the functions from here on get all their arguments evaluated first, from left
    // to right, and the first error ends the call.
    std::vector<Value> args;
    for (const Operand* op : argOps) {
      auto a = evalArg(dot, *op, pos);
      if (auto* e = std::get_if<ExecError>(&a)) return *e;
      args.push_back(std::get<Value>(a));
    }
    if (final) args.push_back(*final);
    // The count includes a piped value: 1 | not 2 reports want 1 got 2.
    auto wrong = [&](const std::string& want) {
      return fail(pos, fmt::format("wrong number of args for {}: want {} got {}", name, want, args.size()));
    };
    auto callFailed = [&](const std::string& why) { return fail(pos, "error calling " + name + ": " + why); };

    if (name == "not") {
      if (args.size() != 1) return wrong("1");
      return Value(!args[0].Truth());
    }
    if (name == "len") {
      if (args.size() != 1) return wrong("1");
      const Value& v = args[0];
      switch (v.kind()) {
        case Value::Kind::kString:
          // Counts bytes, so a character outside ASCII adds more than one.
          return Value(static_cast<int64_t>(v.AsString().size()));
        case Value::Kind::kList:
          return Value(static_cast<int64_t>(v.AsList().size()));
        case Value::Kind::kMap:
          return Value(static_cast<int64_t>(v.AsMap().size()));
        default:
          return callFailed("len of type " + v.TypeName());
      }
    }
    if (name == "index") {
      if (args.empty()) return wrong("at least 1");
      // Each further argument goes one level deeper: index .M "a" 0 takes the entry "a" of .M and
      // then its first element. Without keys the item itself is returned.
      Value item = args[0];
      for (size_t i = 1; i < args.size(); ++i) {
        const Value& key = args[i];
        if (item.kind() == Value::Kind::kMap) {
          if (key.kind() != Value::Kind::kString) return callFailed("value has type " + key.TypeName() + "; should be string");
          const auto& m = item.AsMap();
          auto it = m.find(key.AsString());
          item = it == m.end() ? item.MapZero() : it->second;
        } else if (item.kind() == Value::Kind::kList) {
          if (key.kind() != Value::Kind::kInt) return callFailed("cannot index slice/array with type " + key.TypeName());
          const auto& l = item.AsList();
          // Valid indexes run from 0 to one less than the length. Unlike a missing map key, an
          // index outside that range is an error.
          if (key.AsInt() < 0 || static_cast<size_t>(key.AsInt()) >= l.size()) {
            return callFailed(fmt::format("index out of range: {}", key.AsInt()));
          }
          item = l[static_cast<size_t>(key.AsInt())];
        } else if (item.IsNil()) {
          return callFailed("index of untyped nil");
        } else {
          return callFailed("can't index item of type " + item.TypeName());
        }
      }
      return item;
    }
    if (name == "print") return Value(sprint(args));
    if (name == "eq") {
      if (args.size() < 2) return wrong("at least 2");
      // True if the first argument equals one of the others, stopping at the first match: eq 1 1
      // "a" is true, while eq 1 "a" 1 fails at "a" before it reaches the match.
      for (size_t i = 1; i < args.size(); ++i) {
        int c = 0;
        std::string err = compare(args[0], args[i], false, c);
        if (!err.empty()) return callFailed(err);
        if (c == 0) return Value(true);
      }
      return Value(false);
    }
    if (name == "ne" || name == "lt" || name == "le" || name == "gt" || name == "ge") {
      if (args.size() != 2) return wrong("2");
      int c = 0;
      // Only ne accepts nil pairs and booleans; the other four need an order.
      std::string err = compare(args[0], args[1], name != "ne", c);
      if (!err.empty()) return callFailed(err);
      if (name == "ne") return Value(c != 0);
      if (name == "lt") return Value(c < 0);
      if (name == "le") return Value(c <= 0);
      if (name == "gt") return Value(c > 0);
      return Value(c >= 0);
    }
    // The built-in names were handled above, so an entry in funcs_ called len or eq is never
    // reached.
    auto it = funcs_.find(name);
    if (it == funcs_.end()) return fail(pos, "function \"" + name + "\" not defined");
    auto result = it->second(args);
    if (!result.ok()) return callFailed(result.error().Message());
    return *result;
  }

  const std::string& name_;
  std::string_view source_;
  const FuncMap& funcs_;
  std::string out_;
  std::vector<std::pair<std::string, Value>> vars_;
};

}  // namespace

Result<std::string> Template::Execute(const Value& data) const {
  // Static because the executor keeps only a reference to its function map.
  static const FuncMap kNoFuncs;
  // A template without a parsed tree gives an empty text, not an error.
  if (!root_) return std::string();
  Executor exec(name_, source_ ? std::string_view(*source_) : std::string_view(), funcs_ ? *funcs_ : kNoFuncs);
  // Room for the text and a little more for what the actions print.
  exec.out().reserve(textSize_ + textSize_ / 16 + 256);
  // On failure the text produced so far is dropped with the executor; the caller gets only the
  // error.
  if (auto err = exec.Run(*root_, data)) return errors::New(err->message);
  // out() returns a reference, so without the move the whole text would be copied.
  return std::move(exec.out());
}

}  // namespace tarvix::tmpl
