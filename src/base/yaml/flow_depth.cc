#include "base/yaml/flow_depth.h"

#include <fmt/format.h>

namespace tarvix::yamldoc {
namespace {

constexpr std::string_view kFlowScanByteOrderMark = "\xEF\xBB\xBF";

bool IsSeparationBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsFlowIndicator(char c) { return c == ',' || c == '[' || c == ']' || c == '{' || c == '}'; }

// One pass over the text, line by line in block context and character by
// character inside flow collections. Its mistakes lean one way: where it
// cannot tell, it reads a bracket as text, so a document the reader takes is
// not refused (the reader's own guard stops far below the limit anyway).
class Scan {
 public:
  Scan(std::string_view text, int limit) : text_(text), limit_(limit) {
    // Columns begin after a byte order mark, as the reader counts them.
    if (text_.starts_with(kFlowScanByteOrderMark)) pos_ = lineStart_ = kFlowScanByteOrderMark.size();
  }

  Error Run() {
    while (pos_ < text_.size()) {
      TARVIX_RETURN_IF_ERROR(BlockLine());
      if (stopped_) return nullptr;
    }
    return nullptr;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char At(size_t i) const { return i < text_.size() ? text_[i] : '\n'; }
  bool BlankOrEnd(size_t i) const { return i >= text_.size() || IsSeparationBlank(text_[i]) || text_[i] == '\n'; }
  int Column() const { return static_cast<int>(pos_ - lineStart_); }

  void NewLine() {
    ++line_;
    lineStart_ = ++pos_;
  }

  void SkipToLineEnd() {
    while (!AtEnd() && text_[pos_] != '\n') ++pos_;
  }

  // One line in block context; pos_ at its start, and past its end after.
  Error BlockLine() {
    size_t indent = 0;
    while (At(pos_ + indent) == ' ') ++indent;
    const size_t content = pos_ + indent;
    const bool blank = content >= text_.size() || text_[content] == '\n' || IsSeparationBlank(text_[content]);
    if (blockScalar_) {
      // A block scalar holds the lines indented deeper than its owner, and
      // blank lines; a document marker ends the one at the top level.
      const bool marker = indent == 0 && DocumentMarker(content);
      if (!marker && (blank || static_cast<int>(indent) > blockIndent_)) return SkipLine();
      blockScalar_ = false;
    }
    if (plainScalar_) {
      // A plain scalar goes on over the lines indented deeper than its
      // owner: brackets and quotes there are its text. A comment ends it.
      const bool marker = indent == 0 && DocumentMarker(content);
      if (!marker && (blank || (static_cast<int>(indent) > plainIndent_ && At(content) != '#'))) return SkipLine();
      plainScalar_ = false;
    }
    pos_ = content;
    // The owner of a block scalar that starts this line: the node before it,
    // or none for the document's first node.
    int owner = sawNode_ ? static_cast<int>(indent) - 1 : -1;
    if (indent == 0 && At(pos_) == '%') return SkipLine();
    if (indent == 0 && DocumentMarker(pos_)) {
      const bool start = text_[pos_] == '-';
      pos_ += 3;
      sawNode_ = false;
      owner = -1;
      if (!start) return SkipLine();
    }
    bool nodeStart = true;
    int keyColumn = Column();
    bool afterBlank = true;
    // Whether the line ends inside a plain scalar.
    bool inPlain = false;
    while (!AtEnd() && text_[pos_] != '\n') {
      const char c = text_[pos_];
      if (IsSeparationBlank(c)) {
        afterBlank = true;
        ++pos_;
        continue;
      }
      if (c == '#' && afterBlank) {
        inPlain = false;
        break;
      }
      afterBlank = false;
      if ((c == '-' || c == '?' || c == ':') && BlankOrEnd(pos_ + 1) && (nodeStart || c == ':')) {
        // An entry, a complex key or a value: a node may begin after it.
        owner = c == ':' && !nodeStart ? keyColumn : Column();
        ++pos_;
        nodeStart = true;
        inPlain = false;
        continue;
      }
      if (!nodeStart) {
        ++pos_;
        continue;
      }
      sawNode_ = true;
      keyColumn = Column();
      switch (c) {
        case '[':
        case '{':
          TARVIX_RETURN_IF_ERROR(Flow());
          if (stopped_) return nullptr;
          nodeStart = false;
          continue;
        case '"':
        case '\'':
          if (!Quoted()) return nullptr;
          nodeStart = false;
          inPlain = false;
          continue;
        case '|':
        case '>':
          blockScalar_ = true;
          blockIndent_ = owner;
          return SkipLine();
        case '!':
        case '&':
          // A tag or an anchor: the node follows.
          while (!BlankOrEnd(pos_)) ++pos_;
          continue;
        default:
          // A plain scalar (or an alias): up to a value indicator or a
          // comment, quotes and brackets in it are text.
          nodeStart = false;
          inPlain = c != '*';
          ++pos_;
          continue;
      }
    }
    if (inPlain) {
      plainScalar_ = true;
      plainIndent_ = owner;
    }
    return SkipLine();
    return nullptr;
  }

  Error SkipLine() {
    SkipToLineEnd();
    if (!AtEnd()) NewLine();
    return nullptr;
  }

  // "---" or "..." at i, followed by a blank or the end of the line.
  bool DocumentMarker(size_t i) const {
    const std::string_view rest = text_.substr(std::min(i, text_.size()));
    return (rest.starts_with("---") || rest.starts_with("...")) && BlankOrEnd(i + 3);
  }

  // The flow collection whose opening bracket is at pos_, to past its
  // closing one.
  Error Flow() {
    int depth = 0;
    bool nodeStart = true;
    // After a quoted scalar or a collection a ":" is a value indicator even
    // without a blank after it, as in JSON.
    bool jsonLike = false;
    bool afterBlank = false;
    while (!AtEnd()) {
      const char c = text_[pos_];
      if (c == '\n') {
        NewLine();
        afterBlank = true;
        continue;
      }
      if (IsSeparationBlank(c)) {
        afterBlank = true;
        ++pos_;
        continue;
      }
      if (c == '#' && afterBlank) {
        SkipToLineEnd();
        continue;
      }
      afterBlank = false;
      if (c == '[' || c == '{') {
        if (++depth > limit_) {
          return errors::New(
              fmt::format("line {}, column {}: the document nests too deeply", line_, Column() + 1));
        }
        ++pos_;
        nodeStart = true;
        jsonLike = false;
        continue;
      }
      if (c == ']' || c == '}') {
        ++pos_;
        if (--depth == 0) return nullptr;
        nodeStart = false;
        jsonLike = true;
        continue;
      }
      if (c == ',' || (c == ':' && (jsonLike || BlankOrEnd(pos_ + 1) || IsFlowIndicator(At(pos_ + 1))))) {
        ++pos_;
        nodeStart = true;
        jsonLike = false;
        continue;
      }
      if (nodeStart && (c == '"' || c == '\'')) {
        if (!Quoted()) return nullptr;
        nodeStart = false;
        jsonLike = true;
        continue;
      }
      if (nodeStart && (c == '!' || c == '&' || (c == '?' && BlankOrEnd(pos_ + 1)))) {
        while (!BlankOrEnd(pos_) && !IsFlowIndicator(text_[pos_])) ++pos_;
        continue;
      }
      // A plain scalar: the flow indicators end it, quotes in it are text.
      nodeStart = false;
      jsonLike = false;
      ++pos_;
    }
    return nullptr;
  }

  // Passes the quoted scalar at pos_; false, and the scan stopped, when the
  // text does not close it.
  bool Quoted() {
    const char quote = text_[pos_++];
    while (!AtEnd()) {
      const char c = text_[pos_];
      if (c == '\n') {
        NewLine();
        continue;
      }
      ++pos_;
      if (quote == '"' && c == '\\') {
        if (!AtEnd() && text_[pos_] != '\n') ++pos_;
      } else if (c == quote) {
        // Inside single quotes a doubled quote stands for one.
        if (quote == '\'' && !AtEnd() && text_[pos_] == '\'') {
          ++pos_;
        } else {
          return true;
        }
      }
    }
    stopped_ = true;
    return false;
  }

  std::string_view text_;
  int limit_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
  // Whether the current document has shown a node yet.
  bool sawNode_ = false;
  bool blockScalar_ = false;
  // The lines of a block scalar are those indented deeper than this.
  int blockIndent_ = -1;
  // The line before ended inside a plain scalar whose further lines are
  // those indented deeper than plainIndent_.
  bool plainScalar_ = false;
  int plainIndent_ = -1;
  bool stopped_ = false;
};

}  // namespace

Error CheckFlowDepth(std::string_view text, int limit) { return Scan(text, limit).Run(); }

}  // namespace tarvix::yamldoc
