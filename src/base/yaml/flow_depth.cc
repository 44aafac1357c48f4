#include "base/yaml/flow_depth.h"

#include <fmt/format.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <streambuf>
#include <vector>

#include "base/yaml/lexical.h"
#include "base/yaml/reader_text.h"

namespace tarvix::yamldoc {

namespace {

// A scalar of block context whose brackets the scan takes for text while the
// reader reads the text once (a block scalar, or a plain one that cannot be
// a key), from its node's first character to past its text's last one. The
// reader hands such a scalar out once it has read its text to the end: one
// it hands out before it has read that far ended earlier than the scan
// ended it, and what follows in the scalar's text is the reader's to read as
// it will.
struct TextSpan {
  uint32_t node = 0;
  uint32_t end = 0;
};

// The text as the reader reads it once, a piece at a time: before each
// piece, the gate makes sure that the reader holds no more tokens than it
// may. The reader hands a node out only once it holds no token before it,
// and keeps tokens only in flows that begin where a key may: all it can
// hold is what follows the last node it handed out. There, the brackets of
// the scan's flows are bounded by the scan itself, and so are those of text
// the reader is shown to read as text (comments, quoted scalars of block
// context, the scalars of spans); every other bracket of text, which the
// reader may take for a flow, counts, and past kMaxUnconfirmed of them the
// reader is stopped. A span the reader hands out early sends every later
// bracket of text to the count.
class ReaderGate : private std::streambuf, public std::istream {
 public:
  // Brackets of text that may be the reader's flows, which it keeps some
  // 230 bytes each of when it reads them ahead: past this many after the
  // last node the reader handed out, it is stopped (60 MB).
  static constexpr size_t kMaxUnconfirmed = 250'000;
  // The pieces the reader is given and brackets are counted by.
  static constexpr size_t kPiece = 4096;

  // untrusted and text: per piece, the brackets of text that count, and all
  // of them; spans by their nodes' places.
  ReaderGate(std::string_view text, std::vector<uint32_t> untrusted, std::vector<uint32_t> text_brackets,
             std::vector<TextSpan> spans)
      : std::istream(static_cast<std::streambuf*>(this)), text_(text), untrusted_(Sums(std::move(untrusted))),
        all_(Sums(std::move(text_brackets))), spans_(std::move(spans)) {
    char* begin = const_cast<char*>(text_.data());
    setg(begin, begin, begin);
  }

  // Whether the reader was stopped for the brackets it may hold.
  bool Stopped() const { return stopped_; }
  void Stop() { stopping_ = true; }

  // The reader handed out the node at offset.
  void HandedOut(size_t offset) { handedOut_ = std::max(handedOut_, offset); }
  // The reader handed out the scalar at offset: a span's, before the reader
  // read its text to the end, ends the trust in the text from there on.
  void HandedOutScalar(size_t offset) {
    HandedOut(offset);
    const auto span = std::lower_bound(spans_.begin(), spans_.end(), offset,
                                       [](const TextSpan& s, size_t at) { return s.node < at; });
    if (span != spans_.end() && span->node == offset && Fed() < span->end) {
      strictFrom_ = std::min(strictFrom_, (Fed() > kPiece ? Fed() - kPiece : 0) / kPiece);
    }
  }

 private:
  // Running sums by piece: sums[i] the brackets of the pieces before i.
  static std::vector<uint64_t> Sums(std::vector<uint32_t> counts) {
    std::vector<uint64_t> sums(counts.size() + 1, 0);
    for (size_t i = 0; i < counts.size(); ++i) sums[i + 1] = sums[i] + counts[i];
    return sums;
  }
  size_t Fed() const { return static_cast<size_t>(egptr() - eback()); }
  // The brackets that count in the pieces from first to before last.
  uint64_t Counted(size_t first, size_t last) const {
    const size_t strict = std::clamp(strictFrom_, first, last);
    return untrusted_[strict] - untrusted_[first] + all_[last] - all_[strict];
  }

  std::streambuf::int_type underflow() override {
    using traits = std::streambuf::traits_type;
    const size_t fed = Fed();
    if (stopping_ || fed >= text_.size()) return traits::eof();
    const size_t next = std::min(text_.size(), fed + kPiece);
    if (Counted(handedOut_ / kPiece, (next - 1) / kPiece + 1) > kMaxUnconfirmed) {
      stopped_ = stopping_ = true;
      return traits::eof();
    }
    setg(eback(), eback() + fed, eback() + next);
    return traits::to_int_type(*gptr());
  }

  std::string_view text_;
  std::vector<uint64_t> untrusted_;
  std::vector<uint64_t> all_;
  std::vector<TextSpan> spans_;
  // Where the last node the reader handed out begins.
  size_t handedOut_ = 0;
  // The first piece from which every bracket of text counts.
  size_t strictFrom_ = std::numeric_limits<size_t>::max();
  bool stopping_ = false;
  bool stopped_ = false;
};

// The reader's events, by their brackets: a collection in flow style whose
// node begins with a bracket past its own tag and anchor counts. With a
// gate, each event tells the gate how far the reader has handed out nodes,
// and a collection too deep stops the reader.
class FlowEvents : public YAML::EventHandler {
 public:
  FlowEvents(std::string_view text, int limit, ReaderGate* gate = nullptr)
      : text_(text), limit_(limit), gate_(gate) {}

  ReaderFlowDepth result;
  std::optional<size_t> documentStart;

  void OnDocumentStart(const YAML::Mark& mark) override { documentStart = static_cast<size_t>(mark.pos); }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { HandedOut(mark); }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override { HandedOut(mark); }
  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t, const std::string&) override {
    if (gate_ != nullptr && !mark.is_null()) gate_->HandedOutScalar(OffsetOf(text_, mark.pos));
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value style) override {
    HandedOut(mark);
    if (style != YAML::EmitterStyle::Flow) return Open(mark, false, 0);
    Open(mark, true, Content(mark, tag, anchor));
  }
  void OnSequenceEnd() override { Close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value style) override {
    HandedOut(mark);
    if (style != YAML::EmitterStyle::Flow) return Open(mark, false, 0);
    const size_t content = Content(mark, tag, anchor);
    Open(mark, content < text_.size() && text_[content] == '{', content);
  }
  void OnMapEnd() override { Close(); }

 private:
  void HandedOut(const YAML::Mark& mark) {
    if (gate_ != nullptr && !mark.is_null()) gate_->HandedOut(OffsetOf(text_, mark.pos));
  }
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
    if (result.open > limit_ && result.tooDeep == std::string_view::npos) {
      result.tooDeep = content;
      if (gate_ != nullptr) gate_->Stop();
    }
  }
  void Close() {
    if (brackets_.empty()) return;
    result.open -= brackets_.back() ? 1 : 0;
    brackets_.pop_back();
  }

  std::string_view text_;
  int limit_;
  ReaderGate* gate_;
  std::vector<bool> brackets_;
  int lastPos_ = -1;
};

// Reads the text's documents, handing their events to handler and seeing
// them in events, to the end or the first fault; a reader stuck at text it
// cannot pass starts every document there.
void ReadDocuments(std::istream& in, YAML::EventHandler& handler, FlowEvents& events) {
  try {
    YAML::Parser parser(in);
    for (std::optional<size_t> previous; parser.HandleNextDocument(handler); previous = events.documentStart) {
      if (previous && previous == events.documentStart) {
        events.result.whole = false;
        break;
      }
    }
  } catch (const YAML::Exception&) {
    events.result.whole = false;
  }
}

Error TooDeep(int line, int column) {
  return errors::New(fmt::format("line {}, column {}: the document nests too deeply", line, column));
}

// TooDeep at the bracket at offset at of text.
Error TooDeepPlace(std::string_view text, size_t at) {
  const TextPlace place = PlaceAt(text, std::min(at, text.size()));
  return TooDeep(static_cast<int>(place.line), static_cast<int>(place.column));
}

// The reader's one reading of a text behind the gate: the events it hands
// out pass through the flows' count on to the reader's own handler.
class Watch final : public FlowWatch, private YAML::EventHandler {
 public:
  Watch(std::string_view text, int limit, size_t askAt, std::vector<uint32_t> untrusted,
        std::vector<uint32_t> textBrackets, std::vector<TextSpan> spans)
      : text_(text), askAt_(askAt), gate_(text, std::move(untrusted), std::move(textBrackets), std::move(spans)),
        events_(text, limit, &gate_) {}

  std::istream& Stream() override { return gate_; }
  YAML::EventHandler& Events(YAML::EventHandler& handler) override {
    handler_ = &handler;
    return *this;
  }
  // What the reader nests deeper than the limit is refused at its bracket.
  // A reader the gate stopped, which may take the brackets it was stopped
  // for for flows, has the text refused where the brackets of text first
  // came to more than the limit, as if they were flows.
  Error Verdict() const override {
    if (events_.result.tooDeep != std::string_view::npos) return TooDeepPlace(text_, events_.result.tooDeep);
    if (gate_.Stopped()) return TooDeepPlace(text_, askAt_);
    return nullptr;
  }

  // Reads the text with no handler of its own.
  Error Read() {
    handler_ = nullptr;
    ReadDocuments(gate_, static_cast<YAML::EventHandler&>(*this), events_);
    return Verdict();
  }

 private:
  // The flows are counted first: a handler may end the reading.
  void OnDocumentStart(const YAML::Mark& mark) override {
    events_.OnDocumentStart(mark);
    if (handler_ != nullptr) handler_->OnDocumentStart(mark);
  }
  void OnDocumentEnd() override {
    events_.OnDocumentEnd();
    if (handler_ != nullptr) handler_->OnDocumentEnd();
  }
  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    events_.OnNull(mark, anchor);
    if (handler_ != nullptr) handler_->OnNull(mark, anchor);
  }
  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    events_.OnAlias(mark, anchor);
    if (handler_ != nullptr) handler_->OnAlias(mark, anchor);
  }
  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    events_.OnScalar(mark, tag, anchor, value);
    if (handler_ != nullptr) handler_->OnScalar(mark, tag, anchor, value);
  }
  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value style) override {
    events_.OnSequenceStart(mark, tag, anchor, style);
    if (handler_ != nullptr) handler_->OnSequenceStart(mark, tag, anchor, style);
  }
  void OnSequenceEnd() override {
    events_.OnSequenceEnd();
    if (handler_ != nullptr) handler_->OnSequenceEnd();
  }
  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value style) override {
    events_.OnMapStart(mark, tag, anchor, style);
    if (handler_ != nullptr) handler_->OnMapStart(mark, tag, anchor, style);
  }
  void OnMapEnd() override {
    events_.OnMapEnd();
    if (handler_ != nullptr) handler_->OnMapEnd();
  }

  std::string_view text_;
  size_t askAt_;
  ReaderGate gate_;
  FlowEvents events_;
  YAML::EventHandler* handler_ = nullptr;
};

// Brackets a span holds before the scan keeps it: the first ones count as
// any bracket of text does, so that the spans kept are few.
constexpr size_t kSpanBrackets = 16;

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
// take the reader deeper than the limit, the reader reads the text once
// behind a gate (ReaderGate), which the scan tells which brackets count.
class Scan {
 public:
  Scan(std::string_view text, int limit)
      : text_(text), limit_(limit), untrusted_(text.size() / ReaderGate::kPiece + 1, 0),
        textBrackets_(untrusted_.size(), 0) {
    // Columns begin after a byte order mark, as the reader counts them.
    pos_ = lineStart_ = TextOrigin(text_);
  }

  // The refusal the scan makes itself, or where the reader must read the
  // text behind the gate, the watch to read it through.
  Error Run(std::unique_ptr<FlowWatch>& watch) {
    while (pos_ < text_.size()) {
      TARVIX_RETURN_IF_ERROR(BlockLine());
    }
    if (asking_) watch = std::make_unique<Watch>(text_, limit_, askAt_, std::move(untrusted_),
                                                 std::move(textBrackets_), std::move(spans_));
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
      if (!marker && blockIndent_ >= 0 && at >= blockIndent_) return TextLine(Text::kSpan);
      blockScalar_ = false;
    }
    if (plainScalar_) {
      // A plain scalar goes on over the lines indented deeper than its
      // owner: brackets and quotes there are its text. A comment ends it.
      const bool marker = indent == 0 && DocumentMarker(content);
      if (!marker && blank) return SkipLine();
      if (!marker && static_cast<int>(indent) > plainIndent_ && At(content) != '#') {
        // The reader reads a further line from its first character on.
        ExtendSpan(content + 1);
        return TextLine(Text::kSpanUnbounded);
      }
      plainScalar_ = false;
    }
    pos_ = content;
    // The owner of a block scalar that starts this line: the node before it,
    // or none for the document's first node.
    int owner = sawNode_ ? static_cast<int>(indent) - 1 : -1;
    if (indent == 0 && At(pos_) == '%') return TextLine(Text::kCounted);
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
    // Where the node being read begins (its first property), and whether
    // it has a property.
    size_t nodeAt = std::string_view::npos;
    bool property = false;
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
        SkipComment(0);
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
        nodeAt = std::string_view::npos;
        property = false;
        continue;
      }
      if (!nodeStart) {
        // A plain scalar's text, or what follows an alias or a quote the
        // text does not close.
        if (inPlain) {
          TextChar(0, Text::kSpan);
          ExtendSpan(pos_ + 1);
        } else {
          TextChar(0, Text::kCounted);
        }
        ++pos_;
        continue;
      }
      sawNode_ = true;
      if (nodeAt == std::string_view::npos) nodeAt = pos_;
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
          Quoted(0, afterNode);
          nodeStart = afterNode;
          inPlain = false;
          nodeAt = std::string_view::npos;
          property = false;
          continue;
        case '|':
        case '>':
          blockScalar_ = true;
          blockOwner_ = owner;
          blockIndent_ = BlockIndentation(owner);
          blockBlankIndent_ = -1;
          // The reader keeps a block scalar that may be a key only where a
          // property before it may be one.
          StartSpan(nodeAt, !(property && keyPosition));
          return TextLine(Text::kSpan);
        case '!':
        case '&':
          // A tag or an anchor: the node follows, even without a blank.
          property = true;
          SkipText(std::max(PropertyEnd(text_, pos_), pos_ + 1), 0, Text::kCounted);
          continue;
        default:
          // A plain scalar (or an alias): up to a value indicator or a
          // comment, quotes and brackets in it are text.
          nodeStart = false;
          inPlain = c != '*';
          StartSpan(nodeAt, inPlain && !keyPosition);
          ExtendSpan(pos_ + 1);
          ++pos_;
          continue;
      }
    }
    if (inPlain) {
      plainScalar_ = true;
      plainIndent_ = owner;
    }
    return SkipLine();
  }

  // Passes the comment at pos_ to the end of its line, as the reader does
  // (past a carriage return before no line feed too); its brackets are
  // text, and nothing there (a quote, a tag) runs on to later lines.
  void SkipComment(int depth) {
    for (; !AtEnd() && text_[pos_] != '\n'; ++pos_) TextChar(depth, Text::kShown);
  }

  Error SkipLine() {
    SkipToLineEnd();
    if (!AtEnd()) NewLine();
    return nullptr;
  }

  // How the reader is known to read a bracket of text: as text wherever it
  // reads it (a comment's; a quoted scalar's, which it ends where the scan
  // does), as text of the span being scanned (to its last character, or
  // only from a further line's first one on), or not at all.
  enum class Text { kShown, kSpan, kSpanUnbounded, kCounted };

  // A line of a block scalar, or a further line of a plain one, or a
  // directive: text to the reader as the scan reads it.
  Error TextLine(Text text) {
    for (; !AtEnd() && text_[pos_] != '\n'; ++pos_) TextChar(0, text);
    if (text == Text::kSpan) ExtendSpan(pos_);
    if (!AtEnd()) NewLine();
    return nullptr;
  }

  // Passes text (a tag, a quoted scalar) from pos_ to end, inside flows
  // depth deep.
  void SkipText(size_t end, int depth, Text text) {
    for (; pos_ < end; ++pos_) TextChar(depth, text);
  }

  // The scalar whose node begins at node starts a span, which the reader
  // is shown to read as text if trusted.
  void StartSpan(size_t node, bool trusted) {
    spanTrusted_ = trusted;
    spanNode_ = node;
    spanBrackets_ = 0;
    spanKept_ = false;
  }
  // The span's text goes on to before end.
  void ExtendSpan(size_t end) {
    if (spanKept_) spans_.back().end = static_cast<uint32_t>(std::max<size_t>(spans_.back().end, end));
  }

  // The character at pos_, text to the scan (in a scalar, a comment, a
  // tag), inside flows depth deep. The scan's reading of where text ends
  // may part from the reader's, so an opening bracket there counts on top
  // of those of every flow the scan reads from then on; and for the gate,
  // unless the reader is known to read it as text.
  void TextChar(int depth, Text text) {
    const char c = text_[pos_];
    if (c != '[' && c != '{') return;
    ++textOpens_;
    OpenBeyondText(depth);
    const size_t piece = pos_ / ReaderGate::kPiece;
    ++textBrackets_[piece];
    bool shown = text == Text::kShown;
    if ((text == Text::kSpan || text == Text::kSpanUnbounded) && spanTrusted_) {
      // A span is kept from its kSpanBrackets-th bracket on, within the
      // places the gate keeps.
      if (!spanKept_ && ++spanBrackets_ >= kSpanBrackets && pos_ < std::numeric_limits<uint32_t>::max()) {
        spans_.push_back({static_cast<uint32_t>(spanNode_), static_cast<uint32_t>(pos_ + 1)});
        spanKept_ = true;
      }
      shown = spanKept_;
    }
    if (!shown) ++untrusted_[piece];
  }

  // A bracket at pos_ opens depth flows deep as the scan reads it: with the
  // brackets of text since the reader was last asked, more than the limit
  // may open, and the reader is to be asked.
  void OpenBeyondText(int depth) {
    if (asking_ || static_cast<size_t>(depth) + textOpens_ <= static_cast<size_t>(limit_)) return;
    asking_ = true;
    if (askAt_ == std::string_view::npos) askAt_ = pos_;
  }

  Error TooDeepAt(size_t at) const { return TooDeepPlace(text_, at); }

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
        SkipComment(depth);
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
        Quoted(depth, closed);
        nodeStart = false;
        keyAllowed = false;
        jsonLike = true;
        continue;
      }
      if (nodeStart && (c == '!' || c == '&')) {
        SkipText(std::max(PropertyEnd(text_, pos_), pos_ + 1), depth, Text::kCounted);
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
  void Quoted(int depth, bool& closed) {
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
      return;
    }
    for (size_t i = text_.find('\n', pos_); i < end; i = text_.find('\n', i + 1)) {
      ++line_;
      lineStart_ = i + 1;
    }
    // Inside a flow the reader may have ended a plain scalar before it,
    // where it takes the quote for the scalar's text.
    SkipText(end, depth, depth == 0 ? Text::kShown : Text::kCounted);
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
  // The opening brackets of text.
  size_t textOpens_ = 0;
  // Whether more of them open than the limit: the reader is to read the
  // text. Where that first came to pass (npos before), where the text is
  // refused when the gate stops the reader.
  bool asking_ = false;
  size_t askAt_ = std::string_view::npos;
  // For the gate, per piece of the text: the brackets of text that count,
  // and all of them; the spans kept.
  std::vector<uint32_t> untrusted_;
  std::vector<uint32_t> textBrackets_;
  std::vector<TextSpan> spans_;
  // The span being scanned: whether the reader is shown to read it as
  // text, where its node begins, its brackets, whether it is kept.
  bool spanTrusted_ = false;
  size_t spanNode_ = 0;
  size_t spanBrackets_ = 0;
  bool spanKept_ = false;
  // Whether a quote of the kind ran to the end of the text unclosed.
  bool doubleUnclosed_ = false;
  bool singleUnclosed_ = false;
};

}  // namespace

Error ScanFlowDepth(std::string_view text, int limit, std::unique_ptr<FlowWatch>& watch) {
  watch.reset();
  return Scan(text, limit).Run(watch);
}

Error CheckFlowDepth(std::string_view text, int limit) {
  std::unique_ptr<FlowWatch> watch;
  TARVIX_RETURN_IF_ERROR(ScanFlowDepth(text, limit, watch));
  return watch ? static_cast<Watch&>(*watch).Read() : nullptr;
}

ReaderFlowDepth ReadFlowDepth(std::string_view text, int limit) {
  FlowEvents events(text, limit);
  TextStream in(text);
  ReadDocuments(in, events, events);
  return events.result;
}

}  // namespace tarvix::yamldoc
