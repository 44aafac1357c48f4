#include "cli/usage/flags_block.h"

#include <algorithm>

namespace tarvix::usage {

namespace {

int headerWidth(const FlagsUsageBlock& b) {
  size_t n = b.Name.size() + (b.OneOf ? 7 : 0) + 1;
  for (const Tag& tag : b.Tags) n += tag.size() + 1;
  return static_cast<int>(n);
}

void appendHeaderOnly(std::string& out, const FlagsUsageBlock& b) {
  out += b.Name;
  if (b.OneOf) out += " one of";
  for (const Tag& tag : b.Tags) (out += ' ') += tag;
  out += ':';
}

// Appends n blanks from a stock of them. A fill with append(n, ' ') here
// made the compiler stop inlining that fill in the help text code built in
// the same unit, which fills for every line of every help.
void appendBlanks(std::string& out, size_t n) {
  static constexpr std::string_view kBlanks = "                                                                ";
  for (; n > kBlanks.size(); n -= kBlanks.size()) out += kBlanks;
  out += kBlanks.substr(0, n);
}

// Whether the block prints no line at all: no header, no group, no flag.
bool printsNothing(const FlagsUsageBlock& b) {
  return b.Name.empty() && b.Lines.empty() && b.Alternatives.empty() &&
         std::all_of(b.SubBlocks.begin(), b.SubBlocks.end(), printsNothing);
}

// Writes a block tree into one text; the print options of the flag lines
// are set up once and only their indents change from line to line.
class BlockPrinter {
 public:
  explicit BlockPrinter(std::string& out) : out_(out) {
    opts_.JSONOptions = MarshalOptions{true, true, false, 2, false};
    opts_.WithTypeDefValue = true;
    opts_.WithType = true;
    opts_.WithTags = true;
    opts_.WithUsage = true;
    opts_.WithMutuallyExclusive = true;
  }

  void Print(const FlagsUsageBlock& b, size_t indent) {
    if (!b.Name.empty()) header(b, indent);
    const size_t inner = indent + 2;
    for (const FlagsUsageBlock& sub : b.SubBlocks) Print(sub, inner);
    for (const FlagsUsageBlock& group : b.Alternatives) {
      header(group, inner);
      bool first = true;
      for (const FlagsUsageBlock& alternative : group.SubBlocks) {
        if (printsNothing(alternative)) continue;
        if (!first) {
          appendBlanks(out_, inner);
          out_ += "or:\n";
        }
        first = false;
        // A named member heads its own lines one level deeper than the
        // group; an unnamed one's lines stand there already.
        Print(alternative, alternative.Name.empty() ? inner : inner + 2);
      }
    }
    if (b.Lines.empty()) return;
    const bool anyShort =
        std::any_of(b.Lines.begin(), b.Lines.end(), [](const FlagUsageLine& l) { return !l.Short.empty(); });
    const int column = b.FlagsUsageIdent();
    opts_.Idents.Flag.clear();
    appendBlanks(opts_.Idents.Flag, inner);
    opts_.Idents.WithShort = anyShort;
    for (const FlagUsageLine& line : b.Lines) {
      opts_.Idents.Usage.clear();
      appendBlanks(opts_.Idents.Usage, static_cast<size_t>(column - static_cast<int>(line.LenToUsage())));
      line.AppendWithIdent(out_, opts_);
      out_ += '\n';
    }
  }

 private:
  // The header line; a description starts in the block's column, and its
  // later lines under its first.
  void header(const FlagsUsageBlock& b, size_t indent) {
    appendBlanks(out_, indent);
    appendHeaderOnly(out_, b);
    if (!b.Description.empty()) {
      const int width = headerWidth(b);
      const size_t pad = static_cast<size_t>(std::max(0, b.UsageIdent() - width));
      const size_t later = indent + static_cast<size_t>(width) + pad + 1;
      appendBlanks(out_, pad + 1);
      std::string_view rest = b.Description;
      for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1)) {
        (out_ += rest.substr(0, nl)) += '\n';
        appendBlanks(out_, later);
      }
      out_ += rest;
    }
    out_ += '\n';
  }

  std::string& out_;
  PrintOptions opts_;
};

}  // namespace

std::string FlagsUsageBlock::HeaderOnly() const {
  std::string h;
  appendHeaderOnly(h, *this);
  return h;
}

int FlagsUsageBlock::FlagsUsageIdent() const {
  int m = headerWidth(*this);
  for (const FlagUsageLine& line : Lines) m = std::max(m, static_cast<int>(line.LenToUsage()));
  return m;
}

int FlagsUsageBlock::UsageIdent() const {
  const int header = headerWidth(*this);
  if (!SubBlocks.empty()) {
    // A named alternative of a one-of group stands one level deeper than
    // the group's header, so the group's column is two more than its own.
    const FlagsUsageBlock& first = SubBlocks.front();
    int v = first.UsageIdent() + (OneOf && !first.Name.empty() ? 4 : 2);
    if (v > header) return v;
  }
  if (!Alternatives.empty()) {
    int v = Alternatives.front().UsageIdent() + 2;
    if (v > header) return v;
  }
  return std::max(FlagsUsageIdent() - 2, header);
}

void FlagsUsageBlock::AppendWithIdent(std::string& out, size_t indent) const { BlockPrinter(out).Print(*this, indent); }

std::string FlagsUsageBlock::PrintWithIdent(size_t indent) const {
  std::string out;
  AppendWithIdent(out, indent);
  return out;
}

}  // namespace tarvix::usage
