// The template parser: text and actions into a tree of nodes.
#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <span>

#include "base/template/ast.h"
#include "base/template/template.h"
#include "base/text/utf8.h"

namespace tarvix::tmpl {

namespace internal {
// The built-in functions, known to the parser and run by the executor.
const std::set<std::string, std::less<>>& BuiltinNames() {
  // Built once, on the first call, and shared from then on. std::less<> lets parseOperand look up
  // a string_view token without building a std::string.
  static const std::set<std::string, std::less<>> names = {"and", "or",  "not", "len", "index", "print",
                                                           "eq",  "ne",  "lt",  "le",  "gt",    "ge"};
  return names;
}
}  // namespace internal

namespace {

using internal::Command;
using internal::ListNode;
using internal::Node;
using internal::Operand;
using internal::Pipeline;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }

// Returns -1 for anything but a hex digit, so the result has to be tested before it is converted
// to unsigned.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class Tok {
  kEOF,
  kIdent,
  kField,
  kDot,
  kVariable,
  kString,
  kNumber,
  kBool,
  kNil,
  kLParen,
  kRParen,
  kPipe,
  kDeclare,
  kAssign,
  kComma
};

struct Token {
  Tok type = Tok::kEOF;
  std::string_view text;  // as written: a view into the template's text
  Value value;       // literals
  // True when blanks stood before the token. parseOperand needs this to tell "$c.Name", one
  // operand with a field, from "$c .Name", which is two operands.
  bool spaceBefore = false;
};

// Splits the inside of one action into tokens.
class ActionLexer {
 public:
  explicit ActionLexer(std::string_view s) : s_(s) {}

  // Returns an error text, or "" with the tokens in out.
  std::string Lex(std::vector<Token>& out) {
    bool space = false;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (isSpace(c)) {
        ++pos_;
        space = true;
        continue;
      }
      Token t;
      t.spaceBefore = space;
      space = false;
      size_t start = pos_;
      if (c == '(') {
        t.type = Tok::kLParen;
        ++pos_;
      } else if (c == ')') {
        t.type = Tok::kRParen;
        ++pos_;
      } else if (c == '|') {
        t.type = Tok::kPipe;
        ++pos_;
      } else if (c == ',') {
        t.type = Tok::kComma;
        ++pos_;
      } else if (c == ':' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=') {
        t.type = Tok::kDeclare;
        pos_ += 2;
      } else if (c == '=') {
        t.type = Tok::kAssign;
        ++pos_;
      } else if (c == '"') {
        std::string value;
        std::string err = lexQuoted(value);
        if (!err.empty()) return err;
        t.type = Tok::kString;
        t.value = Value(std::move(value));
      } else if (c == '`') {
        // Raw strings are taken byte for byte, so backslashes and newlines inside them stay as
        // written.
        size_t end = s_.find('`', pos_ + 1);
        if (end == std::string_view::npos) return "unterminated raw quoted string";
        t.type = Tok::kString;
        t.value = Value(std::string(s_.substr(pos_ + 1, end - pos_ - 1)));
        pos_ = end + 1;
      } else if (c == '.') {
        ++pos_;
        // Each field token covers one dot and one name: ".A.B" gives two kField tokens that
        // parseOperand joins into one chain. A dot without a letter or underscore behind it is the
        // kDot token.
        if (pos_ < s_.size() && isAlpha(s_[pos_])) {
          while (pos_ < s_.size() && isAlnum(s_[pos_])) ++pos_;
          t.type = Tok::kField;
        } else {
          t.type = Tok::kDot;
        }
      } else if (c == '$') {
        ++pos_;
        while (pos_ < s_.size() && isAlnum(s_[pos_])) ++pos_;
        t.type = Tok::kVariable;
      } else if (isDigit(c) || ((c == '-' || c == '+') && pos_ + 1 < s_.size() && isDigit(s_[pos_ + 1]))) {
        ++pos_;
        while (pos_ < s_.size() && (isAlnum(s_[pos_]) || s_[pos_] == '.')) ++pos_;
        // strtoll needs a terminated string, which a view into the middle of the template is not,
        // hence the copy.
        std::string num(s_.substr(start, pos_ - start));
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would make a good number look bad.
        errno = 0;
        long long v = std::strtoll(num.c_str(), &end, 10);
        // The scan above also swallows letters and dots, so "1.5" or "12ab" arrives here whole.
        // strtoll stops at the "." or the "a", *end is not the terminator, and the whole word is
        // named in the error. A number beyond the range of long long fails through errno.
        if (errno != 0 || end == nullptr || *end != '\0') return fmt::format("bad number syntax: \"{}\"", num);
        t.type = Tok::kNumber;
        t.value = Value(static_cast<int64_t>(v));
      } else if (isAlpha(c)) {
        while (pos_ < s_.size() && isAlnum(s_[pos_])) ++pos_;
        std::string word(s_.substr(start, pos_ - start));
        if (word == "true" || word == "false") {
          t.type = Tok::kBool;
          t.value = Value(word == "true");
        } else if (word == "nil") {
          t.type = Tok::kNil;
        } else {
          t.type = Tok::kIdent;
        }
      } else {
        return fmt::format("unexpected \"{}\" in command", std::string(1, c));
      }
      // For string literals this view still includes the quotes and escapes, while t.value holds
      // the decoded text.
      t.text = s_.substr(start, pos_ - start);
      out.push_back(std::move(t));
    }
    return {};
  }

 private:
  // A double-quoted literal with the usual backslash escapes.
  std::string lexQuoted(std::string& value) {
    // Steps over the opening quote. On success pos_ ends just past the closing quote, where Lex
    // goes on. On an error value may hold a partial string, which Lex drops.
    ++pos_;
    while (true) {
      if (pos_ >= s_.size() || s_[pos_] == '\n') return "unterminated quoted string";
      char c = s_[pos_++];
      if (c == '"') return {};
      if (c != '\\') {
        value += c;
        continue;
      }
      if (pos_ >= s_.size()) return "unterminated quoted string";
      char e = s_[pos_++];
      switch (e) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case 'a': value += '\a'; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'v': value += '\v'; break;
        case '\\': value += '\\'; break;
        case '"': value += '"'; break;
        case '\'': value += '\''; break;
        case 'x':
        case 'u':
        case 'U': {
          int digits = e == 'x' ? 2 : e == 'u' ? 4 : 8;
          // All the digits must lie inside the action before any is read, since the loop indexes
          // s_ without a further check.
          if (pos_ + digits > s_.size()) return "invalid syntax in quoted string";
          uint32_t r = 0;
          for (int i = 0; i < digits; ++i) {
            int h = hexValue(s_[pos_ + i]);
            if (h < 0) return "invalid syntax in quoted string";
            r = r * 16 + static_cast<uint32_t>(h);
          }
          pos_ += digits;
          if (e == 'x') {
            value += static_cast<char>(r);
          } else {
            if (!text::ValidRune(r)) return "invalid syntax in quoted string";
            text::AppendRune(value, r);
          }
          break;
        }
        default:
          return "invalid syntax in quoted string";
      }
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// One piece of the template: text, or the inside of an action; a view
// into the parsed text.
struct Piece {
  bool isAction = false;
  std::string_view text;
  size_t pos = 0;  // of the piece or its action's delimiter, for messages
};

std::string_view trimLeftSpace(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  return s.substr(i);
}

std::string_view trimRightSpace(std::string_view s) {
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Works in two passes: split cuts the whole text into pieces_, then parseList and parseControl
// call each other to build the tree, moving the shared cursor next_ forward. The helpers return an
// error text, where "" means success. The cursor and pieces are not reset, so an object serves one
// Parse. The text and funcs passed in must outlive the parser, which holds just a view and a
// reference.
class Parser {
 public:
  Parser(std::string name, std::string_view text, const FuncMap& funcs) : name_(std::move(name)), text_(text), funcs_(funcs) {}

  Result<std::shared_ptr<ListNode>> Parse() {
    std::string err = split();
    if (!err.empty()) return errors::New(err);
    auto list = std::make_shared<ListNode>();
    std::string end;
    err = parseList(*list, end);
    if (!err.empty()) return errors::New(err);
    // At the top level no control is open, so an "end" or "else" that stopped the list belongs to
    // nothing. An empty end means the pieces ran out, which is the normal finish here.
    if (!end.empty()) return errors::New(fail(endPos_, "unexpected {{" + end + "}}"));
    return list;
  }

  // The size of all text pieces: what the output holds besides the actions'.
  size_t TextSize() const { return textSize_; }

 private:
  // The line is worked out only here, by counting newlines up to pos, so pos must be an offset
  // into the whole text and not into a piece.
  std::string fail(size_t pos, const std::string& why) const {
    return fmt::format("template: {}:{}: {}", name_, internal::LineAt(text_, pos), why);
  }

  // Cuts the text into text pieces and actions, applying trim markers and
  // dropping comments.
  std::string split() {
    size_t pos = 0;
    bool trimNext = false;
    // pos may equal the size when the text ends with an action. The substr below is then valid and
    // empty, addText drops it, and the loop ends.
    while (pos <= text_.size()) {
      size_t open = text_.find("{{", pos);
      std::string_view chunk = text_.substr(pos, open == std::string_view::npos ? std::string_view::npos : open - pos);
      // Trimming spans two rounds: the left side of a chunk depends on the action before it, the
      // right side on the action after it. "a  {{- .Name -}}  \n b" becomes the pieces "a", ".Name
      // " and "b".
      std::string_view piece = trimNext ? trimLeftSpace(chunk) : chunk;
      trimNext = false;
      if (open == std::string_view::npos) {
        addText(piece, pos);
        break;
      }
      size_t p = open + 2;
      // The dash is a trim marker only with a blank behind it. Without that rule "{{-3}}" would
      // lose its sign.
      bool trimLeft = p + 1 < text_.size() && text_[p] == '-' && isSpace(text_[p + 1]);
      if (trimLeft) {
        piece = trimRightSpace(piece);
        p += 2;
      }
      addText(piece, pos);
      // Comments: "/*" right after the delimiter, "*/" right before it.
      size_t q = p;
      while (q < text_.size() && isSpace(text_[q]) && trimLeft) ++q;
      if (text_.substr(q, 2) == "/*") {
        size_t close = text_.find("*/", q + 2);
        if (close == std::string_view::npos) return fail(open, "unclosed comment");
        size_t after = close + 2;
        bool trimRight = false;
        if (text_.substr(after, 3) == " -}" || text_.substr(after, 3) == "\t-}" || text_.substr(after, 3) == "\n-}") {
          // In " -}}" the blank and the dash take two characters. Moving after by two puts it on
          // the "}}" that the check below expects in both forms.
          if (text_.substr(after + 2, 2) == "}}") {
            trimRight = true;
            after += 2;
          }
        }
        if (text_.substr(after, 2) != "}}") return fail(open, "comment ends before closing delimiter");
        pos = after + 2;
        trimNext = trimRight;
        continue;
      }
      // The action ends at the first "}}" outside a quoted literal.
      size_t i = p;
      size_t close = std::string_view::npos;
      while (i < text_.size()) {
        char c = text_[i];
        if (c == '"') {
          ++i;
          while (i < text_.size() && text_[i] != '"' && text_[i] != '\n') i += text_[i] == '\\' ? 2 : 1;
          if (i >= text_.size() || text_[i] != '"') return fail(open, "unterminated quoted string");
          ++i;
          continue;
        }
        if (c == '`') {
          size_t end = text_.find('`', i + 1);
          if (end == std::string_view::npos) return fail(open, "unterminated raw quoted string");
          i = end + 1;
          continue;
        }
        if (c == '}' && i + 1 < text_.size() && text_[i + 1] == '}') {
          close = i;
          break;
        }
        ++i;
      }
      if (close == std::string_view::npos) return fail(open, "unclosed action");
      std::string_view inside = text_.substr(p, close - p);
      // The dash needs a blank before it to be a marker. Only the dash is cut off; the blank stays
      // and the lexer skips it.
      bool trimRight = inside.size() >= 2 && inside.back() == '-' && isSpace(inside[inside.size() - 2]);
      if (trimRight) inside.remove_suffix(1);
      pieces_.push_back({true, inside, open});
      pos = close + 2;
      trimNext = trimRight;
    }
    return {};
  }

  // Dropping empty pieces keeps empty text nodes out of the tree. The size is added after
  // trimming, so textSize_ counts what the text nodes really hold.
  void addText(std::string_view piece, size_t pos) {
    if (piece.empty()) return;
    pieces_.push_back({false, piece, pos});
    textSize_ += piece.size();
  }

  // Parses pieces into list until an "end" or "else" action, whose text
  // (with its rest, such as "else if x") is returned in end.
  std::string parseList(ListNode& list, std::string& end) {
    while (next_ < pieces_.size()) {
      // The reference stays valid through the nested parseControl call, because split has finished
      // filling pieces_ before the first list is parsed.
      const Piece& piece = pieces_[next_++];
      if (!piece.isAction) {
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::kText;
        node->text = piece.text;
        node->pos = piece.pos;
        list.nodes.push_back(node);
        continue;
      }
      std::vector<Token> tokens;
      std::string err = ActionLexer(piece.text).Lex(tokens);
      // Errors inside an action carry the position of its opening delimiter, so an action spread
      // over several lines is reported at its first.
      if (!err.empty()) return fail(piece.pos, err);
      if (tokens.empty()) return fail(piece.pos, "missing value for command");
      const Token& first = tokens.front();
      // Keywords are matched before any function lookup, so a registered function named "end" or
      // "if" cannot be called as the first word of an action.
      if (first.type == Tok::kIdent && (first.text == "end" || first.text == "else")) {
        if (first.text == "end" && tokens.size() > 1) return fail(piece.pos, "unexpected token in end");
        end = std::string(first.text);
        // The rest of an "else" is handed over through members. The next "end" or "else"
        // overwrites both, so the caller has to take them before it parses another list.
        endTokens_.assign(tokens.begin() + 1, tokens.end());
        endPos_ = piece.pos;
        return {};
      }
      if (first.type == Tok::kIdent && (first.text == "if" || first.text == "range" || first.text == "with")) {
        std::shared_ptr<Node> node;
        err = parseControl(first.text, std::span<const Token>(tokens).subspan(1), piece.pos, node);
        if (!err.empty()) return err;
        list.nodes.push_back(node);
        continue;
      }
      if (first.type == Tok::kIdent &&
          (first.text == "define" || first.text == "template" || first.text == "block" || first.text == "break" ||
           first.text == "continue")) {
        return fail(piece.pos, "unsupported action \"" + std::string(first.text) + "\"");
      }
      auto node = std::make_shared<Node>();
      node->kind = Node::Kind::kAction;
      node->pos = piece.pos;
      node->pipeline = std::make_shared<Pipeline>();
      err = parsePipeline(tokens, piece.pos, *node->pipeline, true);
      if (!err.empty()) return err;
      list.nodes.push_back(node);
    }
    end.clear();
    return {};
  }

  // Parses the head, the body and any else branch, up to and including the closing "end". It is
  // entered with next_ just past the opening action and sets out only on success.
  std::string parseControl(std::string_view keyword, std::span<const Token> tokens, size_t pos,
                           std::shared_ptr<Node>& out) {
    auto node = std::make_shared<Node>();
    node->kind = keyword == "if" ? Node::Kind::kIf : keyword == "range" ? Node::Kind::kRange : Node::Kind::kWith;
    node->pos = pos;
    node->pipeline = std::make_shared<Pipeline>();
    std::string err = parsePipeline(tokens, pos, *node->pipeline, true);
    if (!err.empty()) return err;
    // "$i, $c := ..." is accepted for a range head, while "if" and "with" take at most one
    // variable.
    if (keyword != "range" && node->pipeline->decls.size() > 1) {
      return fail(pos, "too many declarations in " + std::string(keyword));
    }
    node->list = std::make_shared<ListNode>();
    std::string end;
    err = parseList(*node->list, end);
    if (!err.empty()) return err;
    // An empty end means the pieces ran out before this control was closed. The error points at
    // the control's opening action, as nothing marks the place where "end" is absent.
    if (end.empty()) return fail(pos, "unexpected EOF");
    if (end == "else") {
      // Moved out before the recursion, since the nested lists refill endTokens_ while the tokens
      // are still being read here.
      std::vector<Token> rest = std::move(endTokens_);
      size_t elsePos = endPos_;
      node->elseList = std::make_shared<ListNode>();
      if (!rest.empty()) {
        // "else if ..." / "else with ...": a nested control that shares our end.
        if (rest.front().type != Tok::kIdent || (rest.front().text != "if" && rest.front().text != "with") ||
            keyword == "range") {
          return fail(elsePos, "unexpected token in else");
        }
        std::shared_ptr<Node> nested;
        // The nested control reads on to the single "end" and consumes it, so no further list is
        // parsed here. "{{if a}}1{{else if b}}2{{else}}3{{end}}" becomes an if whose elseList
        // holds one if with its own elseList.
        err = parseControl(rest.front().text, std::span<const Token>(rest).subspan(1), elsePos, nested);
        if (!err.empty()) return err;
        node->elseList->nodes.push_back(nested);
      } else {
        err = parseList(*node->elseList, end);
        if (!err.empty()) return err;
        if (end != "end") return fail(endPos_, end.empty() ? "unexpected EOF" : "expected end; found {{else}}");
      }
    }
    out = node;
    return {};
  }

  // A pipeline: optional declarations, then commands joined by "|".
  std::string parsePipeline(std::span<const Token> tokens, size_t pos, Pipeline& pipe, bool allowDecls) {
    pipe.pos = pos;
    size_t i = 0;
    if (allowDecls && !tokens.empty() && tokens[0].type == Tok::kVariable) {
      // "$x :=", "$x =", "$i, $x :=".
      if (tokens.size() > 1 && (tokens[1].type == Tok::kDeclare || tokens[1].type == Tok::kAssign)) {
        pipe.decls.emplace_back(tokens[0].text);
        pipe.isAssign = tokens[1].type == Tok::kAssign;
        i = 2;
      } else if (tokens.size() > 3 && tokens[1].type == Tok::kComma && tokens[2].type == Tok::kVariable &&
                 tokens[3].type == Tok::kDeclare) {
        pipe.decls = {std::string(tokens[0].text), std::string(tokens[2].text)};
        i = 4;
      }
    }
    std::string err;
    size_t end = tokens.size();
    err = parseCommands(tokens, i, end, pos, pipe);
    if (!err.empty()) return err;
    if (pipe.commands.empty()) return fail(pos, "missing value for command");
    return {};
  }

  // Reads tokens from i up to end, leaving i behind the last one used. Parenthesised pipelines
  // enter here directly and so take no declarations: a ":=" inside them fails as an operand.
  std::string parseCommands(std::span<const Token> tokens, size_t& i, size_t end, size_t pos, Pipeline& pipe) {
    while (i < end) {
      Command cmd;
      while (i < end && tokens[i].type != Tok::kPipe && tokens[i].type != Tok::kRParen) {
        Operand op;
        std::string err = parseOperand(tokens, i, end, pos, op);
        if (!err.empty()) return err;
        cmd.operands.push_back(std::move(op));
      }
      if (cmd.operands.empty()) return fail(pos, "missing value for command");
      pipe.commands.push_back(std::move(cmd));
      // parseOperand consumes a matched pair whole and passes end as the closing paren's index, so
      // a right paren seen here has no partner.
      if (i < end && tokens[i].type == Tok::kRParen) return fail(pos, "unexpected right paren");
      if (i < end && tokens[i].type == Tok::kPipe) {
        ++i;
        // Without this check a trailing "|" would end the loop quietly and be accepted.
        if (i >= end) return fail(pos, "missing value for command");
      }
    }
    return {};
  }

  std::string parseOperand(std::span<const Token> tokens, size_t& i, size_t end, size_t pos, Operand& op) {
    const Token& t = tokens[i];
    switch (t.type) {
      case Tok::kDot:
        op.kind = Operand::Kind::kDot;
        op.text.assign(1, '.');
        ++i;
        break;
      // i is not advanced: the loop at the end takes this first field like the ones after it,
      // whether or not a blank precedes it.
      case Tok::kField:
        op.kind = Operand::Kind::kField;
        op.text.clear();
        break;
      case Tok::kVariable:
        op.kind = Operand::Kind::kVariable;
        op.name = t.text;
        op.text = t.text;
        ++i;
        break;
      case Tok::kIdent:
        // Names are checked while parsing, so an unknown function fails even in a branch that
        // would not run.
        if (internal::BuiltinNames().count(t.text) == 0 && funcs_.find(t.text) == funcs_.end()) {
          return fail(pos, "function \"" + std::string(t.text) + "\" not defined");
        }
        op.kind = Operand::Kind::kFunction;
        op.name = t.text;
        op.text = t.text;
        ++i;
        // Functions and literals return before the field loop, so a field token behind one starts
        // an operand of its own.
        return {};
      case Tok::kString:
      case Tok::kNumber:
      case Tok::kBool:
      case Tok::kNil:
        op.kind = Operand::Kind::kLiteral;
        op.literal = t.value;
        op.text = t.text;
        ++i;
        return {};
      case Tok::kLParen: {
        ++i;
        // The matching right paren.
        int depth = 1;
        // Finds the partner by depth: in "(a (b) c)" the count goes 1, 2, 1, 0. Parens inside
        // string literals are part of a kString token and do not count.
        size_t j = i;
        for (; j < end; ++j) {
          if (tokens[j].type == Tok::kLParen) ++depth;
          if (tokens[j].type == Tok::kRParen && --depth == 0) break;
        }
        if (j >= end) return fail(pos, "unclosed left paren");
        op.kind = Operand::Kind::kPipeline;
        op.pipeline = std::make_shared<Pipeline>();
        op.pipeline->pos = pos;
        size_t k = i;
        std::string err = parseCommands(tokens, k, j, pos, *op.pipeline);
        if (!err.empty()) return err;
        if (op.pipeline->commands.empty()) return fail(pos, "missing value for parenthesized pipeline");
        op.text = std::string("(") + "...)";
        i = j + 1;
        break;
      }
      default:
        return fail(pos, "unexpected \"" + std::string(t.text) + "\" in operand");
    }
    // A field chain directly after the term (no blank in between).
    while (i < end && tokens[i].type == Tok::kField && (op.kind == Operand::Kind::kField || !tokens[i].spaceBefore)) {
      // Once one field is taken, a blank ends the chain. "pair .A .B" thus gives two arguments,
      // while ".A.B" is one operand with two fields.
      if (op.kind == Operand::Kind::kField && !op.fields.empty() && tokens[i].spaceBefore) break;
      op.fields.emplace_back(tokens[i].text.substr(1));
      op.text += tokens[i].text;
      ++i;
    }
    // A dot token with a field right behind it, as in "..Name", is the same lookup as ".Name" and
    // gets the same kind.
    if (op.kind == Operand::Kind::kDot && !op.fields.empty()) op.kind = Operand::Kind::kField;
    return {};
  }

  std::string name_;
  std::string_view text_;
  const FuncMap& funcs_;
  std::vector<Piece> pieces_;
  size_t textSize_ = 0;
  // Index of the next unread piece, shared by all nested lists, so an outer list resumes where the
  // inner one stopped.
  size_t next_ = 0;
  std::vector<Token> endTokens_;
  size_t endPos_ = 0;
};

// The rewrite of ShowAsWritten, off its common path.
[[gnu::cold]] void printBraces(std::string& source, size_t from) {
  // A copy is needed because source is cut back to from and then rebuilt from this text.
  const std::string text = source.substr(from);
  source.resize(from);
  size_t pos = 0;
  for (size_t open; (open = text.find("{{", pos)) != std::string::npos; pos = open + 2) {
    source.append(text, pos, open - pos);
    source += R"({{"{{"}})";
  }
  std::string_view rest = std::string_view(text).substr(pos);
  // A single brace left at the end would join the "{{" of a following action, and split would find
  // the delimiter one character early. For "{{{" the loop turns the first two braces into one
  // action and this turns the third into another.
  const bool brace = !rest.empty() && rest.back() == '{';
  if (brace) rest.remove_suffix(1);
  source += rest;
  if (brace) source += R"({{"{"}})";
}
}  // namespace

void ShowAsWritten(std::string& source, size_t from) {
  // The size test makes sure that the last "{" belongs to the text after from. When from is the
  // size, there is nothing to rewrite.
  if (source.find("{{", from) != std::string::npos || (source.size() > from && source.back() == '{')) {
    printBraces(source, from);
  }
}

// Lines count from 1, and a newline at pos itself is not counted. In "x\n{{nosuch .}}" the action
// is at offset 2 with one newline before it, so the result is 2.
int internal::LineAt(std::string_view source, size_t pos) {
  source = source.substr(0, pos);
  int line = 1;
  for (size_t i = source.find('\n'); i != std::string_view::npos; i = source.find('\n', i + 1)) ++line;
  return line;
}

Result<Template> Template::Parse(std::string name, std::string_view text, FuncMap funcs) {
  // The string is copied because the text nodes keep views, and the caller's buffer may be gone
  // before the template is.
  return Parse(std::move(name), std::make_shared<const std::string>(text), std::move(funcs));
}

Result<Template> Template::Parse(std::string name, std::shared_ptr<const std::string> text, FuncMap funcs) {
  // The parser views *text and refers to funcs, so text must not be null and both are moved away
  // only after Parse has returned.
  Parser parser(name, *text, funcs);
  auto root = parser.Parse();
  if (!root.ok()) return root.error();
  Template t;
  t.name_ = std::move(name);
  // Moving the pointer leaves the string where it is, so the views held by the tree stay valid.
  t.source_ = std::move(text);
  t.root_ = std::move(*root);
  t.funcs_ = std::make_shared<const FuncMap>(std::move(funcs));
  t.textSize_ = parser.TextSize();
  return t;
}

}  // namespace tarvix::tmpl
