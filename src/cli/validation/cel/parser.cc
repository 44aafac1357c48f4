/*
 * Turns the text of a rule expression into an Expr tree, or into an error that in most cases gives
 * a byte offset. The lexer first cuts the source into a token list closed by kEnd, then a
 * recursive-descent parser walks that list with one shared index. Its methods run from loosest to
 * tightest binding: Expression, Or, And, Relation, Additive, Multiplicative, Unary, then Primary
 * with Member for the suffixes. A failed Result stops the parse and is handed back up unchanged.
 * Parse ties the steps together and checks the token count before parsing and the tree height
 * after it.
 */
#include "cli/validation/cel/parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <utility>
#include <vector>

namespace tarvix::validation::cel {
namespace {

// Operators, brackets and commas share kPunct and are told apart by their text. The words true,
// false, null and in arrive as kIdent, and the parser sorts them out.
enum class Tok { kEnd, kInt, kUint, kDouble, kString, kBytes, kIdent, kPunct };

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;  // punctuation, identifier or decoded literal
  int64_t int_value = 0;
  // Holds the magnitude of a kInt token as well as the value of a kUint, because 2^63, needed for
  // the smallest int64, does not fit a signed field.
  uint64_t uint_value = 0;
  double double_value = 0;
  size_t pos = 0;
};

// Expressions nest through recursion; a bound keeps a hostile schema from
// exhausting the stack.
constexpr int kMaxDepth = 200;
// Chains of operators, members and indexes are parsed in loops, not by
// recursion, but they still make a tree that the evaluator walks (and the
// tree frees itself) recursively: bounds on the tokens and on the height of
// the tree keep both walks shallow.
constexpr size_t kMaxTokens = 4096;
// A left-leaning chain grows by one level per operand: a + b + c has height 3, so a sum of 200
// names passes and one of 201 is refused, though it has just 401 tokens.
constexpr size_t kMaxHeight = kMaxDepth;

// The height of the tree, found without recursion.
size_t Height(const Expr& root) {
  size_t height = 0;
  // The work list borrows raw pointers from the tree, so the tree must stay unchanged during the
  // walk. The root counts as level 1, which makes a lone literal a tree of height 1.
  std::vector<std::pair<const Expr*, size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    auto [e, level] = stack.back();
    stack.pop_back();
    height = std::max(height, level);
    if (e->operand) stack.emplace_back(e->operand.get(), level + 1);
    for (const auto& arg : e->args) stack.emplace_back(arg.get(), level + 1);
  }
  return height;
}

// Writes one code point as one to four UTF-8 bytes: a lead byte with the top bits, then six bits
// per following byte. U+20AC, for example, becomes E2 82 AC. Nothing is checked here; String has
// already refused surrogates and values above 0x10FFFF.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Keeps a view of the source, so the text must outlive Run. The tokens own their strings, which
// lets the parser work without the source.
class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}

  Result<std::vector<Token>> Run() {
    std::vector<Token> out;
    for (;;) {
      SkipSpace();
      Token t;
      t.pos = i_;
      if (i_ >= src_.size()) {
        // The closing token keeps its default kind, kEnd, and its offset is the source length. The
        // parser relies on it being there, even for empty input, to look ahead without testing for
        // the end of the list.
        out.push_back(t);
        return out;
      }
      char c = src_[i_];
      // A dot starts a number just when a digit follows, so .5 is a double while the dot in a.b is
      // punctuation. The casts matter because the cctype functions are undefined for negative char
      // values.
      if (std::isdigit(static_cast<unsigned char>(c)) ||
          (c == '.' && i_ + 1 < src_.size() && std::isdigit(static_cast<unsigned char>(src_[i_ + 1])))) {
        TARVIX_RETURN_IF_ERROR(Number(t));
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        size_t start = i_;
        while (i_ < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[i_])) || src_[i_] == '_')) ++i_;
        std::string word(src_.substr(start, i_ - start));
        bool raw = false, bytes = false;
        if (i_ < src_.size() && (src_[i_] == '\'' || src_[i_] == '"') && word.size() <= 2) {
          for (char p : word) {
            if (p == 'r' || p == 'R') raw = true;
            else if (p == 'b' || p == 'B') bytes = true;
            else raw = bytes = false, word.clear();
          }
          if (raw || bytes) {
            TARVIX_RETURN_IF_ERROR(String(t, raw));
            // String fills in the text alone and leaves the kind to its caller. With both prefix
            // letters, as in rb'\n', the result is bytes holding a backslash and an n.
            t.kind = bytes ? Tok::kBytes : Tok::kString;
            out.push_back(std::move(t));
            continue;
          }
          word = std::string(src_.substr(start, i_ - start));
        }
        t.kind = Tok::kIdent;
        t.text = std::move(word);
      } else if (c == '\'' || c == '"') {
        TARVIX_RETURN_IF_ERROR(String(t, false));
        t.kind = Tok::kString;
      } else {
        // Pairs are tried before single characters, otherwise <= would split into < and a stray =.
        // A lone =, & or | is in neither list and is reported as an unexpected character.
        static constexpr std::string_view kTwo[] = {"==", "!=", "<=", ">=", "&&", "||"};
        t.kind = Tok::kPunct;
        for (auto two : kTwo) {
          if (src_.substr(i_, 2) == two) t.text = std::string(two);
        }
        if (t.text.empty()) {
          if (std::string_view("+-*/%!<>?:.,()[]{}").find(c) == std::string_view::npos) {
            return errors::New(fmt::format("unexpected character {:?} at offset {}", std::string(1, c), i_));
          }
          t.text = std::string(1, c);
        }
        i_ += t.text.size();
      }
      out.push_back(std::move(t));
    }
  }

 private:
  // Runs before each token, so two slashes start a comment wherever a token could begin: a //b is
  // just a, not a division. The newline that ends the comment is skipped as space on the next
  // turn.
  void SkipSpace() {
    while (i_ < src_.size()) {
      if (std::isspace(static_cast<unsigned char>(src_[i_]))) {
        ++i_;
      } else if (src_.substr(i_, 2) == "//") {
        while (i_ < src_.size() && src_[i_] != '\n') ++i_;
      } else {
        return;
      }
    }
  }

  Error Number(Token& t) {
    size_t start = i_;
    if (src_.substr(i_, 2) == "0x" || src_.substr(i_, 2) == "0X") {
      i_ += 2;
      size_t digits = i_;
      while (i_ < src_.size() && std::isxdigit(static_cast<unsigned char>(src_[i_]))) ++i_;
      // A bare 0x leaves the digits empty, which Integer reports as malformed at the offset of the
      // 0.
      return Integer(t, src_.substr(digits, i_ - digits), 16, start);
    }
    bool is_double = false;
    while (i_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[i_]))) ++i_;
    // The dot belongs to the number just when a digit follows it. In 1.size() the 1 stays an
    // integer and the dot is left for a member call.
    if (i_ < src_.size() && src_[i_] == '.' && i_ + 1 < src_.size() &&
        std::isdigit(static_cast<unsigned char>(src_[i_ + 1]))) {
      is_double = true;
      ++i_;
      while (i_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[i_]))) ++i_;
    }
    if (i_ < src_.size() && (src_[i_] == 'e' || src_[i_] == 'E')) {
      is_double = true;
      ++i_;
      if (i_ < src_.size() && (src_[i_] == '+' || src_[i_] == '-')) ++i_;
      if (i_ >= src_.size() || !std::isdigit(static_cast<unsigned char>(src_[i_]))) {
        return errors::New(fmt::format("malformed number at offset {}", start));
      }
      while (i_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[i_]))) ++i_;
    }
    if (is_double) {
      std::string text(src_.substr(start, i_ - start));
      t.kind = Tok::kDouble;
      t.double_value = std::strtod(text.c_str(), nullptr);
      return nullptr;
    }
    return Integer(t, src_.substr(start, i_ - start), 10, start);
  }

  // Expects i_ to stand right after the digits, where an optional u suffix is consumed. Overflow
  // past 64 bits, an empty digit run and leftover characters all give the same malformed integer
  // error.
  Error Integer(Token& t, std::string_view digits, int base, size_t start) {
    bool is_uint = i_ < src_.size() && (src_[i_] == 'u' || src_[i_] == 'U');
    if (is_uint) ++i_;
    uint64_t v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size()) {
      return errors::New(fmt::format("malformed integer at offset {}", start));
    }
    if (is_uint) {
      t.kind = Tok::kUint;
      t.uint_value = v;
    } else {
      // The magnitude may be 2^63 only under a unary minus; the parser checks.
      if (v > static_cast<uint64_t>(INT64_MAX) + 1) {
        return errors::New(fmt::format("integer out of range at offset {}", start));
      }
      t.kind = Tok::kInt;
      t.uint_value = v;
    }
    return nullptr;
  }

  Error String(Token& t, bool raw) {
    size_t start = i_;
    char q = src_[i_];
    // Three equal quotes open a literal that may span lines. This is tested first so that the
    // opening is not taken for an empty literal followed by a new quote; two quotes before some
    // other character still form an empty literal.
    bool triple = src_.substr(i_, 3) == std::string(3, q);
    std::string_view close = triple ? src_.substr(i_, 3) : src_.substr(i_, 1);
    i_ += close.size();
    std::string out;
    for (;;) {
      if (i_ >= src_.size()) return errors::New(fmt::format("unterminated string at offset {}", start));
      // The closing quote is looked for before backslashes are handled. An escaped quote does not
      // end an ordinary literal, because the escape branch steps over both characters at once; in
      // a raw literal the quote after a backslash does end it.
      if (src_.substr(i_, close.size()) == close) {
        i_ += close.size();
        break;
      }
      char c = src_[i_];
      if (!triple && (c == '\n' || c == '\r')) {
        return errors::New(fmt::format("unterminated string at offset {}", start));
      }
      if (c != '\\' || raw) {
        out += c;
        ++i_;
        continue;
      }
      if (i_ + 1 >= src_.size()) return errors::New(fmt::format("unterminated string at offset {}", start));
      char e = src_[i_ + 1];
      i_ += 2;
      switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case '\\': case '\'': case '"': case '`': case '?': out += e; break;
        case 'x': case 'X': case 'u': case 'U': {
          size_t n = (e == 'x' || e == 'X') ? 2 : (e == 'u' ? 4 : 8);
          if (i_ + n > src_.size()) return errors::New(fmt::format("bad escape at offset {}", i_ - 2));
          uint32_t cp = 0;
          auto digits = src_.substr(i_, n);
          auto [p, ec] = std::from_chars(digits.data(), digits.data() + n, cp, 16);
          if (ec != std::errc() || p != digits.data() + n || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return errors::New(fmt::format("bad escape at offset {}", i_ - 2));
          }
          i_ += n;
          if (n == 2) out += static_cast<char>(cp);
          else AppendUtf8(out, cp);
          break;
        }
        default:
          // Octal escapes take exactly three digits. The first one was consumed as e, so the slice
          // starts one back; limiting it to 3 caps the value at \377, which is 255 and fits a
          // byte. \101 gives 65, the letter A.
          if (e >= '0' && e <= '3' && i_ + 1 < src_.size()) {
            auto digits = src_.substr(i_ - 1, 3);
            unsigned v = 0;
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + 3, v, 8);
            if (ec == std::errc() && p == digits.data() + 3) {
              out += static_cast<char>(v);
              i_ += 2;
              break;
            }
          }
          return errors::New(fmt::format("bad escape at offset {}", i_ - 2));
      }
    }
    t.text = std::move(out);
    return nullptr;
  }

  std::string_view src_;
  size_t i_ = 0;
};

ExprPtr Make(ExprKind kind) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  return e;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> toks) : toks_(std::move(toks)) {}

  Result<ExprPtr> Run() {
    auto e = Expression();
    if (!e.ok()) return e;
    // Leftover tokens mean the text is more than one expression. Without this test, a b would be
    // accepted as just a.
    if (Peek().kind != Tok::kEnd) return Unexpected();
    return e;
  }

 private:
  // Stays in bounds because the list ends in kEnd and no method steps past that token.
  const Token& Peek() const { return toks_[i_]; }
  bool IsPunct(std::string_view p) const { return Peek().kind == Tok::kPunct && Peek().text == p; }
  bool Accept(std::string_view p) {
    if (!IsPunct(p)) return false;
    ++i_;
    return true;
  }
  Error Unexpected() const {
    const Token& t = Peek();
    if (t.kind == Tok::kEnd) return errors::New("unexpected end of expression");
    return errors::New(fmt::format("unexpected token at offset {}", t.pos));
  }
  Error Expect(std::string_view p) {
    if (Accept(p)) return nullptr;
    return errors::New(fmt::format("expected {:?} at offset {}", std::string(p), Peek().pos));
  }

  // Counts a level for the lifetime of a call, so early error returns give it back too. Expression
  // and Unary each hold one, which makes a pair of parentheses cost two: 99 nested pairs reach
  // depth 200 and pass, the hundredth is refused.
  struct DepthGuard {
    explicit DepthGuard(int& d) : d_(d) { ++d_; }
    ~DepthGuard() { --d_; }
    int& d_;
  };

  Result<ExprPtr> Expression() {
    DepthGuard guard(depth_);
    if (depth_ > kMaxDepth) return errors::New("expression nests too deeply");
    auto cond = Or();
    if (!cond.ok() || !Accept("?")) return cond;
    // The middle branch is read by Or, so a conditional there needs parentheses. The last branch
    // recurses into Expression, which makes a ? b : c ? d : e group as a ? b : (c ? d : e).
    auto yes = Or();
    if (!yes.ok()) return yes;
    TARVIX_RETURN_IF_ERROR(Expect(":"));
    auto no = Expression();
    if (!no.ok()) return no;
    auto e = Make(ExprKind::kTernary);
    e->args.push_back(std::move(*cond));
    e->args.push_back(std::move(*yes));
    e->args.push_back(std::move(*no));
    return e;
  }

  // Loops rather than recursing, so a || b || c becomes (a || b) || c. And is called for both
  // sides, which is what makes && bind tighter.
  Result<ExprPtr> Or() {
    auto left = And();
    while (left.ok() && Accept("||")) {
      auto right = And();
      if (!right.ok()) return right;
      auto e = Make(ExprKind::kOr);
      e->args.push_back(std::move(*left));
      e->args.push_back(std::move(*right));
      left = std::move(e);
    }
    return left;
  }

  Result<ExprPtr> And() {
    auto left = Relation();
    while (left.ok() && Accept("&&")) {
      auto right = Relation();
      if (!right.ok()) return right;
      auto e = Make(ExprKind::kAnd);
      e->args.push_back(std::move(*left));
      e->args.push_back(std::move(*right));
      left = std::move(e);
    }
    return left;
  }

  Result<ExprPtr> Binary(std::string op, ExprPtr left, ExprPtr right) {
    auto e = Make(ExprKind::kBinary);
    e->text = std::move(op);
    e->args.push_back(std::move(left));
    e->args.push_back(std::move(right));
    return e;
  }

  Result<ExprPtr> Relation() {
    auto left = Additive();
    for (;;) {
      if (!left.ok()) return left;
      std::string op;
      for (std::string_view p : {"==", "!=", "<=", ">=", "<", ">"}) {
        // Tokens are compared whole, so < does not match a <= token and at most one entry fits.
        // The six operators and in share one level and group to the left: a < b == c reads as (a <
        // b) == c.
        if (IsPunct(p)) op = std::string(p);
      }
      if (op.empty() && Peek().kind == Tok::kIdent && Peek().text == "in") op = "in";
      if (op.empty()) return left;
      ++i_;
      auto right = Additive();
      if (!right.ok()) return right;
      left = Binary(op, std::move(*left), std::move(*right));
    }
  }

  Result<ExprPtr> Additive() {
    auto left = Multiplicative();
    for (;;) {
      if (!left.ok()) return left;
      if (!IsPunct("+") && !IsPunct("-")) return left;
      // The operator is copied and stepped over before the right side is read. Folding into left
      // keeps 8 - 3 - 2 as (8 - 3) - 2, which is 3.
      std::string op = toks_[i_++].text;
      auto right = Multiplicative();
      if (!right.ok()) return right;
      left = Binary(op, std::move(*left), std::move(*right));
    }
  }

  Result<ExprPtr> Multiplicative() {
    auto left = Unary();
    for (;;) {
      if (!left.ok()) return left;
      if (!IsPunct("*") && !IsPunct("/") && !IsPunct("%")) return left;
      std::string op = toks_[i_++].text;
      auto right = Unary();
      if (!right.ok()) return right;
      left = Binary(op, std::move(*left), std::move(*right));
    }
  }

  Result<ExprPtr> Unary() {
    DepthGuard guard(depth_);
    if (depth_ > kMaxDepth) return errors::New("expression nests too deeply");
    if (Accept("!")) {
      auto operand = Unary();
      if (!operand.ok()) return operand;
      auto e = Make(ExprKind::kUnary);
      e->text = "!";
      e->args.push_back(std::move(*operand));
      return e;
    }
    if (IsPunct("-")) {
      // The lexer never attaches a sign, and Additive takes a minus that follows an operand, so 5
      // -3 is still a subtraction; a minus seen here is a prefix. A literal followed by . or [ is
      // not folded, as the suffix binds tighter: -1.f() means -(1.f()).
      ++i_;
      // A negative literal is folded so that the smallest int64 can be written.
      if (Peek().kind == Tok::kInt && !(i_ + 1 < toks_.size() && toks_[i_ + 1].kind == Tok::kPunct &&
                                        (toks_[i_ + 1].text == "." || toks_[i_ + 1].text == "["))) {
        uint64_t v = toks_[i_++].uint_value;
        auto e = Make(ExprKind::kInt);
        // A magnitude of 2^63 is mapped straight to INT64_MIN, since negating it as an int64 would
        // overflow. The lexer has ruled out larger values.
        e->int_value = v == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(v);
        return Member(std::move(e));
      }
      auto operand = Unary();
      if (!operand.ok()) return operand;
      auto e = Make(ExprKind::kUnary);
      e->text = "-";
      e->args.push_back(std::move(*operand));
      return e;
    }
    auto primary = Primary();
    if (!primary.ok()) return primary;
    // Suffixes are attached before control returns to a pending ! or -, so !a.b negates the
    // selected field rather than selecting from !a.
    return Member(std::move(*primary));
  }

  // The caller has consumed the opening bracket; this consumes the closing one. An empty list is
  // fine, but after a comma another expression must follow, so f(a,) is an error.
  Result<std::vector<ExprPtr>> Args(std::string_view close) {
    std::vector<ExprPtr> args;
    if (Accept(close)) return args;
    for (;;) {
      auto a = Expression();
      if (!a.ok()) return a.error();
      args.push_back(std::move(*a));
      if (Accept(close)) return args;
      TARVIX_RETURN_IF_ERROR(Expect(","));
    }
  }

  // Takes ownership of the operand and wraps it once per suffix, so the last suffix becomes the
  // root: a.b[0] is an index node over a select node over a.
  Result<ExprPtr> Member(ExprPtr operand) {
    for (;;) {
      if (Accept(".")) {
        if (Peek().kind != Tok::kIdent) return Unexpected();
        std::string name = toks_[i_++].text;
        if (!Accept("(")) {
          auto e = Make(ExprKind::kSelect);
          e->text = std::move(name);
          e->operand = std::move(operand);
          operand = std::move(e);
          continue;
        }
        // These names are special just when called on an operand; x.all without parentheses is a
        // plain field. The first argument must be a bare identifier, which is bound as var rather
        // than parsed as an expression.
        if (name == "all" || name == "exists" || name == "exists_one") {
          if (Peek().kind != Tok::kIdent) return Unexpected();
          auto e = Make(ExprKind::kComprehension);
          e->text = std::move(name);
          e->var = toks_[i_++].text;
          TARVIX_RETURN_IF_ERROR(Expect(","));
          auto body = Expression();
          if (!body.ok()) return body;
          TARVIX_RETURN_IF_ERROR(Expect(")"));
          e->operand = std::move(operand);
          e->args.push_back(std::move(*body));
          operand = std::move(e);
          continue;
        }
        auto args = Args(")");
        if (!args.ok()) return args.error();
        auto e = Make(ExprKind::kCall);
        e->text = std::move(name);
        e->operand = std::move(operand);
        e->args = std::move(*args);
        operand = std::move(e);
      } else if (Accept("[")) {
        auto index = Expression();
        if (!index.ok()) return index;
        TARVIX_RETURN_IF_ERROR(Expect("]"));
        auto e = Make(ExprKind::kIndex);
        // Unlike select and call nodes, an index node keeps its container in args[0] beside the
        // index in args[1], and leaves operand empty.
        e->args.push_back(std::move(operand));
        e->args.push_back(std::move(*index));
        operand = std::move(e);
      } else {
        return operand;
      }
    }
  }

  Result<ExprPtr> Primary() {
    // The reference stays valid after i_ moves on, because the token list is not changed during
    // parsing. That is why t.pos can still be used in errors after the step.
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::kInt: {
        // The lexer lets 2^63 through for the sake of a unary minus. Without that minus the value
        // does not fit an int64 and is refused here.
        if (t.uint_value > static_cast<uint64_t>(INT64_MAX)) {
          return errors::New(fmt::format("integer out of range at offset {}", t.pos));
        }
        auto e = Make(ExprKind::kInt);
        e->int_value = static_cast<int64_t>(t.uint_value);
        ++i_;
        return e;
      }
      case Tok::kUint: {
        auto e = Make(ExprKind::kUint);
        e->uint_value = t.uint_value;
        ++i_;
        return e;
      }
      case Tok::kDouble: {
        auto e = Make(ExprKind::kDouble);
        e->double_value = t.double_value;
        ++i_;
        return e;
      }
      case Tok::kString:
      case Tok::kBytes: {
        auto e = Make(t.kind == Tok::kString ? ExprKind::kString : ExprKind::kBytes);
        e->text = t.text;
        ++i_;
        return e;
      }
      case Tok::kIdent: {
        std::string name = t.text;
        ++i_;
        if (name == "true" || name == "false") {
          auto e = Make(ExprKind::kBool);
          e->bool_value = name == "true";
          return e;
        }
        if (name == "null") return Make(ExprKind::kNull);
        if (name == "in") return errors::New(fmt::format("unexpected token at offset {}", t.pos));
        if (!Accept("(")) {
          auto e = Make(ExprKind::kIdent);
          e->text = std::move(name);
          return e;
        }
        auto args = Args(")");
        if (!args.ok()) return args.error();
        // The argument is parsed as an ordinary selection and its node is then relabelled, keeping
        // field name and operand. In has(a.b.c) just the outer selection of c changes; a.b stays a
        // normal select.
        if (name == "has") {
          if (args->size() != 1 || (*args)[0]->kind != ExprKind::kSelect) {
            return errors::New("has() takes one field selection, as in has(this.field)");
          }
          auto e = std::move((*args)[0]);
          e->kind = ExprKind::kHas;
          return e;
        }
        auto e = Make(ExprKind::kCall);
        e->text = std::move(name);
        e->args = std::move(*args);
        return e;
      }
      case Tok::kPunct:
        if (Accept("(")) {
          // Parentheses shape the tree but leave no node of their own, so they count towards the
          // parse depth and not towards the height.
          auto e = Expression();
          if (!e.ok()) return e;
          TARVIX_RETURN_IF_ERROR(Expect(")"));
          return e;
        }
        if (Accept("[")) {
          auto args = Args("]");
          if (!args.ok()) return args.error();
          auto e = Make(ExprKind::kList);
          e->args = std::move(*args);
          return e;
        }
        return Unexpected();
      case Tok::kEnd:
        break;
    }
    return Unexpected();
  }

  std::vector<Token> toks_;
  size_t i_ = 0;
  int depth_ = 0;
};

}  // namespace

Result<ExprPtr> Parse(std::string_view source) {
  auto toks = Lexer(source).Run();
  if (!toks.ok()) return toks.error();
  // The count includes the end token, leaving room for 4095 real ones. The test has to come before
  // parsing, since it also limits how tall a chain can get before its height is measured.
  if (toks->size() > kMaxTokens) return errors::New("expression is too long");
  auto e = Parser(std::move(*toks)).Run();
  // The tree already exists at this point, and rejecting it frees it recursively; the token limit
  // above is what bounds that walk.
  if (e.ok() && Height(**e) > kMaxHeight) return errors::New("expression nests too deeply");
  return e;
}

}  // namespace tarvix::validation::cel
