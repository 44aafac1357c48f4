/*
 * Evaluates rule expressions written in CEL against a value bound to `this`. Program::Compile
 * parses the source once, and the constructor records which fields of `this` the tree reads;
 * Program::Eval then walks the tree with an Evaluator, which dispatches on the node kind and
 * recurses. Names resolve through a chain of Scope records, to which a comprehension adds its
 * variable. Failures travel as error results, and only the logic operators and comprehensions can
 * drop one that an operand has raised. The cache of regular expressions is shared between
 * evaluations and guarded by a mutex.
 */
#include "cli/validation/cel/evaluator.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <re2/re2.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include "cli/validation/cel/parser.h"
#include "cli/validation/cel/string_checks.h"

namespace tarvix::validation::cel {
namespace {

namespace pb = google::protobuf;
using ListPtr = std::shared_ptr<const List>;
using MapPtr = std::shared_ptr<const MapEntries>;

// Compiled regular expressions, shared: the same few patterns are used for
// every request.
Result<std::shared_ptr<const RE2>> Regex(const std::string& pattern) {
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<const RE2>> cache;
  // Held over lookup, compilation and insertion, so two threads do not compile the same pattern
  // twice. A pattern that fails to compile is not stored and is tried again on the next call.
  std::lock_guard lock(mu);
  if (auto it = cache.find(pattern); it != cache.end()) return it->second;
  RE2::Options opts;
  // RE2 logs a bad pattern by default; here the caller gets the error instead.
  opts.set_log_errors(false);
  auto re = std::make_shared<const RE2>(pattern, opts);
  if (!re->ok()) return errors::New(fmt::format("invalid regular expression {:?}: {}", pattern, re->error()));
  cache.emplace(pattern, re);
  return re;
}

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes, which have the form 10xxxxxx. The two
  // bytes C3 A9 of one accented letter thus count as 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// One name bound to a value, linked to the bindings around it. It owns nothing: name, value and
// outer scope have to outlive it, which holds because a scope lives on the stack of the call that
// evaluates under it.
struct Scope {
  std::string_view name;
  const Value* value;
  const Scope* outer;
};

// Keeps no state of its own. The scope travels as an argument, so one evaluation cannot affect
// another through this object.
class Evaluator {
 public:
  Result<Value> Eval(const Expr& e, const Scope* scope) {
    switch (e.kind) {
      case ExprKind::kNull: return Value(Null{});
      case ExprKind::kBool: return Value(e.bool_value);
      case ExprKind::kInt: return Value(e.int_value);
      case ExprKind::kUint: return Value(e.uint_value);
      case ExprKind::kDouble: return Value(e.double_value);
      case ExprKind::kString: return Value(e.text);
      case ExprKind::kBytes: return Value(Bytes{e.text});
      case ExprKind::kIdent:
        // Innermost first, so a comprehension variable hides an outer name, even `this`.
        for (const Scope* s = scope; s; s = s->outer) {
          if (s->name == e.text) return *s->value;
        }
        return errors::New(fmt::format("undeclared reference to {:?}", e.text));
      case ExprKind::kSelect: return Select(e, scope, false);
      case ExprKind::kHas: return Select(e, scope, true);
      case ExprKind::kIndex: return Index(e, scope);
      case ExprKind::kList: {
        auto list = std::make_shared<List>();
        for (const auto& a : e.args) {
          auto v = Eval(*a, scope);
          if (!v.ok()) return v;
          list->push_back(std::move(*v));
        }
        return Value(ListPtr(list));
      }
      case ExprKind::kUnary: return Unary(e, scope);
      case ExprKind::kBinary: return Binary(e, scope);
      case ExprKind::kAnd:
      case ExprKind::kOr: return Logic(e, scope);
      case ExprKind::kTernary: {
        auto c = Eval(*e.args[0], scope);
        if (!c.ok()) return c;
        if (!c->Is<bool>()) return errors::New(fmt::format("condition is {}, not bool", TypeName(*c)));
        // Only the chosen branch is evaluated, so an error in the other one does not show.
        return Eval(*e.args[c->As<bool>() ? 1 : 2], scope);
      }
      case ExprKind::kComprehension: return Comprehension(e, scope);
      case ExprKind::kCall: return Call(e, scope);
    }
    return errors::New("unsupported expression");
  }

 private:
  // Serves both operand.name and has(operand.name), the latter with presence set. The operand is
  // evaluated in full either way, so has() does not hide an error further down the chain. A field
  // unknown to the message type is an error even for has(), while a missing map key is just false.
  Result<Value> Select(const Expr& e, const Scope* scope, bool presence) {
    auto operand = Eval(*e.operand, scope);
    if (!operand.ok()) return operand;
    if (operand->Is<MessageRef>()) {
      const pb::Message& m = *operand->As<MessageRef>().message;
      const pb::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(e.text);
      if (f == nullptr) {
        return errors::New(fmt::format("no field {:?} in {}", e.text, m.GetDescriptor()->full_name()));
      }
      if (presence) return Value(HasField(m, f));
      return FieldValue(m, f);
    }
    if (operand->Is<MapPtr>()) {
      for (const auto& [k, v] : *operand->As<MapPtr>()) {
        if (k.Is<std::string>() && k.As<std::string>() == e.text) return presence ? Value(true) : v;
      }
      if (presence) return Value(false);
      return errors::New(fmt::format("no such key: {:?}", e.text));
    }
    return errors::New(fmt::format("cannot select field {:?} from {}", e.text, TypeName(*operand)));
  }

  Result<Value> Index(const Expr& e, const Scope* scope) {
    auto operand = Eval(*e.args[0], scope);
    if (!operand.ok()) return operand;
    auto index = Eval(*e.args[1], scope);
    if (!index.ok()) return index;
    if (operand->Is<ListPtr>()) {
      const List& list = *operand->As<ListPtr>();
      if (!index->Is<int64_t>() && !index->Is<uint64_t>()) {
        return errors::New(fmt::format("list index is {}, not int", TypeName(*index)));
      }
      bool negative = index->Is<int64_t>() && index->As<int64_t>() < 0;
      // Both integer types become unsigned for a single range check; the sign was noted first, as
      // the cast turns -1 into a huge number.
      uint64_t i = index->Is<int64_t>() ? static_cast<uint64_t>(index->As<int64_t>()) : index->As<uint64_t>();
      if (negative || i >= list.size()) {
        return errors::New(fmt::format("index {} out of range for a list of {}", Format(*index), list.size()));
      }
      return list[i];
    }
    if (operand->Is<MapPtr>()) {
      for (const auto& [k, v] : *operand->As<MapPtr>()) {
        if (Equal(k, *index)) return v;
      }
      return errors::New(fmt::format("no such key: {}", Format(*index)));
    }
    return errors::New(fmt::format("cannot index {}", TypeName(*operand)));
  }

  Result<Value> Unary(const Expr& e, const Scope* scope) {
    auto v = Eval(*e.args[0], scope);
    if (!v.ok()) return v;
    if (e.text == "!") {
      if (!v->Is<bool>()) return errors::New(fmt::format("no matching overload for !{}", TypeName(*v)));
      return Value(!v->As<bool>());
    }
    if (v->Is<int64_t>()) {
      // The smallest int64_t has no positive counterpart, and negating it would be undefined.
      if (v->As<int64_t>() == std::numeric_limits<int64_t>::min()) return errors::New("integer overflow");
      return Value(-v->As<int64_t>());
    }
    if (v->Is<double>()) return Value(-v->As<double>());
    return errors::New(fmt::format("no matching overload for -{}", TypeName(*v)));
  }

  // CEL's commutative logic: an error on one side is absorbed when the
  // other side alone decides the result.
  Result<Value> Logic(const Expr& e, const Scope* scope) {
    bool is_and = e.kind == ExprKind::kAnd;
    Error first;
    for (const auto& arg : e.args) {
      auto v = Eval(*arg, scope);
      if (v.ok() && v->Is<bool>()) {
        // !is_and is the deciding value: false for &&, true for ||. Returning here also drops an
        // earlier error, so (error && false) is false, while (error && true) ends in the error.
        if (v->As<bool>() != is_and) return Value(!is_and);
        continue;
      }
      // Only the first error is kept, and the loop goes on because a later operand may still
      // decide.
      if (!first) {
        first = v.ok() ? errors::New(fmt::format("no matching overload for {} with {}", is_and ? "&&" : "||",
                                                 TypeName(*v)))
                       : v.error();
      }
    }
    if (first) return first;
    return Value(is_and);
  }

  Result<Value> Binary(const Expr& e, const Scope* scope) {
    auto a = Eval(*e.args[0], scope);
    if (!a.ok()) return a;
    // Unlike the logic operators, the rest need both sides, and an error on the left wins.
    auto b = Eval(*e.args[1], scope);
    if (!b.ok()) return b;
    const std::string& op = e.text;
    if (op == "==") return Value(Equal(*a, *b));
    if (op == "!=") return Value(!Equal(*a, *b));
    if (op == "<" || op == "<=" || op == ">" || op == ">=") {
      auto c = Compare(*a, *b);
      if (!c.ok()) return c.error();
      if (op == "<") return Value(*c < 0);
      if (op == "<=") return Value(*c <= 0);
      if (op == ">") return Value(*c > 0);
      return Value(*c >= 0);
    }
    if (op == "in") {
      if (b->Is<ListPtr>()) {
        for (const Value& x : *b->As<ListPtr>()) {
          if (Equal(*a, x)) return Value(true);
        }
        return Value(false);
      }
      if (b->Is<MapPtr>()) {
        // For a map, "in" looks at the keys and not at the values.
        for (const auto& [k, v] : *b->As<MapPtr>()) {
          if (Equal(*a, k)) return Value(true);
        }
        return Value(false);
      }
      return errors::New(fmt::format("no matching overload for in {}", TypeName(*b)));
    }
    return Arithmetic(op, *a, *b);
  }

  Result<Value> Arithmetic(const std::string& op, const Value& a, const Value& b) {
    Error mismatch = errors::New(fmt::format("no matching overload for {} {} {}", TypeName(a), op, TypeName(b)));
    // There is no implicit conversion: 1 + 1.0 is an error. From here on b has the type of a, so
    // the branches below read b without a check.
    if (a.v.index() != b.v.index()) return mismatch;
    if (a.Is<int64_t>()) {
      int64_t x = a.As<int64_t>(), y = b.As<int64_t>(), r = 0;
      bool overflow = false;
      // The builtins report overflow, where plain signed arithmetic would be undefined.
      // 9223372036854775807 + 1 ends in the error below.
      if (op == "+") overflow = __builtin_add_overflow(x, y, &r);
      else if (op == "-") overflow = __builtin_sub_overflow(x, y, &r);
      else if (op == "*") overflow = __builtin_mul_overflow(x, y, &r);
      else {
        // Whatever is not +, - or * lands here, and anything but / is taken as %, so the parser
        // must let no other operator through.
        if (y == 0) return errors::New(op == "/" ? "division by zero" : "modulus by zero");
        // The quotient would be one above the largest int64_t, and C++ leaves both / and %
        // undefined for this pair.
        if (x == std::numeric_limits<int64_t>::min() && y == -1) return errors::New("integer overflow");
        r = op == "/" ? x / y : x % y;
      }
      if (overflow) return errors::New("integer overflow");
      return Value(r);
    }
    if (a.Is<uint64_t>()) {
      uint64_t x = a.As<uint64_t>(), y = b.As<uint64_t>(), r = 0;
      bool overflow = false;
      // Unsigned results do not wrap: 1u - 2u is an error.
      if (op == "+") overflow = __builtin_add_overflow(x, y, &r);
      else if (op == "-") overflow = __builtin_sub_overflow(x, y, &r);
      else if (op == "*") overflow = __builtin_mul_overflow(x, y, &r);
      else {
        if (y == 0) return errors::New(op == "/" ? "division by zero" : "modulus by zero");
        r = op == "/" ? x / y : x % y;
      }
      if (overflow) return errors::New("unsigned integer overflow");
      return Value(r);
    }
    if (a.Is<double>()) {
      double x = a.As<double>(), y = b.As<double>();
      if (op == "+") return Value(x + y);
      if (op == "-") return Value(x - y);
      if (op == "*") return Value(x * y);
      // Division by zero is no error for doubles; IEEE 754 gives an infinity or NaN. There is no %
      // for them.
      if (op == "/") return Value(x / y);
      return mismatch;
    }
    if (op != "+") return mismatch;
    if (a.Is<std::string>()) return Value(a.As<std::string>() + b.As<std::string>());
    if (a.Is<Bytes>()) return Value(Bytes{a.As<Bytes>().data + b.As<Bytes>().data});
    if (a.Is<ListPtr>()) {
      // Works on a copy, because lists are shared and const and the left operand may still be in
      // use elsewhere.
      auto list = std::make_shared<List>(*a.As<ListPtr>());
      list->insert(list->end(), b.As<ListPtr>()->begin(), b.As<ListPtr>()->end());
      return Value(ListPtr(list));
    }
    return mismatch;
  }

  Result<Value> Comprehension(const Expr& e, const Scope* scope) {
    auto range = Eval(*e.operand, scope);
    if (!range.ok()) return range;
    std::vector<Value> items;
    if (range->Is<ListPtr>()) {
      items = *range->As<ListPtr>();
    } else if (range->Is<MapPtr>()) {
      // A map ranges over its keys.
      for (const auto& [k, v] : *range->As<MapPtr>()) items.push_back(k);
    } else {
      return errors::New(fmt::format("{}() cannot range over {}", e.text, TypeName(*range)));
    }
    size_t matched = 0;
    Error first;
    for (const Value& item : items) {
      // Binds the variable for one item. It points into items, which is not changed while the loop
      // runs.
      Scope inner{e.var, &item, scope};
      auto v = Eval(*e.args[0], &inner);
      if (v.ok() && !v->Is<bool>()) {
        v = errors::New(fmt::format("{}() predicate gave {}, not bool", e.text, TypeName(*v)));
      }
      if (!v.ok()) {
        // An error does not end the loop, as a later item may decide. In [0, 5].exists(x, 10 / x
        // == 2) the 0 divides by zero, then 10 / 5 == 2 makes the result true.
        if (!first) first = v.error();
        continue;
      }
      bool b = v->As<bool>();
      if (e.text == "all" && !b) return Value(false);
      if (e.text == "exists" && b) return Value(true);
      matched += b;
    }
    // exists_one has no early exit, so for it an error on any item stands, whatever the number of
    // matches.
    if (first) return first;
    // An empty range ends here too: all() is true, exists() and exists_one() are false.
    if (e.text == "all") return Value(true);
    if (e.text == "exists") return Value(false);
    return Value(matched == 1);
  }

  Result<Value> Call(const Expr& e, const Scope* scope) {
    std::vector<Value> args;
    // The receiver becomes the first argument, so s.size() and size(s) reach the same code.
    // Function learns from its member flag which form was written.
    if (e.operand) {
      auto target = Eval(*e.operand, scope);
      if (!target.ok()) return target;
      args.push_back(std::move(*target));
    }
    for (const auto& a : e.args) {
      auto v = Eval(*a, scope);
      if (!v.ok()) return v;
      args.push_back(std::move(*v));
    }
    return Function(e.text, e.operand != nullptr, args);
  }

  Result<Value> Function(const std::string& name, bool member, const std::vector<Value>& args) {
    auto no_overload = [&] {
      std::string types;
      for (const Value& a : args) types += (types.empty() ? "" : ", ") + TypeName(a);
      return errors::New(fmt::format("no matching overload for {}({})", name, types));
    };
    auto is_str = [&](size_t i) { return args.size() > i && args[i].Is<std::string>(); };
    if (name == "size" && args.size() == 1) {
      const Value& v = args[0];
      // Strings are measured in characters and bytes in bytes, so the same accented letter has
      // size 1 as a string and 2 as bytes.
      if (v.Is<std::string>()) return Value(static_cast<int64_t>(CodePoints(v.As<std::string>())));
      if (v.Is<Bytes>()) return Value(static_cast<int64_t>(v.As<Bytes>().data.size()));
      if (v.Is<ListPtr>()) return Value(static_cast<int64_t>(v.As<ListPtr>()->size()));
      if (v.Is<MapPtr>()) return Value(static_cast<int64_t>(v.As<MapPtr>()->size()));
      return no_overload();
    }
    if (name == "matches" && args.size() == 2 && is_str(0) && is_str(1)) {
      auto re = Regex(args[1].As<std::string>());
      if (!re.ok()) return re.error();
      // Searches anywhere in the text: "abc" matches "b". A pattern for the whole string needs its
      // own ^ and $.
      return Value(RE2::PartialMatch(args[0].As<std::string>(), **re));
    }
    if (member && args.size() == 2 && is_str(0) && is_str(1)) {
      const std::string& s = args[0].As<std::string>();
      const std::string& x = args[1].As<std::string>();
      if (name == "startsWith") return Value(s.starts_with(x));
      if (name == "endsWith") return Value(s.ends_with(x));
      if (name == "contains") return Value(s.find(x) != std::string::npos);
    }
    if (member && is_str(0)) {
      std::string_view s = args[0].As<std::string>();
      if (name == "isEmail" && args.size() == 1) return Value(IsEmail(s));
      if (name == "isHostname" && args.size() == 1) return Value(IsHostname(s));
      if (name == "isUri" && args.size() == 1) return Value(IsUri(s));
      if (name == "isUriRef" && args.size() == 1) return Value(IsUriRef(s));
      if (name == "isIp" || name == "isIpPrefix") {
        int version = 0;
        bool strict = false;
        // i counts the arguments used so far. Version and strictness are both optional, so
        // isIpPrefix(4, true), isIpPrefix(true) and isIpPrefix() are all accepted, and any
        // argument left over is a missing overload.
        size_t i = 1;
        if (args.size() > i && args[i].Is<int64_t>()) {
          version = static_cast<int>(args[i].As<int64_t>());
          // An unknown version such as 5 makes the test false and is no error.
          if (version != 0 && version != 4 && version != 6) return Value(false);
          ++i;
        }
        if (name == "isIpPrefix" && args.size() > i && args[i].Is<bool>()) {
          strict = args[i].As<bool>();
          ++i;
        }
        if (i != args.size()) return no_overload();
        return Value(name == "isIp" ? IsIp(s, version) : IsIpPrefix(s, version, strict));
      }
    }
    if (!member && args.size() == 1) {
      const Value& v = args[0];
      if (name == "string") {
        if (v.Is<std::string>()) return v;
        if (v.Is<int64_t>()) return Value(fmt::format("{}", v.As<int64_t>()));
        if (v.Is<uint64_t>()) return Value(fmt::format("{}", v.As<uint64_t>()));
        if (v.Is<double>()) return Value(fmt::format("{}", v.As<double>()));
        if (v.Is<bool>()) return Value(std::string(v.As<bool>() ? "true" : "false"));
        if (v.Is<Bytes>()) return Value(v.As<Bytes>().data);
      }
      if (name == "int") {
        if (v.Is<int64_t>()) return v;
        if (v.Is<uint64_t>()) {
          if (v.As<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return errors::New("integer overflow");
          }
          return Value(static_cast<int64_t>(v.As<uint64_t>()));
        }
        if (v.Is<double>()) {
          double d = v.As<double>();
          // The bounds are -2^63 and 2^63, the upper one excluded because it no longer fits;
          // casting a value outside them is undefined. The negated form also catches NaN, for
          // which each comparison is false.
          if (!(d >= -9.223372036854775808e18 && d < 9.223372036854775808e18)) return errors::New("integer overflow");
          return Value(static_cast<int64_t>(d));
        }
      }
      if (name == "uint") {
        if (v.Is<uint64_t>()) return v;
        if (v.Is<int64_t>()) {
          if (v.As<int64_t>() < 0) return errors::New("unsigned integer overflow");
          return Value(static_cast<uint64_t>(v.As<int64_t>()));
        }
        if (v.Is<double>()) {
          double d = v.As<double>();
          // Excludes 2^64 and catches NaN in the same way. -0.5 is refused too, although cutting
          // off its fraction would give 0.
          if (!(d >= 0 && d < 1.8446744073709551616e19)) return errors::New("unsigned integer overflow");
          return Value(static_cast<uint64_t>(d));
        }
      }
      if (name == "double") {
        if (v.Is<double>()) return v;
        if (v.Is<int64_t>()) return Value(static_cast<double>(v.As<int64_t>()));
        if (v.Is<uint64_t>()) return Value(static_cast<double>(v.As<uint64_t>()));
      }
    }
    // Reached for unknown names as well as for known ones with unsuitable arguments.
    return no_overload();
  }
};

// Adds the reads of `this` in e to out; shadowed inside a comprehension
// whose variable is itself named "this".
void collectReads(const Expr& e, bool shadowed, std::vector<std::vector<std::string>>* out) {
  if (e.kind == ExprKind::kIdent) {
    // An empty path stands for a read of `this` as a whole.
    if (e.text == "this" && !shadowed) out->emplace_back();
    return;
  }
  if (e.kind == ExprKind::kSelect || e.kind == ExprKind::kHas) {
    std::vector<std::string> chain;
    const Expr* at = &e;
    // The walk starts at the last name, so each one goes to the front: this.a.b is met as b, then
    // a, and is stored as {a, b}.
    for (; at->kind == ExprKind::kSelect || at->kind == ExprKind::kHas; at = at->operand.get()) {
      chain.insert(chain.begin(), at->text);
    }
    if (at->kind == ExprKind::kIdent && at->text == "this" && !shadowed) {
      out->push_back(std::move(chain));
    } else {
      // The chain rests on something other than a plain `this`, so its names are dropped and the
      // base is searched instead. For this.items[0].name the index node stops the walk, and the
      // read recorded is {items}.
      collectReads(*at, shadowed, out);
    }
    return;
  }
  if (e.operand) collectReads(*e.operand, shadowed, out);
  // The range is evaluated outside the comprehension's variable, so only the arguments are
  // shadowed. this.list.all(this, this > 0) records {list} and nothing for the predicate.
  const bool inner = shadowed || (e.kind == ExprKind::kComprehension && e.var == "this");
  for (const auto& a : e.args) collectReads(*a, inner, out);
}

}  // namespace

Program::Program(std::string source, ExprPtr root) : source_(std::move(source)), root_(std::move(root)) {
  // Has to use root_, as the parameter has been moved from.
  collectReads(*root_, false, &reads_);
}

Result<std::shared_ptr<const Program>> Program::Compile(std::string_view source) {
  auto root = Parse(source);
  if (!root.ok()) return root.error();
  return std::shared_ptr<const Program>(new Program(std::string(source), std::move(*root)));
}

Result<Value> Program::Eval(const Value& self) const {
  // The outermost scope, with `this` as its only name. It borrows self, which must live until the
  // call returns.
  Scope scope{"this", &self, nullptr};
  return Evaluator().Eval(*root_, &scope);
}

}  // namespace tarvix::validation::cel
