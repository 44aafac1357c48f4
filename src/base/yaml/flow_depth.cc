#include "base/yaml/flow_depth.h"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/yaml/lexical.h"
#include "base/yaml/reader_text.h"

namespace tarvix::yamldoc {

namespace {

// The reader's events, by their brackets: a collection in flow style whose
// node begins with a bracket past its own tag and anchor counts.
class FlowEvents : public YAML::EventHandler {
 public:
  FlowEvents(std::string_view text, int limit) : text_(text), limit_(limit) {}

  ReaderFlowDepth result;
  std::optional<size_t> documentStart;

  void OnDocumentStart(const YAML::Mark& mark) override { documentStart = static_cast<size_t>(mark.pos); }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value style) override {
    if (style != YAML::EmitterStyle::Flow) return Open(mark, false, 0);
    Open(mark, true, Content(mark, tag, anchor));
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value style) override {
    if (style != YAML::EmitterStyle::Flow) return Open(mark, false, 0);
    const size_t content = Content(mark, tag, anchor);
    Open(mark, content < text_.size() && text_[content] == '{', content);
  }
  void OnMapEnd() override { Close(); }

 private:
  size_t Content(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor) const {
    return NodeContent(text_, mark, tag != "?" && !tag.empty(), anchor != 0);
  }
  // bracket: whether the node opens with one, at content.
  void Open(const YAML::Mark& mark, bool bracket, size_t content) {
    // A mapping of one pair whose key is a mapping in braces starts at the
    // same brace as its key: the brace is the key's.
    if (bracket && !brackets_.empty() && brackets_.back() && lastPos_ == mark.pos) {
      brackets_.back() = false;
      --result.open;
    }
    lastPos_ = mark.pos;
    brackets_.push_back(bracket);
    if (!bracket) return;
    ++result.open;
    result.deepest = std::max(result.deepest, result.open);
    if (result.open > limit_ && result.tooDeep == std::string_view::npos) result.tooDeep = content;
  }
  void Close() {
    if (brackets_.empty()) return;
    result.open -= brackets_.back() ? 1 : 0;
    brackets_.pop_back();
  }

  std::string_view text_;
  int limit_;
  std::vector<bool> brackets_;
  int lastPos_ = -1;
};

// Opening brackets in scalars' text between two questions to the reader.
// Where the reader takes such text for flows after all, it keeps all their
// tokens when it reads them ahead, some 230 bytes for each bracket: past
// this many, it is asked before it reads more (60 MB).
constexpr size_t kMaxTextOpensAsked = 250'000;

// Tokens the reader keeps for one flow collection that starts where a block
// key may start: it holds every token of such a collection until its end
// tells whether it was a key, some 140 bytes each. After "key:" or "---" it
// keeps none, so long collections there stay readable.
constexpr size_t kMaxKeyFlowTokens = 1'000'000;

bool IsSeparationBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// A carriage return is white space to the reader only before a line feed;
// alone it is text, before which no comment begins.
bool BlankAt(std::string_view text, size_t i) {
  return text[i] == ' ' || text[i] == '\t' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
}
// One pass over the text, line by line in block context and character by
// character inside flow collections. Where it reads a bracket as text, the
// reader may read a flow: such brackets are counted, and where they may
// take the reader deeper than the limit, the reader is asked.
class Scan {
 public:
  Scan(std::string_view text, int limit) : text_(text), limit_(limit), budget_(4 * text.size()) {
    // Columns begin after a byte order mark, as the reader counts them.
    pos_ = lineStart_ = TextOrigin(text_);
  }

  Error Run() {
    while (pos_ < text_.size()) {
      TARVIX_RETURN_IF_ERROR(BlockLine());
    }
    // Of the whole text the reader's answer is its reading.
    if (asking_) return AskReader(text_.size());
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
    // A line of nothing but white space; one that goes on after a tab holds
    // text.
    size_t end = content;
    while (end < text_.size() && IsSeparationBlank(text_[end])) ++end;
    const bool blank = end >= text_.size() || text_[end] == '\n';
    if (blockScalar_) {
      // A block scalar holds blank lines and those indented as deep as its
      // text, which its first line that is not blank sets (deeper than its
      // owner) unless its header gives it; the first line less indented
      // ends it, as a document marker ends the one at the top level.
      const bool marker = indent == 0 && DocumentMarker(content);
      const int at = static_cast<int>(indent);
      if (!marker && blank) {
        // The reader takes the text's indentation from the deepest of the
        // blank lines before its first line too: a first line less indented
        // than they are ends the scalar.
        if (blockIndent_ < 0) blockBlankIndent_ = std::max(blockBlankIndent_, at);
        return SkipLine();
      }
      // The text is one deeper than its owner at least, and so one deep at
      // the top level: there a line that is not indented ends it.
      if (!marker && blockIndent_ < 0 && at > std::max(blockOwner_, 0)) {
        blockIndent_ = std::max(at, blockBlankIndent_);
      }
      if (!marker && blockIndent_ >= 0 && at >= blockIndent_) return TextLine();
      blockScalar_ = false;
    }
    if (plainScalar_) {
      // A plain scalar goes on over the lines indented deeper than its
      // owner: brackets and quotes there are its text. A comment ends it.
      const bool marker = indent == 0 && DocumentMarker(content);
      if (!marker && blank) return SkipLine();
      if (!marker && static_cast<int>(indent) > plainIndent_ && At(content) != '#') return TextLine();
      plainScalar_ = false;
    }
    pos_ = content;
    // The owner of a block scalar that starts this line: the node before it,
    // or none for the document's first node.
    int owner = sawNode_ ? static_cast<int>(indent) - 1 : -1;
    if (indent == 0 && At(pos_) == '%') return TextLine();
    if (indent == 0 && DocumentMarker(pos_)) {
      // What follows "..." on its line is no node, but the reader reads
      // brackets there all the same: they are scanned as after "---".
      pos_ += 3;
      sawNode_ = false;
      owner = -1;
    }
    bool nodeStart = true;
    // Whether a node that begins here may be a key: at the start of a line
    // and after an entry's "-" or a "?", not after a ":" or "---".
    bool keyPosition = pos_ == content;
    int keyColumn = Column();
    bool afterBlank = true;
    // Whether the line ends inside a plain scalar.
    bool inPlain = false;
    // Whether a quoted scalar or a flow collection has just ended: the
    // reader takes what follows it for a token of its own (a top-level one
    // it reads as the next document's node, as in "''[["), not for text.
    bool afterNode = false;
    while (!AtEnd() && text_[pos_] != '\n') {
      const char c = text_[pos_];
      if (BlankAt(text_, pos_)) {
        afterBlank = true;
        ++pos_;
        continue;
      }
      // A comment begins after a blank, and wherever the reader looks for
      // its next token: right after a quoted scalar, a flow or a verbatim
      // tag too ("''#", "!<t>#").
      if (c == '#' && (afterBlank || nodeStart)) {
        inPlain = false;
        TARVIX_RETURN_IF_ERROR(SkipComment(0));
        break;
      }
      afterBlank = false;
      if ((c == '-' || c == '?' || c == ':') && BlankOrEnd(pos_ + 1) && (nodeStart || c == ':')) {
        // An entry, a complex key or a value: a node may begin after it.
        owner = c == ':' && (!nodeStart || afterNode) ? keyColumn : Column();
        // A ":" after a key takes the key; one with no key before it leaves
        // a place where the next node may be a key again.
        keyPosition = c != ':' || (nodeStart && !afterNode);
        afterNode = false;
        ++pos_;
        nodeStart = true;
        inPlain = false;
        continue;
      }
      if (!nodeStart) {
        TARVIX_RETURN_IF_ERROR(TextChar(0));
        ++pos_;
        continue;
      }
      sawNode_ = true;
      if (!afterNode) keyColumn = Column();
      afterNode = false;
      switch (c) {
        case '[':
        case '{':
          TARVIX_RETURN_IF_ERROR(Flow(keyPosition));
          afterNode = true;
          continue;
        case '"':
        case '\'':
          // A quote the text does not close is passed alone, as before a
          // plain scalar's text.
          TARVIX_RETURN_IF_ERROR(Quoted(0, afterNode));
          nodeStart = afterNode;
          inPlain = false;
          continue;
        case '|':
        case '>':
          blockScalar_ = true;
          blockOwner_ = owner;
          blockIndent_ = BlockIndentation(owner);
          blockBlankIndent_ = -1;
          return TextLine();
        case '!':
        case '&':
          // A tag or an anchor: the node follows, even without a blank.
          TARVIX_RETURN_IF_ERROR(SkipText(std::max(PropertyEnd(text_, pos_), pos_ + 1), 0));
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

  // Passes the comment at pos_ to the end of its line, as the reader does
  // (past a carriage return before no line feed too); its brackets are
  // text, and nothing there (a quote, a tag) runs on to later lines.
  Error SkipComment(int depth) {
    for (; !AtEnd() && text_[pos_] != '\n'; ++pos_) TARVIX_RETURN_IF_ERROR(TextChar(depth));
    return nullptr;
  }

  Error SkipLine() {
    SkipToLineEnd();
    if (!AtEnd()) NewLine();
    return nullptr;
  }

  // A line of a block scalar, or a further line of a plain one: text to the
  // reader as the scan reads it. Where the scan's reading and the reader's
  // part, the reader may take its brackets for flows, so they are counted
  // from line to line and scalar to scalar: once more of them open than
  // the limit, the reader itself is asked how deep it nests the text, at
  // the end of the text or before it reads too many of them.
  Error TextLine() {
    for (; !AtEnd() && text_[pos_] != '\n'; ++pos_) TARVIX_RETURN_IF_ERROR(TextChar(0));
    if (!AtEnd()) NewLine();
    return nullptr;
  }

  // Passes text (a tag, a quoted scalar) from pos_ to end, inside flows
  // depth deep.
  Error SkipText(size_t end, int depth) {
    for (; pos_ < end; ++pos_) TARVIX_RETURN_IF_ERROR(TextChar(depth));
    return nullptr;
  }

  // The character at pos_, text to the scan (in a scalar, a comment, a
  // tag), inside flows depth deep. The scan's reading of where text ends
  // may part from the reader's, so an opening bracket there counts on top
  // of those of every flow the scan reads from then on, until the reader
  // is asked.
  Error TextChar(int depth) {
    const char c = text_[pos_];
    if (c != '[' && c != '{') return nullptr;
    ++textOpens_;
    OpenBeyondText(depth);
    if (asking_ && textOpens_ > kMaxTextOpensAsked) return AskReader(pos_ + 1, depth);
    return nullptr;
  }

  // A bracket at pos_ opens depth flows deep as the scan reads it: with the
  // brackets of text since the reader was last asked, more than the limit
  // may open, and the reader is to be asked.
  void OpenBeyondText(int depth) {
    if (asking_ || static_cast<size_t>(depth) + textOpens_ <= static_cast<size_t>(limit_)) return;
    asking_ = true;
    if (askAt_ == std::string_view::npos) askAt_ = pos_;
  }

  // Asks the reader how deep it nests the text up to end (just past a
  // bracket, or at the end of the text), which it reads as it
  // reads the whole text: tokens are told from left to right. Refused
  // where it nests deeper than the limit. Before the end of the text the
  // reader must also be in as many flows there as the scan (depth, none in
  // a scalar's text) for the scan to go on from there; otherwise, and once
  // the reader has read four times the text for such questions, the text
  // is refused where the brackets of its scalars first came to more than
  // the limit, as if they were flows.
  Error AskReader(size_t end, int depth = 0) {
    if (end > budget_) return TooDeepAt(askAt_);
    budget_ -= end;
    const ReaderFlowDepth reader = ReadFlowDepth(text_.substr(0, end), limit_);
    if (reader.tooDeep != std::string_view::npos) return TooDeepAt(reader.tooDeep);
    if (end < text_.size() && reader.open != depth) return TooDeepAt(askAt_);
    asking_ = false;
    textOpens_ = 0;
    return nullptr;
  }

  static Error TooDeep(int line, int column) {
    return errors::New(fmt::format("line {}, column {}: the document nests too deeply", line, column));
  }

  // TooDeep at the bracket at pos.
  Error TooDeepAt(size_t at) const {
    const TextPlace place = PlaceAt(text_, std::min(at, text_.size()));
    return TooDeep(static_cast<int>(place.line), static_cast<int>(place.column));
  }

  // "---" or "..." at i, followed by a blank or the end of the line.
  bool DocumentMarker(size_t i) const {
    const std::string_view rest = text_.substr(std::min(i, text_.size()));
    return (rest.starts_with("---") || rest.starts_with("...")) && BlankOrEnd(i + 3);
  }

  // The indentation the header of the block scalar at pos_ gives its text
  // ("|2-" two deeper than its owner), or -1 for one its first line sets.
  int BlockIndentation(int owner) const {
    for (size_t i = pos_ + 1; i < text_.size() && i < pos_ + 3; ++i) {
      const char c = text_[i];
      if (c >= '1' && c <= '9') return owner < 0 ? c - '0' : owner + (c - '0');
      if (c != '+' && c != '-') break;
    }
    return -1;
  }

  // The flow collection whose opening bracket is at pos_, to past its
  // closing one. The reader reads a collection that may be a key ahead to
  // its end, keeping every token: one that starts where a block key may
  // (keyPosition), and inside a flow one that starts an entry, after "[",
  // "{" or ",", but not after ":" or "?". Such a one is refused past
  // kMaxKeyFlowTokens tokens, at its bracket.
  Error Flow(bool keyPosition) {
    size_t tokens = 0;
    // The outermost collection open that may be a key: its depth (0 for
    // none), the tokens before it, its place.
    int keyDepth = 0;
    size_t keyTokens = 0;
    int keyLine = 0;
    int keyColumn = 0;
    const auto token = [&]() -> Error {
      ++tokens;
      if (keyDepth == 0 || tokens - keyTokens <= kMaxKeyFlowTokens) return nullptr;
      if (keyDepth == 1) {
        return errors::New(fmt::format(
            "line {}, column {}: the flow collection that starts here is too long to begin a line; it may begin "
            "after its key (\"key: [\") or after \"---\"",
            keyLine, keyColumn));
      }
      return errors::New(fmt::format(
          "line {}, column {}: the flow collection that starts here is too long to stand where a key may; inside "
          "a flow it may stand after its key (\"key: [\")",
          keyLine, keyColumn));
    };
    int depth = 0;
    bool nodeStart = true;
    // Whether a node that starts here may be a key: after "[", "{" or ",".
    bool keyAllowed = keyPosition;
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
      if (BlankAt(text_, pos_)) {
        afterBlank = true;
        ++pos_;
        continue;
      }
      // Only inside a plain scalar is a "#" after no blank text: where a
      // token may begin ("[#", "a,#", "]#") it begins a comment.
      if (c == '#' && (afterBlank || nodeStart || jsonLike)) {
        TARVIX_RETURN_IF_ERROR(SkipComment(depth));
        continue;
      }
      afterBlank = false;
      if (c == '[' || c == '{') {
        if (++depth > limit_) return TooDeep(line_, Column() + 1);
        OpenBeyondText(depth);
        if (keyDepth == 0 && nodeStart && keyAllowed) {
          keyDepth = depth;
          keyTokens = tokens;
          keyLine = line_;
          keyColumn = Column() + 1;
        }
        TARVIX_RETURN_IF_ERROR(token());
        ++pos_;
        nodeStart = true;
        keyAllowed = true;
        jsonLike = false;
        continue;
      }
      if (c == ']' || c == '}') {
        TARVIX_RETURN_IF_ERROR(token());
        ++pos_;
        if (depth == keyDepth) keyDepth = 0;
        if (--depth == 0) return nullptr;
        nodeStart = false;
        keyAllowed = false;
        jsonLike = true;
        continue;
      }
      if (c == ',' || (c == ':' && (jsonLike || BlankOrEnd(pos_ + 1) || IsFlowIndicator(At(pos_ + 1))))) {
        TARVIX_RETURN_IF_ERROR(token());
        ++pos_;
        nodeStart = true;
        keyAllowed = c == ',';
        jsonLike = false;
        continue;
      }
      if (nodeStart && (c == '"' || c == '\'')) {
        TARVIX_RETURN_IF_ERROR(token());
        bool closed = false;
        TARVIX_RETURN_IF_ERROR(Quoted(depth, closed));
        nodeStart = false;
        keyAllowed = false;
        jsonLike = true;
        continue;
      }
      if (nodeStart && (c == '!' || c == '&')) {
        TARVIX_RETURN_IF_ERROR(SkipText(std::max(PropertyEnd(text_, pos_), pos_ + 1), depth));
        continue;
      }
      if (nodeStart && c == '?' && (BlankOrEnd(pos_ + 1) || IsFlowIndicator(At(pos_ + 1)))) {
        ++pos_;
        keyAllowed = false;
        continue;
      }
      // A plain scalar: the flow indicators end it, quotes in it are text.
      if (nodeStart) TARVIX_RETURN_IF_ERROR(token());
      nodeStart = false;
      keyAllowed = false;
      jsonLike = false;
      ++pos_;
    }
    return nullptr;
  }

  // Passes the quoted scalar at pos_ inside flows depth deep, or only its
  // quote when the text does not close it (closed tells which); its
  // brackets are text.
  Error Quoted(int depth, bool& closed) {
    const char quote = text_[pos_];
    bool& unclosed = quote == '"' ? doubleUnclosed_ : singleUnclosed_;
    // A quote the text does not close is the reader's to refuse; where the
    // scan may have taken for a quote what the reader does not (a quote in
    // an anchor's name), what follows is scanned as any text is. Once one
    // quote runs to the end unclosed, so does every later one of its kind.
    const size_t end = unclosed ? std::string_view::npos : QuotedEnd(text_, pos_);
    closed = end != std::string_view::npos;
    if (!closed) {
      unclosed = true;
      ++pos_;
      return nullptr;
    }
    for (size_t i = text_.find('\n', pos_); i < end; i = text_.find('\n', i + 1)) {
      ++line_;
      lineStart_ = i + 1;
    }
    return SkipText(end, depth);
  }

  std::string_view text_;
  int limit_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  int line_ = 1;
  // Whether the current document has shown a node yet.
  bool sawNode_ = false;
  bool blockScalar_ = false;
  // The indentation of the block scalar's owner, and of its text once
  // known (-1 before).
  int blockOwner_ = -1;
  int blockIndent_ = -1;
  // The deepest blank line before the block scalar's first line.
  int blockBlankIndent_ = -1;
  // The line before ended inside a plain scalar whose further lines are
  // those indented deeper than plainIndent_.
  bool plainScalar_ = false;
  int plainIndent_ = -1;
  // The opening brackets of scalars' text since the reader was last asked.
  size_t textOpens_ = 0;
  // Whether more of them open than the limit: the reader is to be asked.
  // Where that first came to pass (npos before), where the text is refused
  // without the reader's answer.
  bool asking_ = false;
  size_t askAt_ = std::string_view::npos;
  // How many bytes the reader may still read for such questions.
  size_t budget_;
  // Whether a quote of the kind ran to the end of the text unclosed.
  bool doubleUnclosed_ = false;
  bool singleUnclosed_ = false;
};

}  // namespace

Error CheckFlowDepth(std::string_view text, int limit) { return Scan(text, limit).Run(); }

ReaderFlowDepth ReadFlowDepth(std::string_view text, int limit) {
  FlowEvents events(text, limit);
  try {
    TextStream in(text);
    YAML::Parser parser(in);
    for (std::optional<size_t> previous; parser.HandleNextDocument(events); previous = events.documentStart) {
      // A reader stuck at text it cannot pass starts every document there.
      if (previous && previous == events.documentStart) {
        events.result.whole = false;
        break;
      }
    }
  } catch (const YAML::Exception&) {
    events.result.whole = false;
  }
  return events.result;
}

}  // namespace tarvix::yamldoc
