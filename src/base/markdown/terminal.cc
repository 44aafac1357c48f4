#include "base/markdown/terminal.h"

#include <md4c.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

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

std::string makeSgr(unsigned style) {
  std::string codes;
  auto add = [&](const char* code) {
    if (!codes.empty()) codes += ';';
    codes += code;
  };
  if (style & kBold) add("1");
  if (style & kItalic) add("3");
  if (style & kUnderline) add("4");
  if (style & kStrike) add("9");
  return "\x1b[" + codes + "m";
}

// The sequence that starts a style, made once per style.
const std::string& sgr(unsigned style) {
  static const std::array<std::string, 16> sequences = [] {
    std::array<std::string, 16> all;
    for (unsigned s = 0; s < all.size(); ++s) all[s] = makeSgr(s);
    return all;
  }();
  return sequences[style & 15u];
}

constexpr std::string_view kReset = "\x1b[0m";

struct Run {
  std::string text;
  unsigned style = kPlain;
};
using Line = std::vector<Run>;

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

class Renderer {
 public:
  explicit Renderer(const TerminalOptions& opts) : opts_(opts) {}

  std::string Finish() {
    flushLeaf();
    return "\n" + out_;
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
        emitLine({{"--------", kPlain}}, false);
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
        links_.push_back({std::string(href.text, href.size), textSize()});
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
      std::string shown = leafText().substr(start);
      if (!href.empty() && shown != href) append(" " + href, current() | kUnderline);
    }
    return 0;
  }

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

 private:
  unsigned current() const { return styles_.empty() ? leafStyle_ : styles_.back(); }

  void startLeaf(unsigned baseStyle) {
    inLeaf_ = true;
    leafStyle_ = baseStyle;
    styles_.clear();
    lines_.assign(1, Line());
    code_ = false;
    headingLevel_ = 0;
  }

  void append(std::string_view s) { append(s, current()); }
  void append(std::string_view s, unsigned style) {
    if (s.empty()) return;
    Line& line = lines_.back();
    if (!line.empty() && line.back().style == style) {
      line.back().text += s;
    } else {
      line.push_back({std::string(s), style});
    }
  }

  void newLine() { lines_.emplace_back(); }

  std::string leafText() const {
    std::string all;
    for (const Line& line : lines_) {
      for (const Run& run : line) all += run.text;
    }
    return all;
  }
  size_t textSize() const { return leafText().size(); }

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
    if (code_ && lines_.size() > 1 && lines_.back().empty()) lines_.pop_back();
    bool empty = std::all_of(lines_.begin(), lines_.end(), [](const Line& l) { return l.empty(); });
    if (empty && !code_) return;
    beginBlock();
    for (const Line& line : lines_) emitLine(line, !code_);
    code_ = false;
  }

  std::string linePrefix() {
    std::string prefix(opts_.margin, ' ');
    for (Container& c : containers_) {
      prefix += c.firstUsed ? c.rest : c.first;
      c.firstUsed = true;
    }
    if (code_) prefix += std::string(opts_.codeMargin, ' ');
    return prefix;
  }

  // Writes one source line, wrapped when wrap is set, straight into the
  // output.
  void emitLine(const Line& line, bool wrap) {
    emitted_ = true;
    std::string curPrefix = linePrefix();
    int avail = opts_.wordWrap - static_cast<int>(text::DisplayWidth(curPrefix));
    if (avail < 1) avail = 1;

    // Words and the blanks between them, each with its style and width. A
    // run never follows one of its own style, so a word split across runs
    // is split by a change of style too.
    pieces_.clear();
    for (const Run& run : line) {
      std::string_view t = run.text;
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
        pieces_.push_back({piece, run.style, blank, width});
        i = j;
      }
    }
    // Words split across runs of different styles still wrap as one word.
    size_t lineStart = out_.size();
    out_ += curPrefix;
    unsigned active = kPlain;
    int width = 0;
    bool lineHasWord = false;
    auto writePiece = [&](const Piece& p) {
      if (p.style != active && opts_.styled) {
        if (active != kPlain) out_ += kReset;
        if (p.style != kPlain) out_ += sgr(p.style);
        active = p.style;
      }
      out_ += p.text;
      width += p.width;
    };
    auto endLine = [&]() {
      if (active != kPlain) out_ += kReset;
      active = kPlain;
      const size_t textStart = lineStart + curPrefix.size();
      while (out_.size() > textStart && out_.back() == ' ') out_.pop_back();
      if (out_.size() == textStart) {
        out_.resize(lineStart);
        out_ += rtrim(curPrefix);
      }
      out_ += '\n';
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
          endLine();
          curPrefix = linePrefix();
          avail = std::max(1, opts_.wordWrap - static_cast<int>(text::DisplayWidth(curPrefix)));
          lineStart = out_.size();
          out_ += curPrefix;
          width = 0;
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
    endLine();
  }

  static std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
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
  std::vector<Container> containers_;
  std::vector<ListState> lists_;
  std::vector<unsigned> styles_;
  std::vector<std::pair<std::string, size_t>> links_;
  std::vector<Line> lines_;
  unsigned leafStyle_ = kPlain;
  unsigned headingLevel_ = 0;
  bool inLeaf_ = false;
  bool code_ = false;
  bool emitted_ = false;
  bool forceBlank_ = false;
};

}  // namespace

Result<std::string> RenderForTerminal(std::string_view source, const TerminalOptions& options) {
  Renderer r(options);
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

}  // namespace tarvix::markdown
