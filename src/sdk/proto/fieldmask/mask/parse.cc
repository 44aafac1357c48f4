/*
 * Turns the text form of a mask into a tree in three passes: tokenize splits the text,
 * groupsBeforeDot looks ahead for groups that a dot follows, and Parser walks the tokens once,
 * creating nodes as it goes. Parser keeps a stack of Levels, one for the top and one per open
 * group, and each holds the set of nodes that the next key extends. A group thus fans out into
 * several nodes without its text being read again. Expansion and depth are both limited, and
 * failures in the text mostly carry a byte position through UnmarshalError.
 */
#include "sdk/proto/fieldmask/mask/parse.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "sdk/proto/fieldmask/mask/json_string.h"
#include "base/text/quote.h"

namespace tarvix::mask {
namespace {

enum class TokenType { Comma = 1, Dot = 2, LBrace = 3, RBrace = 4, WildCard = 5, PlainKey = 6, QuotedKey = 7, EOL = 8 };

struct Token {
  TokenType Type;
  std::string Value;
  size_t Pos;
};

// These names appear in error messages, as in TokenDot("." pos 0), so renaming one changes text
// that the tests compare.
std::string typeName(TokenType t) {
  switch (t) {
    case TokenType::Comma: return "Comma";
    case TokenType::Dot: return "Dot";
    case TokenType::LBrace: return "LBrace";
    case TokenType::RBrace: return "RBrace";
    case TokenType::WildCard: return "WildCard";
    case TokenType::PlainKey: return "PlainKey";
    case TokenType::QuotedKey: return "QuotedKey";
    case TokenType::EOL: return "EOL";
  }
  return fmt::format("Undefined({})", static_cast<int>(t));
}

std::string tokenText(const Token& t) {
  if (t.Type == TokenType::QuotedKey) return fmt::format("Token{}({} pos {})", typeName(t.Type), t.Value, t.Pos);
  return fmt::format("Token{}({} pos {})", typeName(t.Type), tarvix::text::Quote(t.Value), t.Pos);
}

bool isBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// ASCII only and independent of the locale; any other character in a key has to be quoted.
bool isPlainChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Copies the input, because the error can outlive the text behind the view.
Error unmarshalError(std::string_view input, size_t pos, std::string summary, Error cause = nullptr) {
  return Error(std::make_shared<UnmarshalError>(std::string(input), pos, std::move(summary), std::move(cause)));
}

// Splits the text into tokens; the end of the text is not stored. Quoted
// keys come back decoded, as plain keys at the position of their quote.
Result<std::vector<Token>> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (true) {
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size()) return tokens;
    char c = text[i];
    switch (c) {
      // The continue belongs to the while loop, not the switch. Braced initialisers run left to
      // right, and i++ stores the old offset as the token's position.
      case ',': tokens.push_back({TokenType::Comma, ",", i++}); continue;
      case '.': tokens.push_back({TokenType::Dot, ".", i++}); continue;
      case '(': tokens.push_back({TokenType::LBrace, "(", i++}); continue;
      case ')': tokens.push_back({TokenType::RBrace, ")", i++}); continue;
      case '*': tokens.push_back({TokenType::WildCard, "*", i++}); continue;
      default: break;
    }
    if (c == '"') {
      size_t start = i;
      size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      // A backslash skips the byte after it, so an escaped quote does not end the key. In a."b\"
      // the scan goes from the backslash at 4 to 6, the end of the text, and the key is
      // unterminated. With a backslash as the last byte j lands one past the end, hence >=.
      if (j >= text.size()) {
        return errors::Wrap(unmarshalError(text, start, "unterminated quoted string"), "failed to tokenize");
      }
      std::string_view quoted = text.substr(start, j + 1 - start);
      auto decoded = DecodeJSONString(quoted);
      if (!decoded) {
        return unmarshalError(text, start, "failed to unquote token",
                              errors::Wrap(decoded.error(), "failed to parse quoted string"));
      }
      // The parser goes by token type, so a quoted "*" is an ordinary key and not a wildcard.
      tokens.push_back({TokenType::PlainKey, std::move(*decoded), start});
      i = j + 1;
      continue;
    }
    if (isPlainChar(c)) {
      size_t start = i;
      while (i < text.size() && isPlainChar(text[i])) ++i;
      tokens.push_back({TokenType::PlainKey, std::string(text.substr(start, i - start)), start});
      continue;
    }
    return errors::Wrap(unmarshalError(text, i, "unexpected symbol"), "failed to tokenize");
  }
}

// Marks the "(" of every group that a dot follows: the ends of such a
// group's elements are where the chain continues.
std::vector<bool> groupsBeforeDot(const std::vector<Token>& tokens) {
  std::vector<bool> marked(tokens.size(), false);
  std::vector<size_t> open;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].Type == TokenType::LBrace) {
      open.push_back(i);
    } else if (tokens[i].Type == TokenType::RBrace) {
      if (open.empty()) break;  // the parser reports it
      // The stack top is the "(" that this ")" closes. A group that is never closed stays
      // unmarked.
      if (i + 1 < tokens.size() && tokens[i + 1].Type == TokenType::Dot) marked[open.back()] = true;
      open.pop_back();
    }
  }
  return marked;
}

// One group being read: where its elements start, the masks the next key
// steps from, and (when a dot follows the group) where its elements ended.
struct Level {
  std::vector<Mask*> Starts;
  std::vector<Mask*> Active;
  std::vector<Mask*> Ends;
  // The same nodes as Ends, kept for a quick duplicate check while Ends keeps their order.
  std::unordered_set<Mask*> ended;
  // Depths count steps from the root. Where nodes of different depth share a list, the depth is
  // that of the deepest.
  int startsDepth = 0;
  int activeDepth = 0;
  int endsDepth = 0;
  bool collectEnds = false;
  size_t Pos = 0;
};

// Field expects a key, wildcard or "("; Separator expects a dot, comma or ")". Opened is the
// moment after "(", when ")" is also allowed, so that "()" reads.
enum class State { Field, Separator, Opened };

// Good for one Run: state, levels and the running total are not reset. The raw Mask pointers in
// the levels stay valid because the tree under root owns the nodes and parsing never removes one.
class Parser {
 public:
  Parser(std::string_view text, size_t limit) : text_(text), limit_(limit) {}

  Result<MaskPtr> Run(const std::vector<Token>& tokens) {
    std::vector<bool> marked = groupsBeforeDot(tokens);
    MaskPtr root = New();
    Level top;
    top.Starts = top.Active = {root.get()};
    levels_.push_back(std::move(top));
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (Error err = handle(tokens[i], marked[i])) return err;
    }
    // Checked before the state, so "a.(b.(" reports the innermost open brace and not just an
    // unexpected end.
    if (levels_.size() > 1) return unmarshalError(text_, levels_.back().Pos, "unclosed left brace");
    if (state_ != State::Separator) return errors::New("unexpected end of mask");
    return root;
  }

 private:
  Error handle(const Token& tok, bool marked) {
    if (state_ == State::Opened) state_ = tok.Type == TokenType::RBrace ? State::Separator : State::Field;
    Level& level = levels_.back();
    if (tok.Type != TokenType::Dot && tok.Type != TokenType::LBrace) {
      // Charged before the token is carried out, so an expansion over the limit stops before its
      // nodes are made. In a.(b,c).d the tokens a, b, comma, c and ")" cost 1 each and d costs 2,
      // as it steps from both b and c: 7 in total.
      total_ += level.Active.size();
      if (total_ > limit_) return unmarshalError(text_, tok.Pos, "cannot expand mask", ErrMaskTooComplex());
    }
    if (state_ == State::Field) {
      switch (tok.Type) {
        case TokenType::PlainKey:
        case TokenType::WildCard: return step(tok);
        case TokenType::LBrace: return push(tok, marked);
        default:
          return unmarshalError(text_, tok.Pos,
                                fmt::format("unexpected token {}, expecting field or submask", tokenText(tok)));
      }
    }
    switch (tok.Type) {
      case TokenType::Dot: state_ = State::Field; return nullptr;
      case TokenType::Comma:
        if (level.collectEnds) finish(level);
        // The next element starts again where the group started, which is the root at the top
        // level.
        level.Active = level.Starts;
        level.activeDepth = level.startsDepth;
        state_ = State::Field;
        return nullptr;
      case TokenType::RBrace: return pop(tok);
      default:
        return unmarshalError(text_, tok.Pos,
                              fmt::format("unexpected token {}, expecting separator or closing brace", tokenText(tok)));
    }
  }

  // Every active mask steps into the key (or its wildcard), creating it.
  Error step(const Token& tok) {
    Level& level = levels_.back();
    if (!level.Active.empty()) {
      // With a limit of 1000, the 999th key in a row is accepted and the 1000th fails.
      if (level.activeDepth + 1 >= kMaxDepth) {
        return unmarshalError(text_, tok.Pos, "cannot expand mask", ErrRecursionTooDeep());
      }
      ++level.activeDepth;
    }
    for (Mask*& m : level.Active) {
      // An existing node is reused, which is how a.b,a.c ends up with a single "a" holding both
      // keys.
      MaskPtr& slot = tok.Type == TokenType::WildCard ? m->Any : m->FieldParts[tok.Value];
      if (!slot) slot = New();
      m = slot.get();
    }
    state_ = State::Separator;
    return nullptr;
  }

  Error push(const Token& tok, bool marked) {
    const Level& outer = levels_.back();
    Level inner;
    inner.Starts = outer.Active;
    inner.Active = outer.Active;
    inner.startsDepth = inner.activeDepth = inner.endsDepth = outer.activeDepth;
    // A group inside a collecting group must collect too, because its ends are also ends of the
    // outer one. In a.((b,c)).d no dot follows the inner group, yet without this d would have no
    // node to step from.
    inner.collectEnds = marked || outer.collectEnds;
    inner.Pos = tok.Pos;
    // The outer level must be read before this call: growing the vector can move the levels and
    // leave the reference dangling.
    levels_.push_back(std::move(inner));
    state_ = State::Opened;
    return nullptr;
  }

  Error pop(const Token& tok) {
    if (levels_.size() == 1) return unmarshalError(text_, tok.Pos, "unmatched right brace");
    Level& level = levels_.back();
    if (level.collectEnds) finish(level);
    Level& outer = levels_[levels_.size() - 2];
    // Without collection Ends is empty. That is harmless to the chain, since no dot follows and
    // the next comma resets Active.
    outer.Active = std::move(level.Ends);
    outer.activeDepth = level.endsDepth;
    levels_.pop_back();
    state_ = State::Separator;
    return nullptr;
  }

  static void finish(Level& level) {
    for (Mask* m : level.Active) {
      // In (a,a).b both elements end at the same node; adding it once keeps b from being charged
      // and stepped twice.
      if (level.ended.insert(m).second) level.Ends.push_back(m);
    }
    level.endsDepth = std::max(level.endsDepth, level.activeDepth);
  }

  std::string_view text_;
  size_t limit_;
  size_t total_ = 0;
  State state_ = State::Field;
  std::vector<Level> levels_;
};

Result<MaskPtr> parse(std::string_view text, size_t limit) {
  // Blank text has to be caught here: without tokens the parser would stay in its initial Field
  // state and report an unexpected end.
  if (std::all_of(text.begin(), text.end(), isBlank)) return New();
  auto tokens = tokenize(text);
  if (!tokens) return errors::Wrap(tokens.error(), "tokenizer failure");
  return Parser(text, limit).Run(*tokens);
}

}  // namespace

Error ErrMaskTooComplex() {
  static const Error err = errors::New("mask is too complex");
  return err;
}

std::string UnmarshalError::Message() const {
  // A window of the input around the position, with U+20DE (combining
  // enclosing square) marking the position.
  size_t pos = std::min(Position, Input.size());
  // Up to 12 bytes before the position are shown. The position is clamped to the input's length
  // first, so substr cannot throw.
  size_t start = pos < 12 ? 0 : pos - 12;
  std::string window = Input.substr(start);
  if (window.size() > 30) window = window.substr(0, 27) + "...";
  // Inserted after the cut, so the marker does not count towards the 30 bytes. Its offset is at
  // most 12, well inside the 27 that are kept.
  window.insert(pos - start, "\u20de");
  std::string out = fmt::format("{} at position {} near {}", Summary, Position, tarvix::text::Quote(window));
  if (Cause) out += ": " + Cause.Message();
  return out;
}

std::vector<Error> UnmarshalError::Unwrap() const {
  if (Cause) return {Cause};
  return {};
}

Result<MaskPtr> Parse(std::string_view text) { return parse(text, text.size() * 8); }

// Parses into a separate tree first, so a failure leaves this mask as it was.
Error Mask::UnmarshalText(std::string_view text) {
  auto parsed = Parse(text);
  if (!parsed) return parsed.error();
  Any = std::move((*parsed)->Any);
  FieldParts = std::move((*parsed)->FieldParts);
  return nullptr;
}

Error FieldPath::UnmarshalText(std::string_view text) {
  auto parsed = Parse(text);
  if (!parsed) return parsed.error();
  auto path = (*parsed)->ToFieldPath();
  if (!path) {
    // Text that reads as a mask but is not a single path empties the keys, while text that does
    // not read at all leaves them unchanged.
    keys_.clear();
    return path.error();
  }
  keys_ = path->Keys();
  return nullptr;
}

}  // namespace tarvix::mask
