#include "base/markdown/terminal.h"

#include <md4c.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "base/text/scan.h"
#include "base/text/utf8.h"
#include "base/text/width.h"

namespace tarvix::markdown {

namespace {

// Character styles of inline text, as bits.
enum Style : unsigned {
  kPlain = 0,
  kBold = 1,
  kItalic = 2,
  kStrike = 4,
  kUnderline = 8,
};

// The sequences that start each style, made when compiled.
struct SgrTable {
  std::array<std::array<char, 12>, 16> text{};
  std::array<size_t, 16> size{};
};
constexpr SgrTable kSgr = [] {
  SgrTable t;
  for (unsigned style = 0; style < 16; ++style) {
    auto& out = t.text[style];
    size_t n = 0;
    out[n++] = '\x1b';
    out[n++] = '[';
    bool first = true;
    for (auto [bit, code] : {std::pair{kBold, '1'}, {kItalic, '3'}, {kUnderline, '4'}, {kStrike, '9'}}) {
      if (!(style & bit)) continue;
      if (!first) out[n++] = ';';
      out[n++] = code;
      first = false;
    }
    out[n++] = 'm';
    t.size[style] = n;
  }
  return t;
}();

std::string_view sgr(unsigned style) {
  style &= 15u;
  return std::string_view(kSgr.text[style].data(), kSgr.size[style]);
}

constexpr std::string_view kReset = "\x1b[0m";

// Text of one style: bytes [begin, end) of the leaf's text.
struct Run {
  size_t begin;
  size_t end;
  unsigned style;
};

// A container that puts a prefix before the lines inside it: a block quote,
// or a list item whose first line carries the bullet.
struct Container {
  std::string first;
  std::string rest;
  bool firstUsed = false;
};

struct ListState {
  bool ordered = false;
  bool tight = false;
  unsigned next = 1;
};

// The HTML entities that Markdown text commonly holds; others stay as
// written.
std::string decodeEntity(std::string_view e) {
  if (e.size() >= 4 && e[1] == '#') {
    bool hex = e[2] == 'x' || e[2] == 'X';
    std::string digits(e.substr(hex ? 3 : 2, e.size() - (hex ? 4 : 3)));
    char* end = nullptr;
    unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    if (end && *end == '\0' && !digits.empty()) {
      std::string out;
      text::AppendRune(out, cp == 0 || !text::ValidRune(static_cast<char32_t>(cp)) ? text::kRuneError
                                                                                   : static_cast<char32_t>(cp));
      return out;
    }
    return std::string(e);
  }
  static const std::pair<std::string_view, std::string_view> named[] = {
      {"&amp;", "&"},      {"&lt;", "<"},         {"&gt;", ">"},         {"&quot;", "\""},
      {"&apos;", "'"},     {"&nbsp;", "\u00a0"},  {"&copy;", "\u00a9"},  {"&reg;", "\u00ae"},
      {"&mdash;", "\u2014"}, {"&ndash;", "\u2013"}, {"&hellip;", "\u2026"}, {"&bull;", "\u2022"},
  };
  for (const auto& [name, value] : named) {
    if (e == name) return std::string(value);
  }
  return std::string(e);
}

// Bytes [at, at + size) of a renderer's output.
struct OutputPart {
  size_t at = 0;
  size_t size = 0;
};

constexpr std::string_view kNoBreakSpace = "\u00a0";

class Renderer {
 public:
  // sizeHint: the source's length; the output is about as long.
  Renderer(const TerminalOptions& opts, size_t sizeHint) : opts_(opts) {
    out_.reserve(sizeHint + sizeHint / 4 + 1);
    out_ += '\n';  // the output starts with a blank line
  }

  std::string Finish() {
    flushLeaf();
    return std::move(out_);
  }

  int EnterBlock(MD_BLOCKTYPE type, void* detail) {
    switch (type) {
      case MD_BLOCK_DOC:
        break;
      case MD_BLOCK_QUOTE:
        flushLeaf();
        containers_.push_back({"│ ", "│ "});
        break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL: {
        flushLeaf();
        ListState list;
        list.ordered = type == MD_BLOCK_OL;
        if (type == MD_BLOCK_UL) {
          list.tight = static_cast<MD_BLOCK_UL_DETAIL*>(detail)->is_tight != 0;
        } else {
          auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
          list.tight = d->is_tight != 0;
          list.next = d->start;
        }
        if (lists_.empty()) forceBlank_ = true;
        lists_.push_back(list);
        break;
      }
      case MD_BLOCK_LI: {
        flushLeaf();
        ListState& list = lists_.back();
        std::string bullet = list.ordered ? std::to_string(list.next++) + ". " : "• ";
        containers_.push_back({bullet, std::string(text::DisplayWidth(bullet), ' ')});
        break;
      }
      case MD_BLOCK_HR:
        flushLeaf();
        beginBlock();
        text_ = "--------";
        runs_.assign(1, Run{0, text_.size(), kPlain});
        emitLine(runs_.data(), runs_.data() + 1, false);
        break;
      case MD_BLOCK_H:
        flushLeaf();
        startLeaf(kBold);
        headingLevel_ = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
        if (headingLevel_ != 2) append(std::string(headingLevel_, '#') + " ");
        break;
      case MD_BLOCK_CODE:
        flushLeaf();
        startLeaf(kPlain);
        code_ = true;
        break;
      case MD_BLOCK_HTML:
      case MD_BLOCK_P:
        flushLeaf();
        startLeaf(kPlain);
        break;
      default:
        // Tables are not enabled; anything else renders its text as a paragraph.
        flushLeaf();
        startLeaf(kPlain);
        break;
    }
    return 0;
  }

  int LeaveBlock(MD_BLOCKTYPE type, void*) {
    switch (type) {
      case MD_BLOCK_QUOTE:
        flushLeaf();
        containers_.pop_back();
        break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL:
        flushLeaf();
        lists_.pop_back();
        if (lists_.empty()) forceBlank_ = true;
        break;
      case MD_BLOCK_LI:
        flushLeaf();
        containers_.pop_back();
        break;
      case MD_BLOCK_H:
      case MD_BLOCK_CODE:
      case MD_BLOCK_HTML:
      case MD_BLOCK_P:
        flushLeaf();
        break;
      default:
        break;
    }
    return 0;
  }

  int EnterSpan(MD_SPANTYPE type, void* detail) {
    if (!inLeaf_) startLeaf(kPlain);  // text of a tight list item
    switch (type) {
      case MD_SPAN_EM:
        styles_.push_back(current() | kItalic);
        break;
      case MD_SPAN_STRONG:
        styles_.push_back(current() | kBold);
        break;
      case MD_SPAN_DEL:
        styles_.push_back(current() | kStrike);
        break;
      case MD_SPAN_U:
        styles_.push_back(current() | kUnderline);
        break;
      case MD_SPAN_CODE:
        styles_.push_back(opts_.boldInlineCode ? current() | kBold : current());
        append(opts_.inlineCodeMark);
        break;
      case MD_SPAN_A:
      case MD_SPAN_IMG: {
        auto& href = type == MD_SPAN_A ? static_cast<MD_SPAN_A_DETAIL*>(detail)->href
                                       : static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src;
        links_.push_back({std::string(href.text, href.size), text_.size()});
        styles_.push_back(current());
        break;
      }
      default:
        styles_.push_back(current());
        break;
    }
    return 0;
  }

  int LeaveSpan(MD_SPANTYPE type, void*) {
    if (type == MD_SPAN_CODE) append(opts_.inlineCodeMark);
    if (!styles_.empty()) styles_.pop_back();
    if ((type == MD_SPAN_A || type == MD_SPAN_IMG) && !links_.empty()) {
      // The target follows the link text unless the text already shows it.
      auto [href, start] = links_.back();
      links_.pop_back();
      std::string shown = text_.substr(start);
      if (!href.empty() && shown != href) append(" " + href, current() | kUnderline);
    }
    return 0;
  }

  // Text that SimpleReader has checked (of a paragraph, or a code line's
  // no-break spaces), and a paragraph's hard line break: what Text does
  // with them there, without its dispatch.
  void CheckedText(std::string_view s) { append(s); }
  void ParagraphBreak() { newLine(); }

  int Text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size) {
    if (!inLeaf_) startLeaf(kPlain);  // text of a tight list item
    std::string_view s(data, size);
    switch (type) {
      case MD_TEXT_BR:
        newLine();
        break;
      case MD_TEXT_SOFTBR:
        if (opts_.preserveNewLines) {
          newLine();
        } else {
          append(" ");
        }
        break;
      case MD_TEXT_NULLCHAR: {
        std::string r;
        text::AppendRune(r, text::kRuneError);
        append(r);
        break;
      }
      case MD_TEXT_ENTITY:
        append(decodeEntity(s));
        break;
      default:
        if (code_) {
          // Code keeps its lines as they are.
          size_t start = 0;
          while (start <= s.size()) {
            size_t nl = s.find('\n', start);
            append(s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
            if (nl == std::string_view::npos) break;
            newLine();
            start = nl + 1;
          }
        } else {
          append(s);
        }
        break;
    }
    return 0;
  }

  // The leaf's line being filled, counted from 0.
  size_t LeafLine() const { return lines_.size() - 1; }

  // The current line of the leaf is written as this part of the output so
  // far, not from runs; *part may be filled in by a capture of this leaf,
  // as long as that ends on an earlier line.
  void RenderedLine(const OutputPart* part) { rendered_.push_back({LeafLine(), part}); }

  // When the leaf is flushed, where its output for lines first to last
  // (blank lines between blocks excluded) lies is stored into *into.
  void CaptureLines(size_t first, size_t last, OutputPart* into) { captures_.push_back({first, last, into}); }

 private:
  unsigned current() const { return styles_.empty() ? leafStyle_ : styles_.back(); }

  void startLeaf(unsigned baseStyle) {
    inLeaf_ = true;
    leafStyle_ = baseStyle;
    styles_.clear();
    text_.clear();
    runs_.clear();
    lines_.assign(1, 0);
    rendered_.clear();
    captures_.clear();
    code_ = false;
    headingLevel_ = 0;
  }

  void append(std::string_view s) { append(s, current()); }
  void append(std::string_view s, unsigned style) {
    if (s.empty()) return;
    if (runs_.size() > lines_.back() && runs_.back().style == style) {
      runs_.back().end += s.size();
    } else {
      runs_.push_back({text_.size(), text_.size() + s.size(), style});
    }
    text_ += s;
  }

  void newLine() { lines_.push_back(runs_.size()); }

  // A blank line between blocks, except between the blocks of a tight
  // list; a list as a whole stands apart from what is around it.
  void beginBlock() {
    bool tight = !lists_.empty() && lists_.back().tight;
    if (emitted_ && (forceBlank_ || !tight)) blankLine();
    forceBlank_ = false;
  }

  void blankLine() {
    // A container whose first line is still to come keeps its mark (a
    // bullet) for that line: a blank line before it gets the indentation.
    std::string prefix;
    for (const Container& c : containers_) prefix += c.rest;
    while (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
    out_ += prefix.empty() ? "\n" : std::string(opts_.margin, ' ') + prefix + "\n";
  }

  void flushLeaf() {
    if (!inLeaf_) return;
    inLeaf_ = false;
    // A code block's final line break leaves an empty last line.
    if (code_ && lines_.size() > 1 && lines_.back() == runs_.size()) lines_.pop_back();
    bool empty = runs_.empty() && rendered_.empty();
    if (empty && !code_) return;
    beginBlock();
    auto rendered = rendered_.begin();
    auto capture = captures_.begin();
    size_t captureStart = 0;
    for (size_t k = 0; k < lines_.size(); ++k) {
      if (capture != captures_.end() && capture->first == k) captureStart = out_.size();
      if (rendered != rendered_.end() && rendered->line == k) {
        // (The output never changes behind the line being written.)
        out_.append(out_, rendered->part->at, rendered->part->size);
        emitted_ = true;
        ++rendered;
      } else {
        emitLine(runs_.data() + lines_[k], runs_.data() + (k + 1 < lines_.size() ? lines_[k + 1] : runs_.size()),
                 !code_);
      }
      if (capture != captures_.end() && capture->last == k) {
        *capture->into = {captureStart, out_.size() - captureStart};
        ++capture;
      }
    }
    code_ = false;
  }

  // Writes the prefix of the next line into the output; its display width
  // (blanks only, unless a container adds its marks).
  int writePrefix() {
    const size_t start = out_.size();
    out_.append(static_cast<size_t>(opts_.margin), ' ');
    for (Container& c : containers_) {
      out_ += c.firstUsed ? c.rest : c.first;
      c.firstUsed = true;
    }
    if (code_) out_.append(static_cast<size_t>(opts_.codeMargin), ' ');
    const std::string_view prefix = std::string_view(out_).substr(start);
    return containers_.empty() ? static_cast<int>(prefix.size()) : static_cast<int>(text::DisplayWidth(prefix));
  }

  // Writes one source line, wrapped when wrap is set, straight into the
  // output.
  void emitLine(const Run* first, const Run* last, bool wrap) {
    emitted_ = true;
    size_t lineStart = out_.size();
    int avail = opts_.wordWrap - writePrefix();
    size_t prefixSize = out_.size() - lineStart;
    if (avail < 1) avail = 1;

    if (!wrap || fits(first, last, avail)) {
      // No break anywhere: the runs as they are.
      unsigned active = kPlain;
      for (const Run* run = first; run != last; ++run) {
        setStyle(active, run->style);
        out_.append(text_, run->begin, run->end - run->begin);
      }
      endLine(lineStart, prefixSize, active);
      return;
    }

    // Words and the blanks between them, each with its style and width. A
    // run never follows one of its own style, so a word split across runs
    // is split by a change of style too.
    pieces_.clear();
    for (const Run* run = first; run != last; ++run) {
      std::string_view t = std::string_view(text_).substr(run->begin, run->end - run->begin);
      size_t i = 0;
      while (i < t.size()) {
        bool blank = t[i] == ' ';
        size_t j = i;
        // A word of printable ASCII is as wide as it is long.
        bool printable = true;
        if (blank) {
          while (j < t.size() && t[j] == ' ') ++j;
        } else {
          for (; j < t.size() && t[j] != ' '; ++j) {
            const auto c = static_cast<unsigned char>(t[j]);
            printable = printable && c > 0x20 && c < 0x7F;
          }
        }
        std::string_view piece = t.substr(i, j - i);
        int width = blank || printable ? static_cast<int>(piece.size()) : static_cast<int>(text::DisplayWidth(piece));
        pieces_.push_back({piece, run->style, blank, width});
        i = j;
      }
    }
    const size_t hang = hangingIndent(first, last, avail);
    // Words split across runs of different styles still wrap as one word.
    unsigned active = kPlain;
    int width = 0;
    bool lineHasWord = false;
    auto writePiece = [&](const Piece& p) {
      setStyle(active, p.style);
      out_ += p.text;
      width += p.width;
    };
    size_t k = 0;
    while (k < pieces_.size()) {
      if (pieces_[k].blank) {
        // A blank run: written unless a break follows it.
        size_t w = k + 1;
        int wordWidth = 0;
        while (w < pieces_.size() && !pieces_[w].blank) wordWidth += pieces_[w++].width;
        int blankWidth = pieces_[k].width;
        if (wrap && lineHasWord && w > k + 1 && width + blankWidth + wordWidth > avail) {
          endLine(lineStart, prefixSize, active);
          lineStart = out_.size();
          avail = std::max(1, opts_.wordWrap - writePrefix());
          prefixSize = out_.size() - lineStart;
          for (size_t n = 0; n < hang; ++n) out_ += kNoBreakSpace;
          width = static_cast<int>(hang);
          lineHasWord = false;
        } else {
          writePiece(pieces_[k]);
        }
        ++k;
        continue;
      }
      writePiece(pieces_[k]);
      lineHasWord = true;
      ++k;
    }
    endLine(lineStart, prefixSize, active);
  }

  // The columns that the continuation lines of a wrapped line are indented
  // by: its leading no-break spaces, when the option is set and they leave
  // at least kHangingRoom columns of the avail ones.
  size_t hangingIndent(const Run* first, const Run* last, int avail) const {
    constexpr int kHangingRoom = 20;
    if (!opts_.hangingIndent) return 0;
    size_t n = 0;
    for (const Run* run = first; run != last; ++run) {
      size_t at = run->begin;
      while (at + 1 < run->end && text_[at] == '\xc2' && text_[at + 1] == '\xa0') {
        at += 2;
        ++n;
      }
      if (at != run->end) break;
    }
    return static_cast<int>(n) + kHangingRoom <= avail ? n : 0;
  }

  // The runs are no wider than avail.
  bool fits(const Run* first, const Run* last, int avail) const {
    // No character is wider than its bytes are many.
    if (first == last || last[-1].end - first->begin <= static_cast<size_t>(avail)) return true;
    size_t width = 0;
    for (const Run* run = first; run != last; ++run) {
      width += text::DisplayWidth(std::string_view(text_).substr(run->begin, run->end - run->begin));
      if (width > static_cast<size_t>(avail)) return false;
    }
    return true;
  }

  void setStyle(unsigned& active, unsigned style) {
    if (style == active || !opts_.styled) return;
    if (active != kPlain) out_ += kReset;
    if (style != kPlain) out_ += sgr(style);
    active = style;
  }

  // Ends the line that started at lineStart with a prefix of prefixSize
  // bytes: styles reset, blanks at its end dropped (a line of nothing
  // keeps no blanks at all, those of its prefix neither).
  void endLine(size_t lineStart, size_t prefixSize, unsigned& active) {
    if (active != kPlain) out_ += kReset;
    active = kPlain;
    const size_t textStart = lineStart + prefixSize;
    size_t end = out_.size();
    while (end > textStart && out_[end - 1] == ' ') --end;
    if (end == textStart) {
      while (end > lineStart && out_[end - 1] == ' ') --end;
    }
    out_.resize(end);
    // (A line of nothing has lost its prefix too: it may end before textStart.)
    if (opts_.plainNoBreakSpaces && end > textStart) plainSpaces(textStart);
    out_ += '\n';
  }

  // Every U+00A0 of the output from byte from on becomes a plain space.
  void plainSpaces(size_t from) {
    char* data = out_.data();
    const size_t size = out_.size();
    const void* found = std::memchr(data + from, '\xc2', size - from);
    if (found == nullptr) return;
    size_t read = static_cast<size_t>(static_cast<const char*>(found) - data);
    size_t write = read;
    // From one U+00A0 (or lone 0xC2) to the next, the run of them (help's
    // indentation) a pair at a time and the text after it in one move.
    while (true) {
      // (Two at a time while they come in pairs.)
      while (read + 4 <= size && std::memcmp(data + read, "\xc2\xa0\xc2\xa0", 4) == 0) {
        data[write++] = ' ';
        data[write++] = ' ';
        read += 4;
      }
      if (read >= size) break;
      if (data[read] != '\xc2') {
        // The pairs ran up to other text: move it as below.
      } else if (read + 1 < size && data[read + 1] == '\xa0') {
        data[write++] = ' ';
        read += 2;
      } else {
        data[write++] = data[read++];
      }
      if (read < size && data[read] == '\xc2') continue;
      const void* next = read < size ? std::memchr(data + read, '\xc2', size - read) : nullptr;
      const size_t stop = next == nullptr ? size : static_cast<size_t>(static_cast<const char*>(next) - data);
      if (write != read) std::memmove(data + write, data + read, stop - read);
      write += stop - read;
      read = stop;
      if (next == nullptr) break;
    }
    out_.resize(write);
  }

  struct Piece {
    std::string_view text;
    unsigned style;
    bool blank;
    int width;
  };

  const TerminalOptions& opts_;
  std::string out_;
  std::vector<Piece> pieces_;  // of the line being written
  struct Rendered {
    size_t line;
    const OutputPart* part;
  };
  struct Capture {
    size_t first;
    size_t last;
    OutputPart* into;
  };
  // Of the leaf being read, in the order of their lines.
  std::vector<Rendered> rendered_;
  std::vector<Capture> captures_;
  std::vector<Container> containers_;
  std::vector<ListState> lists_;
  std::vector<unsigned> styles_;
  std::vector<std::pair<std::string, size_t>> links_;
  // The leaf being read: its text, its runs in order, and the run each
  // of its lines starts with.
  std::string text_;
  std::vector<Run> runs_;
  std::vector<size_t> lines_;
  unsigned leafStyle_ = kPlain;
  unsigned headingLevel_ = 0;
  bool inLeaf_ = false;
  bool code_ = false;
  bool emitted_ = false;
  bool forceBlank_ = false;
};

// Help indents by a few blanks: sixteen no-break spaces are written at once.
constexpr std::string_view kNoBreakSpaces =
    "\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0\u00a0";
constexpr std::string_view kBullet = "\u2022";

// The blanks that start a line.
size_t leadingBlanks(std::string_view line) {
  size_t lead = 0;
  while (lead < line.size() && line[lead] == ' ') ++lead;
  return lead;
}

// The backticks that open a fenced code block on this line (a run of three
// or more at its start, no backtick after them), else 0. A help line's
// blanks become no-break spaces: only a fence at the start of the line
// opens a block.
size_t openingFence(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && line[n] == '`') ++n;
  if (n < 3 || line.find('`', n) != std::string_view::npos) return 0;
  return n;
}

// Whether the line closes a block opened by fence backticks: at most three
// blanks, at least as many backticks, then nothing but blanks.
bool closesFence(std::string_view line, size_t fence) {
  const size_t lead = leadingBlanks(line);
  if (lead > 3) return false;
  size_t n = 0;
  while (lead + n < line.size() && line[lead + n] == '`') ++n;
  if (n < fence) return false;
  for (size_t i = lead + n; i < line.size(); ++i) {
    if (line[i] != ' ' && line[i] != '\t') return false;
  }
  return true;
}

// The stars of a line that LinesAsMarkdown makes bullets, in order: a star
// between blanks, the matches taken from the left (a bullet's blanks start
// no other), and a "* " right after the line's lead leading blanks.
void findBullets(std::string_view line, size_t lead, std::vector<size_t>& out) {
  size_t free = lead;  // where a match may start
  if (lead > 0 && lead + 1 < line.size() && line[lead] == '*' && line[lead + 1] == ' ') {
    out.push_back(lead);
    free = lead + 2;
  }
  for (size_t from = free; from < line.size();) {
    const void* found = std::memchr(line.data() + from, '*', line.size() - from);
    if (found == nullptr) break;
    const size_t star = static_cast<size_t>(static_cast<const char*>(found) - line.data());
    if (star > free && line[star - 1] == ' ' && star + 1 < line.size() && line[star + 1] == ' ') {
      out.push_back(star);
      free = star + 2;
    }
    from = star + 1;
  }
}

// Help and most other texts are plain paragraphs with hard line breaks,
// strong and emphasised words, inline code, level-2 headings and fenced
// examples. Such a document is read here in one pass and handed to the
// renderer as the parser would hand it; anything else (lists, quotes,
// links, entities, automatic links, underscores that could mark
// emphasis, inline code other than single backticks on one line) goes to the
// parser. The checks are deliberately narrower than the Markdown rules.
//
// With helpLines the source is lines as LinesAsMarkdown takes them, read as
// the Markdown it makes of them: leading blanks stand for no-break spaces,
// the stars it makes bullets for bullets, and every non-empty line ends in
// a hard break.
class SimpleReader {
 public:
  SimpleReader(std::string_view source, Renderer& r, bool helpLines = false)
      : src_(source), r_(r), helpLines_(helpLines), keepsPassages_(helpLines && source.size() >= kRepeatingSize) {
    // Room for about a line in sixty bytes at half load, so the table of
    // passages kept seldom grows.
    if (keepsPassages_) growPassages(source.size() / 30);
  }

  // False: the document is outside the simple form (the renderer is then
  // half-fed and must be dropped).
  bool Read() {
    size_t pos = 0;
    while (pos < src_.size()) {
      std::string_view line = lineAt(pos);
      if (line.empty()) {
        pos = next(pos, line);
        continue;
      }
      if (line[0] == '#') {
        if (!heading(line)) return false;
        pos = next(pos, line);
      } else if (line[0] == '`') {
        if (!code(pos)) return false;
      } else {
        if (!paragraph(pos)) return false;
      }
    }
    return true;
  }

 private:
  // Bytes that the paragraph reader looks at: the marks of Markdown it
  // knows, control characters and the starts of multi-byte characters.
  using Noted = text::ByteSet<true, true, '\\', '`', '<', '&', ']', '_', '*'>;

  // Byte i starts a valid multi-byte character (a control character or a
  // broken sequence is not): its length, else 0.
  static size_t wideAt(std::string_view s, size_t i) {
    if (isNoBreakSpace(s, i)) return 2;
    if (static_cast<unsigned char>(s[i]) < 0x80) return 0;
    text::DecodedRune r = text::DecodeRune(s.substr(i));
    return r.rune == text::kRuneError && r.size <= 1 ? 0 : r.size;
  }

  // No control characters, valid UTF-8.
  static bool plainLine(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x20 && c < 0x7F) continue;
      const size_t n = wideAt(s, i);
      if (n == 0) return false;
      i += n - 1;
    }
    return true;
  }

  std::string_view lineAt(size_t pos) const {
    size_t nl = src_.find('\n', pos);
    return src_.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
  }
  size_t next(size_t pos, std::string_view line) const { return std::min(src_.size(), pos + line.size() + 1); }

  static std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  }

  static bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
  static bool isNoBreakSpace(std::string_view s, size_t i) {
    return i + 1 < s.size() && s[i] == '\xc2' && s[i + 1] == '\xa0';
  }

  // "## WORDS": a level-2 heading of letters, digits and blanks.
  bool heading(std::string_view line) {
    if (line.size() < 4 || line.substr(0, 3) != "## ") return false;
    std::string_view title = trimRight(line.substr(3));
    if (title.empty() || title[0] == ' ') return false;
    for (char c : title) {
      if (!isAlnum(c) && c != ' ') return false;
    }
    MD_BLOCK_H_DETAIL detail{};
    detail.level = 2;
    r_.EnterBlock(MD_BLOCK_H, &detail);
    r_.Text(MD_TEXT_NORMAL, title.data(), static_cast<MD_SIZE>(title.size()));
    r_.LeaveBlock(MD_BLOCK_H, &detail);
    return true;
  }

  static bool isFence(std::string_view line, bool opening) {
    if (line.substr(0, 3) != "```") return false;
    std::string_view rest = trimRight(line.substr(3));
    if (!opening) return rest.empty();
    for (char c : rest) {
      if (!isAlnum(c)) return false;
    }
    return true;
  }

  // A fenced block of at least one line, closed by a plain fence; no
  // line inside looks like a fence.
  bool code(size_t& pos) {
    std::string_view open = lineAt(pos);
    if (!isFence(open, true)) return false;
    const size_t first = next(pos, open);
    size_t at = first;
    while (true) {
      if (at >= src_.size()) return false;  // never closed
      std::string_view line = lineAt(at);
      if (isFence(line, false)) break;
      if (trimLeft(line).substr(0, 3) == "```" || !plainLine(line)) return false;
      at = next(at, line);
    }
    if (at == first) return false;
    MD_BLOCK_CODE_DETAIL detail{};
    r_.EnterBlock(MD_BLOCK_CODE, &detail);
    for (size_t p = first; p < at;) {
      std::string_view line = lineAt(p);
      // (A help line inside a fence is code as written too.)
      r_.Text(MD_TEXT_CODE, line.data(), static_cast<MD_SIZE>(line.size()));
      r_.Text(MD_TEXT_CODE, "\n", 1);
      p = next(p, line);
    }
    r_.LeaveBlock(MD_BLOCK_CODE, &detail);
    pos = next(at, lineAt(at));
    return true;
  }

  static std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
  }

  // Whether a paragraph line may start with this: nothing that opens
  // another block or is indentation.
  static bool safeStart(std::string_view line) {
    if (isNoBreakSpace(line, 0)) return true;
    const auto c = static_cast<unsigned char>(line[0]);
    if (c >= 0x80) return true;
    if (c >= '0' && c <= '9') {
      size_t i = 0;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
      return i == line.size() || (line[i] != '.' && line[i] != ')');
    }
    return isAlnum(static_cast<char>(c)) || c == '{' || c == '}' || c == '"' || c == '(' || c == '\'';
  }

  enum class Kind { Space, Punct, Other, Unknown };
  // The class of the character before (or at) byte i of line, as the
  // emphasis rules see it; the line's ends count as white space.
  static Kind kindBefore(std::string_view s, size_t i) {
    if (i == 0) return Kind::Space;
    const auto c = static_cast<unsigned char>(s[i - 1]);
    if (c < 0x80) return kindOf(static_cast<char>(c));
    if (i >= 2 && isNoBreakSpace(s, i - 2)) return Kind::Space;
    return Kind::Unknown;
  }
  static Kind kindAt(std::string_view s, size_t i) {
    if (i >= s.size()) return Kind::Space;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return kindOf(static_cast<char>(c));
    return isNoBreakSpace(s, i) ? Kind::Space : Kind::Unknown;
  }
  static Kind kindOf(char c) {
    if (c == ' ') return Kind::Space;
    if (isAlnum(c)) return Kind::Other;
    return Kind::Punct;  // printable ASCII that is neither
  }

  // Inline code marks, runs of stars and escaping backslashes, in the
  // order they stand.
  enum class MarkKind { Code, Stars, Escape };
  struct Mark {
    size_t line;
    size_t at;
    size_t length;
    MarkKind kind;
    bool opens;   // inline code: the first backtick
    size_t star;  // a run of stars: its index in stars_
  };

  // A run of one or two stars: it opens or closes a span of its length, or
  // stays text.
  struct StarRun {
    size_t length;
    MD_SPANTYPE span;
    bool opens;
    bool paired = false;
  };

  void emitStars(const StarRun& run, const char* text) {
    if (!run.paired) {
      r_.CheckedText(std::string_view(text, run.length));
    } else if (run.opens) {
      r_.EnterSpan(run.span, nullptr);
    } else {
      r_.LeaveSpan(run.span, nullptr);
    }
  }

  // Consecutive non-blank lines that the simple form can take whole.
  bool paragraph(size_t& pos) {
    lines_.clear();
    marks_.clear();
    stars_.clear();
    bullets_.clear();
    chunks_.clear();
    std::vector<size_t> open;  // openers not yet closed, indexes into stars_
    bool inCode = false;       // an inline code span runs on from a line above
    size_t at = pos;
    // The lines from chunkLine (at chunkAt) on started with nothing open.
    size_t chunkLine = 0;
    size_t chunkAt = at;
    std::string_view chunkFirstLine;
    while (at < src_.size()) {
      std::string_view line = lineAt(at);
      if (line.empty() || line[0] == '#' || line[0] == '`') break;
      if (keepsPassages_ && open.empty() && !inCode) {
        if (const Rendered* done = renderedFrom(at, line)) {
          lines_.push_back({{}, {}, true, 0, &done->output});
          at = std::min(src_.size(), at + done->source.size() + 1);
          continue;
        }
        chunkLine = lines_.size();
        chunkAt = at;
        chunkFirstLine = line;
      }
      // A help line's leading blanks are no-break spaces, outside content.
      const size_t lead = helpLines_ ? leadingBlanks(line) : 0;
      if (lead == 0 && !safeStart(line)) return false;
      const size_t index = lines_.size();
      std::string_view content = trimRight(line.substr(lead));
      // Its bullets, as offsets into content: text, whatever they stand in.
      const size_t firstBullet = bullets_.size();
      if (helpLines_) {
        lineBullets_.clear();
        findBullets(line, lead, lineBullets_);
        for (size_t b : lineBullets_) bullets_.push_back({index, b - lead});
      }
      size_t nextBullet = firstBullet;
      size_t from = 0;
      if (inCode) {
        // Everything up to the closing backtick is the span's text.
        const size_t close = content.find('`');
        if (close != std::string_view::npos) {
          // (Right after a help line's no-break spaces it is not at the start.)
          if ((close == 0 && lead == 0) || (close > 0 && content[close - 1] == ' ') ||
              (close + 1 < content.size() && content[close + 1] == '`')) {
            return false;
          }
          marks_.push_back({index, close, 1, MarkKind::Code, false, 0});
          inCode = false;
        }
        from = close == std::string_view::npos ? content.size() : close + 1;
      } else {
        // The no-break spaces that indent help lines hold no marks.
        while (isNoBreakSpace(content, from)) from += 2;
      }
      for (size_t i = Noted::Find(content, from); i < content.size(); i = Noted::Find(content, i + 1)) {
        const char c = content[i];
        switch (c) {
          case '\\':
            // A backslash before punctuation makes it text and is dropped;
            // one at the end of a line breaks it.
            if (i + 1 == content.size()) return false;
            if (const auto next = static_cast<unsigned char>(content[i + 1]);
                next > 0x20 && next < 0x7F && !isAlnum(static_cast<char>(next))) {
              marks_.push_back({index, i, 1, MarkKind::Escape, false, 0});
              ++i;
            }
            break;
          case '`': {
            // Inline code on one line between single backticks, its text
            // neither starting nor ending with a blank.
            // A span that runs on to a later line of the paragraph takes
            // the line break as a blank.
            const size_t close = content.find('`', i + 1);
            if (i + 1 == content.size() || close == i + 1 || content[i + 1] == ' ' ||
                (close != std::string_view::npos &&
                 (content[close - 1] == ' ' || (close + 1 < content.size() && content[close + 1] == '`')))) {
              return false;
            }
            marks_.push_back({index, i, 1, MarkKind::Code, true, 0});
            if (close == std::string_view::npos) {
              inCode = true;
              i = content.size();
              break;
            }
            marks_.push_back({index, close, 1, MarkKind::Code, false, 0});
            i = close;
            break;
          }
          case '<': {
            // Markup is shown as text; only an automatic link is not.
            const size_t close = content.find('>', i);
            if (close != std::string_view::npos && content.substr(i, close - i).find_first_of(":@") != std::string_view::npos) {
              return false;
            }
            break;
          }
          case '&':
            if (i + 1 < content.size() && (isAlnum(content[i + 1]) || content[i + 1] == '#')) return false;
            break;
          case ']':
            if (i + 1 < content.size() && content[i + 1] == '(') return false;
            break;
          case '_': {
            size_t j = i;
            while (j < content.size() && content[j] == '_') ++j;
            // Between letters or digits an underscore is a letter.
            if (i == 0 || j == content.size() || !isAlnum(content[i - 1]) || !isAlnum(content[j])) return false;
            i = j - 1;
            break;
          }
          case '*': {
            while (nextBullet < bullets_.size() && bullets_[nextBullet].at < i) ++nextBullet;
            if (nextBullet < bullets_.size() && bullets_[nextBullet].at == i) break;  // a bullet
            size_t j = i;
            while (j < content.size() && content[j] == '*') ++j;
            const Kind before = kindBefore(content, i), after = kindAt(content, j);
            if (before == Kind::Unknown || after == Kind::Unknown) return false;
            const bool left = after != Kind::Space && (after != Kind::Punct || before != Kind::Other);
            const bool right = before != Kind::Space && (before != Kind::Punct || after != Kind::Other);
            // A closer that does not end the innermost opener of its
            // length reads in ways the parser settles; an opener never
            // closed and a closer with nothing open stay text. A run that
            // could do both closes the innermost opener when that has its
            // length (equal lengths pass the rule of three) and else opens.
            if (left || right) {
              if (j - i > 2) return false;
              const MD_SPANTYPE span = j - i == 2 ? MD_SPAN_STRONG : MD_SPAN_EM;
              bool closes = false;
              if (right && !open.empty()) {
                StarRun& opener = stars_[open.back()];
                if (opener.length != j - i) return false;
                opener.paired = true;
                open.pop_back();
                closes = true;
              }
              const bool opens = left && !closes;
              marks_.push_back({index, i, j - i, MarkKind::Stars, false, stars_.size()});
              stars_.push_back({j - i, span, opens, closes});
              if (opens) open.push_back(stars_.size() - 1);
            }
            i = j - 1;
            break;
          }
          default: {
            const size_t n = wideAt(content, i);
            if (n == 0) return false;
            i += n - 1;
            break;
          }
        }
      }
      lines_.push_back({content, line.substr(lead + content.size()),
                        helpLines_ || line.size() - lead - content.size() >= 2, lead});
      if (keepsPassages_ && open.empty() && !inCode) {
        keepRendered(chunkLine, index, src_.substr(chunkAt, at + line.size() - chunkAt), chunkFirstLine);
      }
      at = next(at, line);
    }
    if (inCode) return false;  // never closed: the backtick is text
    pos = at;
    r_.EnterBlock(MD_BLOCK_P, nullptr);
    size_t d = 0;
    size_t bullet = 0;
    bool codeOpen = false;
    // Text of line n from done up to end, its bullets written as such.
    auto text = [&](size_t n, const char* data, size_t done, size_t end) {
      for (; bullet < bullets_.size() && bullets_[bullet].line == n && bullets_[bullet].at < end; ++bullet) {
        const size_t b = bullets_[bullet].at;
        if (b > done) r_.CheckedText(std::string_view(data + done, b - done));
        r_.CheckedText(kBullet);
        done = b + 1;
      }
      if (end > done) r_.CheckedText(std::string_view(data + done, end - done));
    };
    auto chunk = chunks_.begin();
    size_t chunkFirst = 0;  // the renderer's line of the chunk's first line
    for (size_t n = 0; n < lines_.size(); ++n) {
      const bool last = n + 1 == lines_.size();
      if (lines_[n].rendered != nullptr) {
        r_.RenderedLine(lines_[n].rendered);
        if (!last) r_.ParagraphBreak();
        continue;
      }
      if (chunk != chunks_.end() && chunk->first == n) chunkFirst = r_.LeafLine();
      std::string_view content = lines_[n].content;
      noBreakSpaces(lines_[n].lead);
      size_t done = 0;
      for (; d < marks_.size() && marks_[d].line == n; ++d) {
        const Mark& m = marks_[d];
        if (m.at > done) text(n, content.data(), done, m.at);
        if (m.kind == MarkKind::Stars) {
          emitStars(stars_[m.star], content.data() + m.at);
        } else if (m.kind == MarkKind::Escape) {
          // The backslash goes; the character after it is text.
        } else if (m.opens) {
          r_.EnterSpan(MD_SPAN_CODE, nullptr);
          codeOpen = true;
        } else {
          r_.LeaveSpan(MD_SPAN_CODE, nullptr);
          codeOpen = false;
        }
        done = m.at + m.length;
      }
      // Inside code the blanks at the end of a line stay, and the line
      // break is a blank.
      const size_t end = content.size() + (codeOpen && !last ? lines_[n].trailing.size() : 0);
      if (end > done) text(n, content.data(), done, end);
      // The hard break's blanks of a help line, inside code too.
      if (helpLines_ && codeOpen && !last) r_.CheckedText("  ");
      if (chunk != chunks_.end() && chunk->last == n) {
        r_.CaptureLines(chunkFirst, r_.LeafLine(), &chunk->rendered->output);
        ++chunk;
      }
      if (last) continue;
      if (codeOpen) {
        r_.CheckedText(" ");
      } else if (lines_[n].hardBreak) {
        r_.ParagraphBreak();
      } else {
        r_.Text(MD_TEXT_SOFTBR, "\n", 1);
      }
    }
    r_.LeaveBlock(MD_BLOCK_P, nullptr);
    return true;
  }

  // count no-break spaces as text (of a paragraph or a code line).
  void noBreakSpaces(size_t count) {
    const size_t perChunk = kNoBreakSpaces.size() / kNoBreakSpace.size();
    while (count > 0) {
      const size_t take = std::min(count, perChunk);
      r_.CheckedText(kNoBreakSpaces.substr(0, take * kNoBreakSpace.size()));
      count -= take;
    }
  }

  struct SourceLine {
    std::string_view content;   // without the blanks at its end (and a help line's at its start)
    std::string_view trailing;  // those blanks
    bool hardBreak;
    size_t lead = 0;  // a help line's leading blanks
    // Lines written before, byte for byte the same: their output, which
    // stands for them all.
    const OutputPart* rendered = nullptr;
  };

  // Help repeats long passages line for line (a group's "Mutually exclusive
  // with" list under each of its flags). Lines that start and end with no
  // emphasis or code open read and render the same wherever they stand in a
  // paragraph of help lines, so such a passage seen before is written as its
  // output then. Only passages this long are kept: a short line is cheaper
  // to read again than to look up. Help shorter than kRepeatingSize has too
  // little that comes again to pay for keeping anything.
  static constexpr size_t kRenderedMinimum = 16;
  static constexpr size_t kRepeatingSize = 32 * 1024;
  struct Rendered {
    std::string_view source;  // whole lines, without the last line break
    OutputPart output;        // filled in when its paragraph is flushed
    const Rendered* next;     // kept before, with the same first line
  };
  struct Chunk {
    size_t first;  // in lines_
    size_t last;
    Rendered* rendered;
  };

  // The passage kept that starts at this line, at source offset at.
  const Rendered* renderedFrom(size_t at, std::string_view line) const {
    if (passagesKept_ == 0) return nullptr;
    for (const Rendered* r = slotOf(line).newest; r != nullptr; r = r->next) {
      const size_t end = at + r->source.size();
      if (end <= src_.size() && (end == src_.size() || src_[end] == '\n') &&
          src_.compare(at, r->source.size(), r->source) == 0) {
        return r;
      }
    }
    return nullptr;
  }

  // Lines first to last of the paragraph, with this source (its first line
  // firstLine), started and ended with nothing open: kept when long enough.
  void keepRendered(size_t first, size_t last, std::string_view source, std::string_view firstLine) {
    if (source.size() < kRenderedMinimum) return;
    if (2 * (passagesKept_ + 1) > passages_.size()) growPassages(2 * passages_.size());
    PassageSlot& slot = slotOf(firstLine);
    if (slot.newest == nullptr) {
      slot.firstLine = firstLine;
      ++passagesKept_;
    }
    Rendered& kept = rendered_.emplace_back(Rendered{source, {}, slot.newest});
    slot.newest = &kept;
    chunks_.push_back({first, last, &kept});
  }

  // The passages kept, by their first line, in a table of open addressing
  // (no allocation per passage): a slot holds the newest passage with its
  // first line, the older ones chained behind it.
  struct PassageSlot {
    std::string_view firstLine;
    const Rendered* newest = nullptr;
  };

  // The slot of this first line, or the empty one where it would go.
  const PassageSlot& slotOf(std::string_view line) const {
    const size_t mask = passages_.size() - 1;
    for (size_t i = LineHash{}(line) >> passageShift_;; i = (i + 1) & mask) {
      const PassageSlot& slot = passages_[i];
      if (slot.newest == nullptr || slot.firstLine == line) return slot;
    }
  }
  PassageSlot& slotOf(std::string_view line) {
    return const_cast<PassageSlot&>(static_cast<const SimpleReader*>(this)->slotOf(line));
  }

  // A table of at least `least` slots (a power of two) holding what the
  // table holds now.
  void growPassages(size_t least) {
    size_t size = 64;
    int bits = 6;
    while (size < least) {
      size *= 2;
      ++bits;
    }
    std::vector<PassageSlot> old = std::exchange(passages_, std::vector<PassageSlot>(size));
    passageShift_ = 64 - bits;
    for (const PassageSlot& slot : old) {
      if (slot.newest != nullptr) slotOf(slot.firstLine) = slot;
    }
  }
  struct Bullet {
    size_t line;
    size_t at;  // in the line's content
  };

  std::string_view src_;
  Renderer& r_;
  const bool helpLines_;
  const bool keepsPassages_;
  std::vector<SourceLine> lines_;
  std::vector<Bullet> bullets_;      // of the paragraph, in order
  std::vector<size_t> lineBullets_;  // of one line, scratch
  std::vector<Mark> marks_;
  std::vector<StarRun> stars_;
  std::vector<Chunk> chunks_;  // of the paragraph, to be kept
  std::deque<Rendered> rendered_;
  // Lines of help differ in their length and their last words far more
  // often than anywhere else: a hash of those is cheaper than of every byte.
  // (Its high bits are the mixed ones.)
  struct LineHash {
    uint64_t operator()(std::string_view line) const noexcept {
      uint64_t tail = 0;
      if (line.size() >= sizeof tail) {
        std::memcpy(&tail, line.data() + line.size() - sizeof tail, sizeof tail);
      } else {
        std::memcpy(&tail, line.data(), line.size());
      }
      return (tail ^ line.size()) * 0x9E3779B97F4A7C15ull;
    }
  };
  std::vector<PassageSlot> passages_;
  size_t passagesKept_ = 0;  // slots in use
  int passageShift_ = 64;
};

Result<std::string> renderByParser(std::string_view source, const TerminalOptions& options) {
  Renderer r(options, source.size());
  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = MD_FLAG_NOHTML;
  parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->EnterBlock(t, d); };
  parser.leave_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->LeaveBlock(t, d); };
  parser.enter_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->EnterSpan(t, d); };
  parser.leave_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<Renderer*>(u)->LeaveSpan(t, d); };
  parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
    return static_cast<Renderer*>(u)->Text(t, s, n);
  };
  int rc = md_parse(source.data(), static_cast<MD_SIZE>(source.size()), &parser, &r);
  if (rc != 0) return errors::New("render markdown: the parser failed");
  return r.Finish();
}

}  // namespace

std::optional<std::string> RenderSimpleForTerminal(std::string_view source, const TerminalOptions& options) {
  Renderer r(options, source.size());
  if (!SimpleReader(source, r).Read()) return std::nullopt;
  return r.Finish();
}

Result<std::string> RenderForTerminalByParser(std::string_view source, const TerminalOptions& options) {
  return renderByParser(source, options);
}

Result<std::string> RenderForTerminal(std::string_view source, const TerminalOptions& options) {
  if (auto simple = RenderSimpleForTerminal(source, options)) return std::move(*simple);
  return renderByParser(source, options);
}

std::string LinesAsMarkdown(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::vector<size_t> bullets;
  size_t fence = 0;  // the backticks of the fenced block the line is in; 0: none
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (fence > 0 || openingFence(line) > 0) {
      // Code is copied from the page into a shell: its lines stay as
      // written, without no-break spaces, bullets or the blanks of a hard
      // break (after a backslash those would end the command line).
      if (fence == 0) {
        fence = openingFence(line);
      } else if (closesFence(line, fence)) {
        fence = 0;
      }
      out.append(line);
    } else if (!line.empty()) {
      const size_t lead = leadingBlanks(line);
      for (size_t n = lead; n > 0;) {
        const size_t take = std::min(n, kNoBreakSpaces.size() / kNoBreakSpace.size());
        out.append(kNoBreakSpaces.data(), take * kNoBreakSpace.size());
        n -= take;
      }
      bullets.clear();
      findBullets(line, lead, bullets);
      size_t done = lead;
      for (size_t b : bullets) {
        out.append(line.data() + done, b - done);
        out += kBullet;
        done = b + 1;
      }
      out.append(line.data() + done, line.size() - done);
      out.append("  ", 2);
    }
    if (nl == std::string_view::npos) break;
    out += '\n';
    start = nl + 1;
  }
  return out;
}

Result<std::string> RenderLinesForTerminal(std::string_view lines, const TerminalOptions& options) {
  {
    Renderer r(options, lines.size() + lines.size() / 4);
    if (SimpleReader(lines, r, true).Read()) return r.Finish();
  }
  return renderByParser(LinesAsMarkdown(lines), options);
}

}  // namespace tarvix::markdown
