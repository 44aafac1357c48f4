#include "base/html/tokenizer.h"

namespace tarvix::html {

namespace {

constexpr size_t kNone = std::string_view::npos;

// The input is not preprocessed, so a carriage return is white space too.
bool isSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '\r'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool endsName(char c) { return isSpace(c) || c == '/' || c == '>'; }

// How the text after a start tag is read.
enum class RawMode { kNone, kRCData, kRawText, kScriptData, kPlaintext };

RawMode rawModeOf(const std::string& tag) {
  if (tag == "title" || tag == "textarea") return RawMode::kRCData;
  if (tag == "style" || tag == "xmp" || tag == "iframe" || tag == "noembed" || tag == "noframes") {
    return RawMode::kRawText;
  }
  if (tag == "script") return RawMode::kScriptData;
  if (tag == "plaintext") return RawMode::kPlaintext;
  return RawMode::kNone;
}

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s), n_(s.size()) {}

  std::vector<Token> Run() {
    size_t i = 0;
    size_t textBegin = 0;
    while (i < n_) {
      if (s_[i] != '<') {
        ++i;
        continue;
      }
      Token tok{TokenKind::kText, "", {}};
      size_t end = markup(i, tok);
      if (end == kNone) {  // a plain '<'
        ++i;
        continue;
      }
      if (end == n_ + 1) break;  // a tag cut off by the end: text to the end
      flushText(textBegin, i);
      tok.raw = s_.substr(i, end - i);
      out_.push_back(tok);
      i = textBegin = end;
      if (tok.kind == TokenKind::kStartTag || tok.kind == TokenKind::kSelfClosingTag) {
        // The tag's end tag, if any, is read as markup on the next turn.
        i = rawTextEnd(i, rawModeOf(tok.name), tok.name);
      }
    }
    flushText(textBegin, n_);
    return std::move(out_);
  }

 private:
  void flushText(size_t begin, size_t end) {
    if (begin < end) out_.push_back(Token{TokenKind::kText, "", s_.substr(begin, end - begin)});
  }

  // The end of the markup that starts with the '<' at i, with its kind and
  // name set in tok; kNone when the '<' is text, n_ + 1 when the end of the
  // input cuts off a tag.
  size_t markup(size_t i, Token& tok) {
    if (i + 1 >= n_) return kNone;
    char c = s_[i + 1];
    if (isAlpha(c)) return tag(i + 1, false, tok);
    if (c == '!') {
      if (s_.compare(i + 2, 2, "--") == 0) {
        tok.kind = TokenKind::kComment;
        return comment(i + 4);
      }
      if (equalFold(i + 2, "doctype")) {
        tok.kind = TokenKind::kDoctype;
        return doctype(i + 9, tok);
      }
      tok.kind = TokenKind::kComment;
      return bogusComment(i + 2);
    }
    if (c == '?') {
      tok.kind = TokenKind::kComment;
      return bogusComment(i + 1);
    }
    if (c == '/') {
      // "</" at the end and "</>" are dropped by the standard; they stay
      // here as text.
      if (i + 2 >= n_ || s_[i + 2] == '>') return kNone;
      if (isAlpha(s_[i + 2])) return tag(i + 2, true, tok);
      tok.kind = TokenKind::kComment;
      return bogusComment(i + 2);
    }
    return kNone;
  }

  bool equalFold(size_t at, std::string_view lowerWord) const {
    if (at + lowerWord.size() > n_) return false;
    for (size_t k = 0; k < lowerWord.size(); ++k) {
      if (lower(s_[at + k]) != lowerWord[k]) return false;
    }
    return true;
  }

  size_t bogusComment(size_t from) const {
    size_t gt = s_.find('>', from);
    return gt == kNone ? n_ : gt + 1;
  }

  // From just after "<!--" to just after the comment's end; a comment open
  // at the end of the input ends there.
  size_t comment(size_t from) const {
    enum { kStart, kStartDash, kBody, kEndDash, kEnd, kEndBang } st = kStart;
    for (size_t q = from; q < n_; ++q) {
      char c = s_[q];
      switch (st) {
        case kStart:
        case kStartDash:
          if (c == '>') return q + 1;
          st = c != '-' ? kBody : st == kStart ? kStartDash : kEnd;
          break;
        case kBody:
          if (c == '-') st = kEndDash;
          break;
        case kEndDash:
          st = c == '-' ? kEnd : kBody;
          break;
        case kEnd:
          if (c == '>') return q + 1;
          if (c == '!') st = kEndBang;
          else if (c != '-') st = kBody;
          break;
        case kEndBang:
          if (c == '>') return q + 1;
          st = c == '-' ? kEndDash : kBody;
          break;
      }
    }
    return n_;
  }

  // A doctype ends at its first '>', in quoted identifiers too.
  size_t doctype(size_t from, Token& tok) const {
    size_t q = from;
    while (q < n_ && isSpace(s_[q])) ++q;
    while (q < n_ && !isSpace(s_[q]) && s_[q] != '>') tok.name += lower(s_[q++]);
    size_t gt = s_.find('>', q);
    return gt == kNone ? n_ : gt + 1;
  }

  // The tag whose name starts at p, through its attributes (quoted values
  // may hold '>').
  size_t tag(size_t p, bool isEnd, Token& tok) const {
    size_t q = p;
    while (q < n_ && !endsName(s_[q])) tok.name += lower(s_[q++]);
    tok.kind = isEnd ? TokenKind::kEndTag : TokenKind::kStartTag;
    enum { kBeforeName, kName, kAfterName, kBeforeValue, kDoubleQuoted, kSingleQuoted, kUnquoted, kAfterQuoted,
           kSelfClosing } st = kBeforeName;
    for (; q < n_; ++q) {
      char c = s_[q];
      switch (st) {
        case kBeforeName:
          if (isSpace(c)) break;
          if (c == '/') st = kSelfClosing;
          else if (c == '>') return q + 1;
          else st = kName;
          break;
        case kName:
          if (isSpace(c)) st = kAfterName;
          else if (c == '/') st = kSelfClosing;
          else if (c == '>') return q + 1;
          else if (c == '=') st = kBeforeValue;
          break;
        case kAfterName:
          if (isSpace(c)) break;
          if (c == '/') st = kSelfClosing;
          else if (c == '=') st = kBeforeValue;
          else if (c == '>') return q + 1;
          else st = kName;
          break;
        case kBeforeValue:
          if (isSpace(c)) break;
          if (c == '"') st = kDoubleQuoted;
          else if (c == '\'') st = kSingleQuoted;
          else if (c == '>') return q + 1;
          else st = kUnquoted;
          break;
        case kDoubleQuoted:
          if (c == '"') st = kAfterQuoted;
          break;
        case kSingleQuoted:
          if (c == '\'') st = kAfterQuoted;
          break;
        case kUnquoted:
          if (isSpace(c)) st = kBeforeName;
          else if (c == '>') return q + 1;
          break;
        case kAfterQuoted:
          if (isSpace(c)) st = kBeforeName;
          else if (c == '/') st = kSelfClosing;
          else if (c == '>') return q + 1;
          else st = kName;  // a missing blank: the next attribute starts here
          break;
        case kSelfClosing:
          if (c == '>') {
            if (!isEnd) tok.kind = TokenKind::kSelfClosingTag;
            return q + 1;
          }
          // The slash was stray: this character starts an attribute name,
          // or is white space or another slash before one.
          if (isSpace(c)) st = kBeforeName;
          else if (c != '/') st = kName;
          break;
      }
    }
    return n_ + 1;
  }

  // "</" + name followed by white space, '/' or '>' at q.
  bool appropriateEndTag(size_t q, const std::string& name) const {
    size_t e = q + 2 + name.size();
    return s_[q] == '<' && q + 1 < n_ && s_[q + 1] == '/' && e < n_ && equalFold(q + 2, name) && endsName(s_[e]);
  }

  // The end of the text that follows a start tag at from: where its end tag
  // starts, or the end of the input.
  size_t rawTextEnd(size_t from, RawMode mode, const std::string& name) const {
    switch (mode) {
      case RawMode::kNone:
        return from;
      case RawMode::kPlaintext:
        return n_;
      case RawMode::kRCData:
      case RawMode::kRawText:
        for (size_t q = s_.find('<', from); q != kNone; q = s_.find('<', q + 1)) {
          if (appropriateEndTag(q, name)) return q;
        }
        return n_;
      case RawMode::kScriptData:
        return scriptDataEnd(from, name);
    }
    return n_;
  }

  // Letters from p, lower-cased, and where they stop.
  std::string letters(size_t p, size_t& end) const {
    std::string word;
    for (end = p; end < n_ && isAlpha(s_[end]); ++end) word += lower(s_[end]);
    return word;
  }

  // Script text: "<!--" starts an escaped part in which "<script" starts a
  // double-escaped part (ended by "</script"); an escaped part ends at
  // "-->". Only outside a double-escaped part does "</script" end the text.
  size_t scriptDataEnd(size_t from, const std::string& name) const {
    enum { kData, kEscaped, kEscapedDash, kEscapedDashDash, kDouble, kDoubleDash, kDoubleDashDash } st = kData;
    size_t q = from;
    while (q < n_) {
      char c = s_[q];
      switch (st) {
        case kData:
          if (c == '<') {
            if (appropriateEndTag(q, name)) return q;
            if (s_.compare(q, 4, "<!--") == 0) {
              st = kEscapedDashDash;
              q += 4;
              continue;
            }
          }
          ++q;
          break;
        case kEscaped:
        case kEscapedDash:
        case kEscapedDashDash:
          if (c == '-') {
            st = st == kEscaped ? kEscapedDash : kEscapedDashDash;
            ++q;
          } else if (c == '>' && st == kEscapedDashDash) {
            st = kData;
            ++q;
          } else if (c == '<') {
            if (appropriateEndTag(q, name)) return q;
            st = kEscaped;
            size_t e = 0;
            std::string word = letters(q + 1, e);
            if (word.empty()) {
              ++q;
            } else if (e < n_ && endsName(s_[e])) {
              if (word == "script") st = kDouble;
              q = e + 1;
            } else {
              q = e;
            }
          } else {
            st = kEscaped;
            ++q;
          }
          break;
        case kDouble:
        case kDoubleDash:
        case kDoubleDashDash:
          if (c == '-') {
            st = st == kDouble ? kDoubleDash : kDoubleDashDash;
            ++q;
          } else if (c == '>' && st == kDoubleDashDash) {
            st = kData;
            ++q;
          } else if (c == '<') {
            st = kDouble;
            ++q;
            if (q < n_ && s_[q] == '/') {
              size_t e = 0;
              std::string word = letters(q + 1, e);
              if (e < n_ && endsName(s_[e])) {
                if (word == "script") st = kEscaped;
                q = e + 1;
              } else {
                q = e;
              }
            }
          } else {
            st = kDouble;
            ++q;
          }
          break;
      }
    }
    return n_;
  }

  std::string_view s_;
  size_t n_;
  std::vector<Token> out_;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view input) { return Scanner(input).Run(); }

}  // namespace tarvix::html
