#include "cli/output/diff/unified.h"

#include <dtl/dtl.hpp>
#include <fmt/format.h>

#include <exception>

namespace tarvix::diff {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

namespace {

enum class Op { kKeep, kRemove, kAdd };

struct Edit {
  Op op;
  size_t line;  // index into a (keep, remove) or b (add)
};

// The edit script from the shortest edit sequence, each run of changes
// reordered so that its removals come first.
Result<std::vector<Edit>> editScript(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<Edit> script;
  try {
    dtl::Diff<std::string, std::vector<std::string>> d(a, b);
    d.compose();
    std::vector<Edit> removes, adds;
    auto flush = [&] {
      script.insert(script.end(), removes.begin(), removes.end());
      script.insert(script.end(), adds.begin(), adds.end());
      removes.clear();
      adds.clear();
    };
    for (const auto& [elem, info] : d.getSes().getSequence()) {
      switch (info.type) {
        case dtl::SES_DELETE:
          removes.push_back({Op::kRemove, static_cast<size_t>(info.beforeIdx - 1)});
          break;
        case dtl::SES_ADD:
          adds.push_back({Op::kAdd, static_cast<size_t>(info.afterIdx - 1)});
          break;
        case dtl::SES_COMMON:
          flush();
          script.push_back({Op::kKeep, static_cast<size_t>(info.beforeIdx - 1)});
          break;
      }
    }
    flush();
  } catch (const std::exception& e) {
    return errors::New(e.what());
  }
  return script;
}

// "l,s"; a single line is just "l"; an empty range names the line before it.
std::string rangeText(size_t first, size_t count) {
  if (count == 1) return fmt::format("{}", first);
  if (count == 0) return fmt::format("{},0", first == 0 ? 0 : first - 1);
  return fmt::format("{},{}", first, count);
}

}  // namespace

Result<std::vector<std::string>> UnifiedDiff(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                             int context) {
  auto script = editScript(a, b);
  if (!script.ok()) return script.error();
  const std::vector<Edit>& s = *script;
  const size_t ctx = context < 0 ? 0 : static_cast<size_t>(context);

  // Positions in s of the changes; hunks are built around groups of them.
  std::vector<size_t> changes;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i].op != Op::kKeep) changes.push_back(i);
  }
  std::vector<std::string> out;
  size_t next = 0;
  while (next < changes.size()) {
    // The group ends where more than 2×context unchanged lines follow.
    size_t last = next;
    while (last + 1 < changes.size() && changes[last + 1] - changes[last] - 1 <= 2 * ctx) ++last;
    size_t from = changes[next] >= ctx ? changes[next] - ctx : 0;
    size_t to = std::min(s.size(), changes[last] + ctx + 1);

    // Line numbers (1-based) where the hunk starts in a and in b: one past
    // the lines of each side that come before it.
    size_t aBefore = 0, bBefore = 0;
    for (size_t i = 0; i < from; ++i) {
      if (s[i].op != Op::kAdd) ++aBefore;
      if (s[i].op != Op::kRemove) ++bBefore;
    }
    size_t aCount = 0, bCount = 0;
    std::vector<std::string> body;
    for (size_t i = from; i < to; ++i) {
      switch (s[i].op) {
        case Op::kKeep:
          ++aCount;
          ++bCount;
          body.push_back(" " + a[s[i].line]);
          break;
        case Op::kRemove:
          ++aCount;
          body.push_back("-" + a[s[i].line]);
          break;
        case Op::kAdd:
          ++bCount;
          body.push_back("+" + b[s[i].line]);
          break;
      }
    }
    out.push_back(fmt::format("@@ -{} +{} @@\n", rangeText(aBefore + 1, aCount), rangeText(bBefore + 1, bCount)));
    out.insert(out.end(), body.begin(), body.end());
    next = last + 1;
  }
  return out;
}

}  // namespace tarvix::diff
