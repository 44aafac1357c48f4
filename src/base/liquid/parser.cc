// Parsing: the source is cut into text, output tags and block tags; the tags'
// insides are lexed into tokens and parsed by recursive descent.
#include <fmt/format.h>

#include <charconv>
#include <optional>

#include "base/liquid/ast.h"
#include "base/liquid/template.h"

namespace tarvix::liquid {
namespace {

// Words such as and, or, in, contains, true and nil have no kind of their own. They are lexed as
// kIdent and recognised by the parser where they matter, so "{{ in }}" reads a variable of that
// name.
enum class Tok { kIdent, kString, kNumber, kOp, kPipe, kColon, kComma, kEnd };

struct Token {
  Tok kind;
  std::string text;                // as written (the op, the identifier)
  std::vector<std::string> path;   // kIdent: the dotted segments
  Value value;                     // kString, kNumber
};

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// A hyphen is part of a name, so "a-b" is one variable and not a subtraction. The dot is left out
// here, and lex admits it separately for paths.
bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c) || c == '-' || c == '?'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// "a.b.0" gives three segments, the index kept as text. An empty segment is refused, which covers
// "a..b" as well as a dot at the end: there the last search starts at the end of the text and
// finds nothing.
Result<std::vector<std::string>> splitPath(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view seg = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (seg.empty()) return errors::New(fmt::format("invalid variable {:?}", std::string(text)));
    out.emplace_back(seg);
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

// The dot alone decides the kind: "3" becomes an integer and "3.0" a double. An integer beyond 64
// bits, such as 9223372036854775808, makes from_chars fail and is reported as invalid instead of
// wrapping.
Result<Value> parseNumber(std::string_view text) {
  if (text.find('.') == std::string_view::npos) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size()) return Value(v);
  } else {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size()) return Value(v);
  }
  return errors::New(fmt::format("invalid number {:?}", std::string(text)));
}

// The list handed back ends in a kEnd token, which ExprParser relies on to look at the current
// token without a bounds check. Errors carry no line, since only the caller knows where the tag
// stands.
Result<std::vector<Token>> lex(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (true) {
    while (i < s.size() && isSpace(s[i])) ++i;
    if (i >= s.size()) break;
    const char c = s[i];
    if (c == '"' || c == '\'') {
      // There are no escapes: a string runs to the next quote of the same kind, and a backslash is
      // an ordinary character. To hold one kind of quote, a string must be written in the other.
      size_t close = s.find(c, i + 1);
      if (close == std::string_view::npos) return errors::New("unterminated string");
      // The text keeps its quotes, so an error message shows the token as written, while the value
      // goes without them.
      out.push_back({Tok::kString, std::string(s.substr(i, close - i + 1)), {}, Value(std::string(s.substr(i + 1, close - i - 1)))});
      i = close + 1;
    } else if (isDigit(c) || (c == '-' && i + 1 < s.size() && isDigit(s[i + 1]))) {
      size_t j = i + 1;
      while (j < s.size() && isDigit(s[j])) ++j;
      // The dot counts only with a digit behind it. "1." therefore stops before the dot and is
      // refused by the next check.
      if (j + 1 < s.size() && s[j] == '.' && isDigit(s[j + 1])) {
        j += 2;
        while (j < s.size() && isDigit(s[j])) ++j;
      }
      // The whole run goes into the message, so "12ab" is one invalid number and not a 12 followed
      // by a variable.
      if (j < s.size() && (isIdentChar(s[j]) || s[j] == '.')) {
        size_t k = j;
        while (k < s.size() && (isIdentChar(s[k]) || s[k] == '.')) ++k;
        return errors::New(fmt::format("invalid number {:?}", std::string(s.substr(i, k - i))));
      }
      auto v = parseNumber(s.substr(i, j - i));
      if (!v.ok()) return v.error();
      out.push_back({Tok::kNumber, std::string(s.substr(i, j - i)), {}, *v});
      i = j;
    } else if (isIdentStart(c)) {
      size_t j = i + 1;
      while (j < s.size() && (isIdentChar(s[j]) || s[j] == '.')) ++j;
      std::string_view text = s.substr(i, j - i);
      auto path = splitPath(text);
      if (!path.ok()) return path.error();
      out.push_back({Tok::kIdent, std::string(text), std::move(*path), {}});
      i = j;
    } else if (c == '|' || c == ':' || c == ',') {
      out.push_back({c == '|' ? Tok::kPipe : c == ':' ? Tok::kColon : Tok::kComma, std::string(1, c), {}, {}});
      ++i;
    } else {
      // The first match wins, so the two-character operators must come first. With "<" in front,
      // "<=" would become "<" and then an unexpected "=".
      static constexpr std::string_view kOps[] = {"==", "!=", "<>", "<=", ">=", "<", ">"};
      bool matched = false;
      for (std::string_view op : kOps) {
        if (s.substr(i, op.size()) == op) {
          out.push_back({Tok::kOp, std::string(op), {}, {}});
          i += op.size();
          matched = true;
          break;
        }
      }
      if (!matched) return errors::New(fmt::format("unexpected character {:?}", std::string(1, c)));
    }
  }
  out.push_back({Tok::kEnd, "", {}, {}});
  return out;
}

std::string describe(const Token& t) {
  return t.kind == Tok::kEnd ? std::string("end of tag") : fmt::format("{:?}", t.text);
}

// Parses the tokens of one tag's inside.
class ExprParser {
 public:
  // Only the tokens are owned; the filter map is kept by reference and must outlive the parser.
  // The tokens must end in kEnd.
  ExprParser(std::vector<Token> toks, const std::map<std::string, Filter, std::less<>>& filters)
      : toks_(std::move(toks)), filters_(filters) {}

  Result<Output> ParseOutput() {
    // parseExpr would refuse this too, but with the less telling "expected a value, got end of
    // tag".
    if (peek().kind == Tok::kEnd) return errors::New("empty output tag");
    Output out;
    auto e = parseExpr();
    if (!e.ok()) return e.error();
    out.expr = std::move(*e);
    while (peek().kind == Tok::kPipe) {
      ++pos_;
      const Token& name = peek();
      if (name.kind != Tok::kIdent || name.path.size() != 1) {
        return errors::New(fmt::format("expected a filter name, got {}", describe(name)));
      }
      auto it = filters_.find(name.text);
      if (it == filters_.end()) return errors::New(fmt::format("unknown filter {:?}", name.text));
      // Copies the function into the call, so the parsed template no longer depends on the
      // engine's map. An unknown name thus fails at parsing, even in a branch that would never be
      // rendered.
      FilterCall call{name.text, it->second, {}};
      ++pos_;
      if (peek().kind == Tok::kColon) {
        ++pos_;
        // A colon demands at least one argument and a comma demands another, so "f:" and "f: a,"
        // both fail in parseExpr.
        do {
          auto arg = parseExpr();
          if (!arg.ok()) return arg.error();
          call.args.push_back(std::move(*arg));
        } while (accept(Tok::kComma));
      }
      out.filters.push_back(std::move(call));
    }
    TARVIX_RETURN_IF_ERROR(expectEnd());
    return out;
  }

  // The terms stay in a flat list without precedence, and joinIsAnd ends one shorter than terms.
  // "a or b and c" gives three terms and the joins false, true; how they group is left to whoever
  // evaluates them.
  Result<Condition> ParseCondition() {
    Condition cond;
    while (true) {
      auto term = parseComparison();
      if (!term.ok()) return term.error();
      cond.terms.push_back(std::move(*term));
      if (acceptWord("and")) {
        cond.joinIsAnd.push_back(true);
      } else if (acceptWord("or")) {
        cond.joinIsAnd.push_back(false);
      } else {
        break;
      }
    }
    TARVIX_RETURN_IF_ERROR(expectEnd());
    return cond;
  }

  // "x in list"
  Result<ForNode> ParseFor() {
    const Token& var = peek();
    if (var.kind != Tok::kIdent || var.path.size() != 1) {
      return errors::New(fmt::format("expected a loop variable, got {}", describe(var)));
    }
    // Only the variable and the list are filled in here; the body comes from
    // TemplateParser::parseFor, as it lies outside this tag.
    ForNode node;
    node.var = var.text;
    ++pos_;
    if (!acceptWord("in")) return errors::New(fmt::format("expected \"in\", got {}", describe(peek())));
    auto list = parseExpr();
    if (!list.ok()) return list.error();
    node.list = std::move(*list);
    TARVIX_RETURN_IF_ERROR(expectEnd());
    return node;
  }

  Error ExpectNothing() { return expectEnd(); }

 private:
  // pos_ cannot pass the last token, because each step forward follows a check that the current
  // token is of some kind other than kEnd.
  const Token& peek() const { return toks_[pos_]; }

  bool accept(Tok kind) {
    if (peek().kind != kind) return false;
    ++pos_;
    return true;
  }

  bool acceptWord(std::string_view word) {
    if (peek().kind != Tok::kIdent || peek().text != word) return false;
    ++pos_;
    return true;
  }

  Error expectEnd() const {
    if (peek().kind == Tok::kEnd) return Error();
    return errors::New(fmt::format("unexpected {}", describe(peek())));
  }

  Result<Expr> parseExpr() {
    const Token& t = peek();
    Expr e;
    switch (t.kind) {
      case Tok::kString:
      case Tok::kNumber:
        e.isLiteral = true;
        e.literal = t.value;
        break;
      case Tok::kIdent:
        // The whole text is compared, so "true.x" is still a path, while a variable named just
        // "true" or "nil" cannot be reached.
        if (t.text == "true" || t.text == "false") {
          e.isLiteral = true;
          e.literal = Value(t.text == "true");
        } else if (t.text == "nil") {
          // The literal keeps its default value, which stands for nil.
          e.isLiteral = true;
        } else {
          e.path = t.path;
        }
        break;
      default:
        return errors::New(fmt::format("expected a value, got {}", describe(t)));
    }
    ++pos_;
    return e;
  }

  // A term takes one comparison at most. In "a < b < c" the second "<" is left over, and expectEnd
  // reports it as unexpected.
  Result<Comparison> parseComparison() {
    Comparison c;
    auto left = parseExpr();
    if (!left.ok()) return left.error();
    c.left = std::move(*left);
    if (peek().kind == Tok::kOp) {
      c.op = peek().text;
      // Both spellings of "unequal" end up as one in the tree.
      if (c.op == "<>") c.op = "!=";
    } else if (peek().kind == Tok::kIdent && peek().text == "contains") {
      c.op = "contains";
    } else {
      return c;
    }
    ++pos_;
    auto right = parseExpr();
    if (!right.ok()) return right.error();
    c.right = std::move(*right);
    return c;
  }

  std::vector<Token> toks_;
  size_t pos_ = 0;
  const std::map<std::string, Filter, std::less<>>& filters_;
};

enum class SegKind { kText, kOutput, kTag };

// body is a view into the source, which must stay alive during parsing. What goes into the tree is
// copied into strings, so the finished tree does not need the source.
struct Segment {
  SegKind kind;
  std::string_view body;  // the text, or the inside of the tag
  size_t offset;          // where the segment starts in the source
};

// The position just past the closing delimiter, skipping quoted texts, or
// npos when the tag is not closed.
size_t findClose(std::string_view src, size_t from, std::string_view close) {
  // The quote that opened the current text, or 0 outside one. Only the same character ends it, so
  // the apostrophe in "it's" between double quotes opens nothing.
  char quote = 0;
  for (size_t i = from; i < src.size(); ++i) {
    const char c = src[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (src.compare(i, close.size(), close) == 0) {
      // This is the index of the delimiter's first character; split adds 2 to step over it.
      return i;
    }
  }
  return std::string_view::npos;
}

// Templates come from the services; parsing and rendering recurse once per
// open block, so the nesting is bounded well below what the stack bears.
constexpr int kMaxNesting = 100;

// Works in two passes: split cuts the source into segs_, then parseBlock consumes them through
// next_, with parseIf and parseFor calling it again for their bodies. Since next_ only moves
// forward, an instance is good for one Parse.
class TemplateParser {
 public:
  TemplateParser(std::string_view src, const std::map<std::string, Filter, std::less<>>& filters)
      : src_(src), filters_(filters) {}

  Result<Block> Parse() {
    // The whole source is cut before any tag is parsed, so an unclosed tag near the end is
    // reported ahead of a mistake inside an earlier one.
    TARVIX_RETURN_IF_ERROR(split());
    Block root;
    // Without enders, a stray "else" or "endif" at the top level is an error, and the block ends
    // only with the source.
    auto end = parseBlock(root, {});
    if (!end.ok()) return end.error();
    return root;
  }

 private:
  struct TagWords {
    std::string name;
    std::string_view rest;
  };

  Error split() {
    size_t pos = 0;
    while (pos < src_.size()) {
      size_t open = src_.find('{', pos);
      // A brace opens a tag only when '{' or '%' follows; a lone one stays part of the text around
      // it.
      while (open != std::string_view::npos && open + 1 < src_.size() && src_[open + 1] != '{' &&
             src_[open + 1] != '%') {
        open = src_.find('{', open + 1);
      }
      if (open == std::string_view::npos || open + 1 >= src_.size()) {
        segs_.push_back({SegKind::kText, src_.substr(pos), pos});
        break;
      }
      if (open > pos) segs_.push_back({SegKind::kText, src_.substr(pos, open - pos), pos});
      const bool isOutput = src_[open + 1] == '{';
      const std::string_view close = isOutput ? "}}" : "%}";
      size_t end = findClose(src_, open + 2, close);
      if (end == std::string_view::npos) {
        return errorAt(open, isOutput ? "output tag not closed with \"}}\"" : "tag not closed with \"%}\"");
      }
      // In "Hi {{ x }}!" the tag opens at 3 and findClose returns 8, so the body is the 3
      // characters from 5 and the next search starts at 10.
      segs_.push_back({isOutput ? SegKind::kOutput : SegKind::kTag, src_.substr(open + 2, end - open - 2), open});
      pos = end + 2;
    }
    return Error();
  }

  Error errorAt(size_t offset, std::string_view msg) const {
    size_t line = 1;
    for (size_t i = 0; i < offset && i < src_.size(); ++i) {
      if (src_[i] == '\n') ++line;
    }
    return errors::New(fmt::format("line {}: {}", line, msg));
  }

  // For errors from ExprParser and lex, which know no line. Errors that come back from parseBlock
  // already have theirs and are passed on unwrapped, or the prefix would appear twice.
  Error wrapAt(size_t offset, const Error& err) const { return errorAt(offset, err.Message()); }

  static TagWords tagWords(std::string_view body) {
    size_t i = 0;
    while (i < body.size() && isSpace(body[i])) ++i;
    size_t j = i;
    while (j < body.size() && !isSpace(body[j])) ++j;
    return {std::string(body.substr(i, j - i)), body.substr(j)};
  }

  Result<ExprParser> exprParser(std::string_view body) const {
    auto toks = lex(body);
    if (!toks.ok()) return toks.error();
    return ExprParser(std::move(*toks), filters_);
  }

  // Fills block up to one of the enders; returns the ender's name and rest
  // (an empty name at the end of the source).
  Result<TagWords> parseBlock(Block& block, std::vector<std::string_view> enders) {
    while (next_ < segs_.size()) {
      const Segment seg = segs_[next_++];
      if (seg.kind == SegKind::kText) {
        block.nodes.push_back({std::string(seg.body)});
        continue;
      }
      if (seg.kind == SegKind::kOutput) {
        auto p = exprParser(seg.body);
        if (!p.ok()) return wrapAt(seg.offset, p.error());
        auto out = p->ParseOutput();
        if (!out.ok()) return wrapAt(seg.offset, out.error());
        block.nodes.push_back({std::move(*out)});
        continue;
      }
      TagWords words = tagWords(seg.body);
      // Enders are tried before the other names, so the same "else" closes a body inside an if and
      // is unexpected elsewhere.
      for (std::string_view ender : enders) {
        if (words.name == ender) {
          // TagWords has no offset, so the place of the ender is left here for the caller's own
          // errors.
          lastOffset_ = seg.offset;
          return words;
        }
      }
      // depth_ counts the blocks open now, not all those seen, so blocks side by side do not add
      // up. With 100 open, the next opening tag is refused before any further recursion.
      if ((words.name == "if" || words.name == "unless" || words.name == "for") && depth_ >= kMaxNesting) {
        return errorAt(seg.offset, fmt::format("blocks nested deeper than {}", kMaxNesting));
      }
      if (words.name == "if" || words.name == "unless") {
        ++depth_;
        auto node = parseIf(words, seg.offset);
        --depth_;
        if (!node.ok()) return node.error();
        block.nodes.push_back({std::move(*node)});
      } else if (words.name == "for") {
        ++depth_;
        auto node = parseFor(words, seg.offset);
        --depth_;
        if (!node.ok()) return node.error();
        block.nodes.push_back({std::move(*node)});
      } else if (words.name == "elsif" || words.name == "else" || words.name == "endif" ||
                 words.name == "endunless" || words.name == "endfor") {
        return errorAt(seg.offset, fmt::format("unexpected {:?} tag", words.name));
      } else if (words.name.empty()) {
        // Returning the empty name instead would look to the caller like the end of the source.
        return errorAt(seg.offset, "empty tag");
      } else {
        return errorAt(seg.offset, fmt::format("unknown tag {:?}", words.name));
      }
    }
    return TagWords{};  // the end of the source; an empty name tells the caller
  }

  Result<Condition> condition(std::string_view body, size_t offset) const {
    auto p = exprParser(body);
    if (!p.ok()) return wrapAt(offset, p.error());
    auto cond = p->ParseCondition();
    if (!cond.ok()) return wrapAt(offset, cond.error());
    return cond;
  }

  Error expectNoArgs(const TagWords& words, size_t offset) const {
    auto p = exprParser(words.rest);
    // A lexing error counts as an argument too, so "{% endif + %}" gets the same message as "{%
    // endif x %}".
    Error err = p.ok() ? p->ExpectNothing() : p.error();
    if (err) return errorAt(offset, fmt::format("{:?} takes no arguments", words.name));
    return Error();
  }

  // Gathers the branches until the end tag. "if a, 1, elsif b, 2, else, 3, endif" gives two
  // branches with bodies 1 and 2 and an elseBody of 3; unless takes the same path, with a single
  // branch and negateFirst set.
  Result<IfNode> parseIf(const TagWords& open, size_t offset) {
    const bool isUnless = open.name == "unless";
    const std::string endName = isUnless ? "endunless" : "endif";
    IfNode node;
    node.negateFirst = isUnless;
    auto cond = condition(open.rest, offset);
    if (!cond.ok()) return cond.error();
    node.branches.push_back({std::move(*cond), {}});
    std::vector<std::string_view> enders = {"else", endName};
    if (!isUnless) enders.insert(enders.begin(), "elsif");
    bool inElse = false;
    while (true) {
      // Looked up anew in each round, because adding a branch can move the existing ones in
      // memory.
      Block& body = inElse ? node.elseBody : node.branches.back().body;
      // After "else" only the end tag is accepted, so a second "else" or a late "elsif" fails
      // inside parseBlock as unexpected.
      auto end = parseBlock(body, inElse ? std::vector<std::string_view>{endName} : enders);
      if (!end.ok()) return end.error();
      if (end->name.empty()) return errorAt(offset, fmt::format("{:?} tag was never closed", open.name));
      // Copied at once, since the next parseBlock call overwrites lastOffset_.
      const size_t at = lastOffset_;
      if (end->name == endName) {
        TARVIX_RETURN_IF_ERROR(expectNoArgs(*end, at));
        return node;
      }
      if (end->name == "else") {
        TARVIX_RETURN_IF_ERROR(expectNoArgs(*end, at));
        inElse = true;
        continue;
      }
      auto next = condition(end->rest, at);  // elsif
      if (!next.ok()) return next.error();
      node.branches.push_back({std::move(*next), {}});
    }
  }

  Result<ForNode> parseFor(const TagWords& open, size_t offset) {
    auto p = exprParser(open.rest);
    if (!p.ok()) return wrapAt(offset, p.error());
    auto node = p->ParseFor();
    if (!node.ok()) return wrapAt(offset, node.error());
    // The body goes straight into the node that ParseFor began.
    auto end = parseBlock(node->body, {"endfor"});
    if (!end.ok()) return end.error();
    if (end->name.empty()) return errorAt(offset, "\"for\" tag was never closed");
    TARVIX_RETURN_IF_ERROR(expectNoArgs(*end, lastOffset_));
    return node;
  }

  std::string_view src_;
  const std::map<std::string, Filter, std::less<>>& filters_;
  std::vector<Segment> segs_;
  size_t next_ = 0;
  int depth_ = 0;
  size_t lastOffset_ = 0;
};

}  // namespace

// Registering a name again replaces the earlier filter, for templates parsed from then on.
void Engine::RegisterFilter(std::string name, Filter filter) { filters_[std::move(name)] = std::move(filter); }

Result<Template> Engine::Parse(std::string_view source) const {
  TemplateParser parser(source, filters_);
  auto root = parser.Parse();
  if (!root.ok()) return root.error();
  // The tree is handed over as a pointer to a const Block, so holders of that pointer can share it
  // without copying.
  return Template(std::make_shared<const Block>(std::move(*root)));
}

}  // namespace tarvix::liquid
