// LogQL stream selectors with line filters, written as the log API reads
// them: {a="x",b!="y"} |= "text".
#pragma once

#include <string>
#include <vector>

namespace tarvix::logssdk {

// "=", "!=", "=~" or "!~".
struct MatchOp : std::string {
  using std::string::string;
};
// "|=", "!=", "|~" or "!~".
struct LineFilterOp : std::string {
  using std::string::string;
};

inline const MatchOp kMatchEqual("=");

struct Matcher {
  std::string label;
  MatchOp op;
  std::string value;
};

struct LineFilter {
  LineFilterOp op;
  std::string value;
};

struct LabelSelector {
  std::vector<Matcher> Matchers;
  std::vector<LineFilter> LineFilters;

  // "{" + the matchers joined by "," (label, operator, value in double
  // quotes with escapes) + "}", then " <op> <quoted value>" per line filter.
  // No matchers give "{}".
  std::string String() const;
};

}  // namespace tarvix::logssdk
