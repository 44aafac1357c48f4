#include "cli/usage/flags_block.h"

#include <algorithm>

#include "base/text/strings.h"

namespace tarvix::usage {

namespace {
}  // namespace

std::string FlagsUsageBlock::HeaderOnly() const {
  std::string h = Name;
  if (OneOf) h += " one of";
  for (const Tag& tag : Tags) h += " " + tag;
  return h + ":";
}

int FlagsUsageBlock::FlagsUsageIdent() const {
  int m = static_cast<int>(HeaderOnly().size());
  for (const FlagUsageLine& line : Lines) m = std::max(m, static_cast<int>(line.LenToUsage()));
  return m;
}

int FlagsUsageBlock::UsageIdent() const {
  int header = static_cast<int>(HeaderOnly().size());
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
  int v = FlagsUsageIdent() - 2;
  return v > header ? v : header;
}

namespace {

std::string header(const FlagsUsageBlock& b, const std::string& indent) {
  std::string h = b.HeaderOnly();
  if (b.Description.empty()) return indent + h;
  int pad = std::max(0, b.UsageIdent() - static_cast<int>(h.size()));
  std::vector<std::string> lines = text::Split(b.Description, "\n");
  std::string out = indent + h + text::Spaces(pad) + " " + lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    out += '\n';
    out += text::Spaces(static_cast<int>(indent.size() + h.size()) + pad);
    (out += ' ') += lines[i];
  }
  return out;
}

}  // namespace

std::string FlagsUsageBlock::PrintWithIdent(const std::string& indent) const {
  std::string out;
  if (!Name.empty()) out += header(*this, indent) + "\n";
  std::string inner = indent + "  ";
  for (const FlagsUsageBlock& sub : SubBlocks) out += sub.PrintWithIdent(inner);
  for (const FlagsUsageBlock& group : Alternatives) {
    out += header(group, inner) + "\n";
    bool first = true;
    for (const FlagsUsageBlock& alternative : group.SubBlocks) {
      // A named member heads its own lines one level deeper than the
      // group; an unnamed one's lines stand there already.
      std::string text = alternative.PrintWithIdent(alternative.Name.empty() ? inner : inner + "  ");
      if (text.empty()) continue;
      if (!first) out += inner + "or:\n";
      first = false;
      out += text;
    }
  }
  bool anyShort = std::any_of(Lines.begin(), Lines.end(), [](const FlagUsageLine& l) { return !l.Short.empty(); });
  int column = FlagsUsageIdent();
  for (const FlagUsageLine& line : Lines) {
    PrintOptions o;
    o.Idents.Flag = inner;
    o.Idents.Usage = text::Spaces(column - static_cast<int>(line.LenToUsage()));
    o.Idents.WithShort = anyShort;
    o.JSONOptions = MarshalOptions{true, true, false, 2, false};
    o.WithTypeDefValue = true;
    o.WithType = true;
    o.WithTags = true;
    o.WithUsage = true;
    o.WithMutuallyExclusive = true;
    out += line.PrintWithIdent(o) + "\n";
  }
  return out;
}

}  // namespace tarvix::usage
